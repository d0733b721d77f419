#pragma once
// How a filter run shows its progress: in the progress window when the
// program has windows, on the terminal for the command-line tool, or not at
// all. The run calls these on the main thread only.

#include <functional>
#include <memory>
#include <string>

namespace relata {

class FilterProgress {
public:
    virtual ~FilterProgress() = default;
    // caption is the window title (Windows-1252); onCancel is called when the
    // user asks to stop.
    virtual void open(const std::string& caption, std::function<void()> onCancel) = 0;
    // The number of pages the run will write; a negative count is refused.
    virtual void init(int pageCount) = 0;
    virtual void step() = 0;
    virtual void close() = 0;
};

using FilterProgressFactory = std::function<std::unique_ptr<FilterProgress>()>;

// The progress of new runs: the one set with SetFilterProgressFactory (the
// command-line tool's terminal, a test's); else, when windows can be shown,
// the progress window the windows library sets; else nothing.
std::unique_ptr<FilterProgress> MakeFilterProgress();
// nullptr goes back to the progress window, or nothing.
void SetFilterProgressFactory(FilterProgressFactory factory);
// The filters know no widgets: the windows library hands in its progress
// window here.
void SetWindowFilterProgressFactory(FilterProgressFactory factory);

} // namespace relata
