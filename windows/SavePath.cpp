/*
 * Takes a save from the dialog to the file on disk. Both public RunSavePath overloads end in
 * runSavePath, which prepares the shared settings and then shows the dialog again after a refusal
 * or an error, until a save goes through, the user cancels or the application is terminating. Each
 * accepted round settles the name and format, asks before replacing that file, then copies pages
 * written already or calls SavePages. SettleSaveFormat is worked out anew at each of these steps
 * from the same params, so the file asked about is the file written.
 */
#include "windows/SavePath.h"

#include "windows/FilterProgressWindow.h"
#include "windows/MessageBoxes.h"
#include "windows/OutputErrors.h"
#include "windows/ProductTableOutput.h"
#include "windows/ProductTableRun.h"
#include "windows/SaveDialog.h"
#include "windows/SaveParams.h"
#include "filters/CustomSaveFilter.h"
#include "filters/FilterRegistry.h"
#include "pagemodel/GraphicStorage.h"
#include "core/PageRange.h"
#include "core/SafeFileCopy.h"
#include "core/ProgramMessages.h"
#include "core/OutputTable.h"
#include "platform/ApplicationEvents.h"
#include "core/Cp1252.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace relata {
namespace {

// Refused characters are dropped, not replaced: "Lista 10/2026" becomes "Lista 102026", so a slash
// in a title cannot point into a subfolder.
bool allowedInFileName(QChar c)
{
    return c.unicode() > 31 && c.unicode() != 127 && !QStringLiteral("\"*/:<>?\\|").contains(c);
}

// Compares addresses only and never reads through filter, so a pointer whose filter is already
// gone can be passed.
bool stillRegistered(const TRLCustomSaveFilter* filter)
{
    const auto filters = FilterRegistry::Instance().SaveFilters();
    return std::find(filters.begin(), filters.end(), filter) != filters.end();
}

// True when fileName is free, or holds a file the user agreed to replace.
bool mayReplace(QWidget* parent, const TRLSaveDialog& dialog, const QString& fileName)
{
    const QFileInfo existing(fileName);
    if (!existing.exists() || existing.isDir() || dialog.ReplaceConfirmed(fileName))
        return true; // a folder is refused by the writer, with its own message
    const std::string shown = QDir::toNativeSeparators(existing.absoluteFilePath()).toStdString();
    return AskQuestion(parent, ApplicationTitle(), QString::fromStdString(Message(MessageKey::MsgSaveFileExists, {shown})));
}

// What a product table saved in the background does with its warning
// when it ends: shows it over parent (or, once parent is gone, over no
// window), as a foreground save does at once.
std::function<void(const QString&)> showBackgroundWarning(QWidget* parent)
{
    // QPointer turns null when the widget is destroyed; a plain pointer captured here could dangle
    // by the time a background run ends.
    return [owner = QPointer<QWidget>(parent)](const QString& warning) {
        ShowMessage(owner.data(), ApplicationTitle(), warning, MessageKind::Warning);
    };
}

// True when what params asks for is what written holds, so that copying it
// gives the file; then copies it to the name the format settles.
bool copyWrittenPages(const WrittenPages* written, const TRLGraphicStorage& storage, TRLSaveParams& params)
{
    if (!written || !QFileInfo(written->fileName).isFile())
        return false;
    const SaveTarget target = SettleSaveFormat(params.FileName, params.Filter, params.ProductTable);
    const int count = storage.PageCount();
    // The file at hand holds all pages in one writer's format, so a product table, another writer
    // or a part such as pages 2 to 12 of 12 must be written anew.
    if (target.productTable >= 0 || target.filter != written->filter
        || ClampPageRange(params.FromPage, params.ToPage, count) != PageRange{1, count})
        return false;
    params.FileName = target.fileName;
    CopyFileSafely(written->fileName, target.fileName);
    return true;
}

void runSavePath(QWidget* parent, const std::shared_ptr<TRLGraphicStorage>& storage, TRLCustomSaveFilter* preselected,
                 const WrittenPages* written)
{
    if (!storage)
        return;
    TRLSaveParams& params = SharedSaveParams();
    if (preselected)
        params.Filter = preselected;
    // The settings outlive a single save, so Filter may name a writer that is gone; it is cleared
    // before its FileName is read below.
    if (!stillRegistered(params.Filter))
        params.Filter = nullptr;
    // SettleSaveFormat looks at the product table first, so a table kept from the last save would
    // win over the preselected filter. An index past the end of the list is dropped too.
    if (preselected || params.ProductTable >= static_cast<int>(ProductTableOutputs().size()))
        params.ProductTable = -1;
    // Reset clears FileName, so the proposal is stored after it.
    params.Reset(storage->PageCount());
    QString proposal = ProposeSaveFileName(storage->Title());
    if (proposal.isEmpty())
        proposal = params.Filter ? params.Filter->FileName : params.LastFileName;
    if (written)
        proposal = QDir::current().absoluteFilePath(QFileInfo(written->fileName).fileName());
    params.FileName = proposal;

    // After a refusal or a failure the same dialog comes back, as the user
    // left it, so that nothing has to be typed again.
    TRLSaveDialog dialog(params, parent);
    while (dialog.exec() == QDialog::Accepted) {
        if (params.FileName.trimmed().isEmpty()) {
            ShowMessage(parent, ApplicationTitle(), QString::fromStdString(MessageText(MessageKey::MsgSaveNoFileName)), MessageKind::Error);
            continue;
        }
        // The typed name may lack its extension: for "lista" in a format that adds ".pdf", the
        // file at risk is "lista.pdf".
        if (!mayReplace(parent, dialog, SettleSaveFormat(params.FileName, params.Filter, params.ProductTable).fileName))
            continue;
        try {
            if (copyWrittenPages(written, *storage, params))
                return;
            if (const QString warning = SavePages(storage, params, ShowBackgroundFailure(parent),
                                                  showBackgroundWarning(parent));
                !warning.isEmpty())
                ShowMessage(parent, ApplicationTitle(), warning, MessageKind::Warning);
            return;
        } catch (...) {
            ShowOutputError(parent, std::current_exception());
        }
        if (ApplicationTerminating())
            return;
    }
}

} // namespace

