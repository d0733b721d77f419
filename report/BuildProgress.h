#pragma once
// What a page build reports while it runs, and how it is cancelled. The
// program shows a progress window (BuildProgressWindow); the command line
// writes a line now and then, or nothing (ConsoleBuildProgress).

#include <cstdint>

namespace relata {

class BuildProgress {
public:
    virtual ~BuildProgress() = default;

    // The build starts over recordCount records (0 when the progress does
    // not need it).
    virtual void start(std::int64_t recordCount) = 0;
    // Whether start needs the number of records: counting them runs the
    // report's query once more, which a progress that shows nothing can spare.
    virtual bool needsRecordCount() const { return true; }
    // One record is done; pageNumber is the page being composed.
    virtual void step(int pageNumber) = 0;
    // Asked before each group section and before each record: true ends the
    // build at that point.
    virtual bool cancelled() = 0;
    // The build has ended, however it ended.
    virtual void finish() = 0;
};

} // namespace relata
