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
    virtual void Open(const std::string& caption, std::function<void()> onCancel) = 0;
    // The number of pages the run will write; a negative count is refused.
    virtual void Init(int pageCount) = 0;
    virtual void Step() = 0;
    virtual void Close() = 0;
};

using FilterProgressFactory = std::function<std::unique_ptr<FilterProgress>()>;

// The progress of new runs: the progress window when windows can be shown,
// else nothing. The command-line tool installs its own.
std::unique_ptr<FilterProgress> MakeFilterProgress();
void SetFilterProgressFactory(FilterProgressFactory factory);

} // namespace relata
