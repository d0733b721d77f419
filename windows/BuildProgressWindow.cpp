#include "windows/BuildProgressWindow.h"

#include "windows/ProgressWindow.h"
#include "pagemodel/LocaleTexts.h"
#include "platform/ApplicationEvents.h"

#include <algorithm>
#include <limits>

namespace relata {

BuildProgressWindow::BuildProgressWindow() = default;

BuildProgressWindow::~BuildProgressWindow() = default;

void BuildProgressWindow::start(std::int64_t recordCount)
{
    cancelled_ = false;
    window_ = std::make_unique<ProgressWindow>(LocalePreparing(), LocaleWait(), LocaleCancel());
    window_->OnCancel([this] { cancelled_ = true; });
    const std::int64_t maximum = std::clamp<std::int64_t>(recordCount, 0, std::numeric_limits<int>::max());
    window_->SetMaximum(static_cast<int>(maximum));
    ProcessMessages();
}

void BuildProgressWindow::step(int pageNumber)
{
    if (!window_)
        return;
    window_->SetLabel(LocalePage() + ' ' + std::to_string(pageNumber));
    window_->StepIt();
    ProcessMessages();
}

bool BuildProgressWindow::cancelled()
{
    return cancelled_ || ApplicationTerminating();
}

void BuildProgressWindow::finish()
{
    window_.reset();
}

} // namespace relata
