/*
 * Drives the progress window during a build and pumps its messages after each change, which is
 * when a click on cancel can reach the callback that sets canceled_.
 */
#include "app/BuildProgress.h"

#include "pagemodel/LocaleTexts.h"

#include <algorithm>

namespace relata {

BuildProgress::BuildProgress() : window_(LocalePreparing(), LocaleWait(), LocaleCancel())
{
    window_.OnCancel([this] { canceled_ = true; });
    ProgressWindow::ProcessMessages();
}

void BuildProgress::Start(int recordCount)
{
    // A negative count becomes an empty range.
    window_.SetMaximum(std::max(0, recordCount));
    ProgressWindow::ProcessMessages();
}

void BuildProgress::RecordDone(int pageNumber)
{
    window_.SetLabel(LocalePage() + " " + std::to_string(pageNumber));
    window_.StepIt();
    ProgressWindow::ProcessMessages();
}

} // namespace relata
