#pragma once
// Build progress for the command line: a line when the build starts and one
// at every tenth of the records, or nothing at all. A build runs to its end
// unless requestCancel() is called (from a signal handler, for instance).

#include "report/BuildProgress.h"

#include <atomic>

class QTextStream;

namespace relata {

class ConsoleBuildProgress : public BuildProgress {
public:
    // out nullptr: silent.
    explicit ConsoleBuildProgress(QTextStream* out = nullptr) : out_(out) {}

    void start(std::int64_t recordCount) override;
    bool needsRecordCount() const override { return out_ != nullptr; }
    void step(int pageNumber) override;
    bool cancelled() override { return cancelRequested_.load(); }
    void finish() override;

    // Safe from a signal handler or another thread.
    void requestCancel() { cancelRequested_.store(true); }

private:
    QTextStream* out_;
    std::int64_t records_ = 0;
    std::int64_t done_ = 0;
    int tenthsShown_ = 0;
    std::atomic<bool> cancelRequested_ = false;
};

} // namespace relata
