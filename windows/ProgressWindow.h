#pragma once
// The small progress dialog of long runs (building pages, saving, printing):
// a caption, a text line, one bar and a cancel button. It stays on top,
// centred over the application's main window, and does not block; the run
// calls ProcessMessages() (platform/ApplicationEvents.h) after each step, so
// that the button takes effect.

#include <functional>
#include <memory>
#include <string>

namespace relata {

class ProgressWindow {
public:
    // Texts are Windows-1252, as the locale texts are held. A modal window
    // takes every key and click of the application while it is up (the
    // windows below go on painting): for a run the user waits for while it
    // works on another thread.
    ProgressWindow(const std::string& caption, const std::string& label, const std::string& cancelText,
                   bool modal = false);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    // The bar runs from 0 to maximum (100 until set). A negative maximum is
    // refused with an error, as the bar cannot show it.
    void SetMaximum(int maximum);
    void StepIt();
    // As many StepIt() as steps, with one redrawing of the bar.
    void StepBy(int steps);
    int Position() const;
    int Maximum() const;
    void SetLabel(const std::string& label);

    // Called on the main thread when the user presses the cancel button or
    // closes the window.
    void OnCancel(std::function<void()> handler);
    // Presses the cancel button, as the user would.
    void ClickCancel();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace relata
