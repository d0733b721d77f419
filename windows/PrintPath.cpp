/*
 * Carries the preview's print and printer setup commands from the first check to the last call.
 * The print path works on the one shared set of parameters: it is reset from the storage, edited
 * by the dialog, then read back for PrintPages().
 */
#include "windows/PrintPath.h"

#include "windows/FilterProgressWindow.h"
#include "windows/MessageBoxes.h"
#include "windows/OutputErrors.h"
#include "windows/PrintDialog.h"
#include "windows/PrintParams.h"
#include "windows/PrinterSettingsDialog.h"
#include "filters/FilterRegistry.h"
#include "filters/print/SpoolFilter.h"
#include "pagemodel/GraphicStorage.h"
#include "core/ProgramMessages.h"
#include "platform/PrinterWrapper.h"

#include <algorithm>

namespace relata {

void RunPrintPath(QWidget* parent, const std::shared_ptr<TRLGraphicStorage>& storage, int pageInView)
{
    if (!storage)
        return;
    InstallDefaultPrintFilter();
    TRLPrintParams& params = SharedPrintParams();
    const auto filters = FilterRegistry::Instance().PrintFilters();
    // The shared parameters outlive a job, so the filter they remember may have left the registry
    // since. The pointer is only compared here, and nullptr falls back to the default filter.
    if (std::find(filters.begin(), filters.end(), params.Filter) == filters.end())
        params.Filter = nullptr;
    params.Reset(storage->PageCount(), PrinterWrapper().GetCopies(), storage->Orientation());
    TRLPrintDialog dialog(params, parent);
    dialog.SetPageInView(pageInView);
    if (dialog.exec() != QDialog::Accepted)
        return;
    UseFilterProgressWindow();
    // Only what PrintPages() throws ends in the error box; an exception from the steps above goes
    // on to the caller.
    try {
        PrintPages(storage, params.Filter, params.FromPage, params.ToPage, params.PrintInBackground,
                   ShowBackgroundFailure(parent));
    } catch (...) {
        ShowOutputError(parent, std::current_exception());
    }
}

void RunPrinterSetup(QWidget* parent)
{
    PrinterWrapper().RefreshPrinters();
    if (!PrinterWrapper().HasPrinter()) {
        ShowMessage(parent, ApplicationTitle(), QString::fromStdString(MessageText(MessageKey::MsgNoPrinter)), MessageKind::Error);
        return;
    }
    PrinterWrapper().ShowPrinterProperties(parent, DressPrinterSettingsDialog);
}

} // namespace relata
