/*
 * Shows a run's progress in a window that lives from open to close. init and step use the window
 * without a check, so open must come first.
 */
#include "windows/FilterProgressWindow.h"

#include "windows/ProgressWindow.h"
#include "core/LocaleTexts.h"
#include "platform/ApplicationEvents.h"

namespace relata {

FilterProgressWindow::FilterProgressWindow() = default;

FilterProgressWindow::~FilterProgressWindow() = default;

void FilterProgressWindow::open(const std::string& caption, std::function<void()> onCancel)
{
    window_ = std::make_unique<ProgressWindow>(caption, LocaleWait(), LocaleCancel());
    window_->OnCancel(std::move(onCancel));
}

void FilterProgressWindow::init(int pageCount)
{
    window_->SetMaximum(pageCount);
}

void FilterProgressWindow::step()
{
    window_->StepIt();
    // Messages are handled here, between pages, so a press of the cancel button can reach the
    // run's callback.
    ProcessMessages();
}

void FilterProgressWindow::close()
{
    window_.reset();
}

void UseFilterProgressWindow()
{
    SetWindowFilterProgressFactory([] { return std::make_unique<FilterProgressWindow>(); });
}

} // namespace relata