QString ProposeSaveFileName(const std::string& title)
{
    QString name;
    for (const QChar c : fromCp1252(title).trimmed()) {
        if (allowedInFileName(c))
            name += c;
    }
    return name.isEmpty() ? QString() : QDir::current().absoluteFilePath(name);
}

SaveTarget SettleSaveFormat(const QString& fileName, TRLCustomSaveFilter* selected, int selectedTable)
{
    const auto& tables = ProductTableOutputs();
    // If table 0 has ".xlsx" as its first extension, "lista" becomes "lista.xlsx" and stays with
    // table 0, while "lista.pdf" leaves the table and is settled by its extension below.
    if (selectedTable >= 0 && selectedTable < static_cast<int>(tables.size())) {
        if (QFileInfo(fileName).suffix().isEmpty())
            return {fileName + tables[selectedTable].extensions.value(0), nullptr, selectedTable};
        if (ProductTableOutputFor(fileName, false) == selectedTable)
            return {fileName, nullptr, selectedTable};
        selected = nullptr; // another extension decides, as for the pages
    }
    // A selected filter that claims the extension itself keeps the name, even when a product table
    // claims it too.
    if (const int claimed = ProductTableOutputFor(fileName, true);
        claimed >= 0 && !(selected && ClaimsExtension(*selected, fileName)))
        return {fileName, nullptr, claimed};
    // The suffix is whatever follows the last dot, so "lista.2026" counts as having an extension
    // and does not get the selected format's.
    if (!QFileInfo(fileName).suffix().isEmpty()) {
        if (selected && ClaimsExtension(*selected, fileName))
            return {fileName, selected};
        return {fileName, SaveFilterByExtension(fileName)};
    }
    return {fileName + (selected ? QString::fromStdString(selected->DefaultExtension)
                                 : PageFileOutput().extensions.value(0)),
            selected};
}

QString SavePages(const std::shared_ptr<TRLGraphicStorage>& storage, TRLSaveParams& params,
                  std::function<void(std::exception_ptr)> onBackgroundEnd,
                  std::function<void(const QString&)> onBackgroundWarning)
{
    // The settled choice is stored before writing, so a format decided by the extension is kept
    // for the next save even when the write throws.
    const SaveTarget target = SettleSaveFormat(params.FileName, params.Filter, params.ProductTable);
    params.FileName = target.fileName;
    params.Filter = target.filter;
    params.ProductTable = target.productTable;
    if (target.productTable >= 0) {
        params.LastFileName = target.fileName;
        return RunProductTable(ProductTableOutputs()[target.productTable], target.fileName, params.SaveInBackground,
                               {std::move(onBackgroundWarning), std::move(onBackgroundEnd)});
    }
    if (!target.filter) {
        params.LastFileName = target.fileName;
        storage->SaveToFile(target.fileName);
        return {};
    }
    target.filter->FileName = target.fileName;
    UseFilterProgressWindow();
    // Set before ProcessPages, which may start a background run that needs it at its end.
    target.filter->OnBackgroundRunEnd(std::move(onBackgroundEnd));
    target.filter->ProcessPages(storage, params.FromPage, params.ToPage, params.SaveInBackground);
    return {};
}

void RunSavePath(QWidget* parent, const std::shared_ptr<TRLGraphicStorage>& storage, TRLCustomSaveFilter* preselected)
{
    runSavePath(parent, storage, preselected, nullptr);
}

void RunSavePath(QWidget* parent, const std::shared_ptr<TRLGraphicStorage>& storage, const WrittenPages& written)
{
    // The address is needed only until the dialog loop returns, so a temporary, as RunSendPath
    // passes, lives long enough.
    runSavePath(parent, storage, written.filter, &written);
}

} // namespace relata
