#pragma once
// The progress window of a page build in the program: captioned
// LocalePreparing, its line reading LocaleWait and then LocalePage and the
// number of the page being composed, a bar over the record count and a
// LocaleCancel button that cancels the build. The window shows the steps and
// handles its messages (which is when a press of the button takes effect)
// when the page number changes and at every 1/256 of the records: a bar is
// no more finely drawn, and redrawing it for every record of a long list
// cost the build a third of its time.

#include "report/BuildProgress.h"

#include <memory>

namespace relata {

class ProgressWindow;

class BuildProgressWindow : public BuildProgress {
public:
    BuildProgressWindow();
    ~BuildProgressWindow() override;

    // Shows the window with its bar from 0 to recordCount (at most the
    // largest bar the window takes).
    void start(std::int64_t recordCount) override;
    void step(int pageNumber) override;
    // True once the button was pressed or the window closed, or when the
    // application is ending.
    bool cancelled() override;
    // Closes the window.
    void finish() override;

private:
    std::unique_ptr<ProgressWindow> window_;
    bool cancelled_ = false;
    int stepsPerUpdate_ = 1;
    int stepsNotShown_ = 0;
    int pageShown_ = 0;
};

} // namespace relata
