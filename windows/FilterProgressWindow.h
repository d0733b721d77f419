#pragma once
// The progress of a save or print run started from the windows: the pack's
// progress dialog with the run's caption, "Wait...", a bar and "Cancel".

#include "filters/FilterProgress.h"

#include <memory>

namespace relata {

class ProgressWindow;

class FilterProgressWindow : public FilterProgress {
public:
    FilterProgressWindow();
    ~FilterProgressWindow() override;

    void open(const std::string& caption, std::function<void()> onCancel) override;
    void init(int pageCount) override;
    void step() override;
    void close() override;

private:
    std::unique_ptr<ProgressWindow> window_;
};

// Makes runs show FilterProgressWindow whenever windows can be shown and no
// other progress was set for them. Called where the windows start a run; a
// second call changes nothing.
void UseFilterProgressWindow();

} // namespace relata
