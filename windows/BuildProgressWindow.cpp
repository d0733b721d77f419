/*
 * Turns the steps of a build into occasional updates of a progress window, so that most records
 * cost only a counter. The window exists between start and finish; the cancel flag is a member of
 * its own and outlives it until the next start.
 */
#include "windows/BuildProgressWindow.h"

#include "windows/ProgressWindow.h"
#include "core/LocaleTexts.h"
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
    // With 1000 records, 1000 / 256 gives an update every 3 steps; below 512 the result is 1, so
    // every step shows.
    stepsPerUpdate_ = static_cast<int>(std::max<std::int64_t>(1, maximum / 256));
    stepsNotShown_ = 0;
    pageShown_ = 0;
    ProcessMessages();
}

void BuildProgressWindow::step(int pageNumber)
{
    // Steps outside start and finish are ignored.
    if (!window_)
        return;
    ++stepsNotShown_;
    if (pageNumber == pageShown_ && stepsNotShown_ < stepsPerUpdate_)
        return;
    if (pageNumber != pageShown_) {
        window_->SetLabel(LocalePage() + ' ' + std::to_string(pageNumber));
        pageShown_ = pageNumber;
    }
    // Moves the bar by all the steps held back since the last update, so that none are lost.
    window_->StepBy(stepsNotShown_);
    stepsNotShown_ = 0;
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
