/*
 * Builds the price list for the command line and saves it as a page file. ExportPriceList settles
 * the file name, has BuildPriceListPages open the data and build, then saves the pages. Errors go
 * to err as text and come back as a status, and progress goes to out.
 */
#include "app/PriceListExport.h"

#include "app/ConsoleBuildProgress.h"
#include "export/PriceListData.h"
#include "app/PriceListReport.h"
#include "app/PriceListTitle.h"
#include "report/ReportBuildError.h"
#include "pagemodel/GraphicStorage.h"
#include "core/ProgramMessages.h"

#include <QTextStream>

namespace relata {

std::shared_ptr<TRLGraphicStorage> BuildPriceListPages(QTextStream& out, QTextStream& err, bool quiet,
                                                       std::optional<QDate> buildDate, const PageStorageHook& beforeBuild,
                                                       PriceListExportStatus* failure)
{
    // Set before anything can fail, so the early returns and a cancel need not set it. It stays
    // ExportFailed after success too, so it means something only when the result is null.
    if (failure)
        *failure = ExportFailed;
    PriceListData data;
    try {
        data.open();
    } catch (const std::exception& error) {
        err << StartupErrorText(error) << '\n';
        err.flush();
        return nullptr;
    }
    NamePriceListAfterCompany(data);

    // A null stream stands for quiet; errors are still written to err.
    ConsoleBuildProgress progress(quiet ? nullptr : &out);
    std::shared_ptr<TRLGraphicStorage> pages;
    try {
        pages = BuildPriceList(data, progress, buildDate, beforeBuild);
    } catch (const ReportBuildError& error) {
        err << QString::fromUtf8(error.what()) << '\n';
        err.flush();
        // A build stopped by its own files gives status 3 instead of 1, the same status as a
        // failed save.
        if (failure && error.causedByFile())
            *failure = ExportOutputFailed;
        return nullptr;
    }
    // Failures have returned above, so null pages here mean that the build was cancelled.
    if (!pages) {
        err << QString::fromStdString(MessageText(MessageKey::MsgPriceListCancelled)) << '\n';
        err.flush();
    }
    return pages;
}

QString WrotePagesNotice(long long count, const QString& fileName)
{
    return QString::fromStdString(
        CountMessage(MessageKey::MsgWrotePage, MessageKey::MsgWrotePages, count, {fileName.toStdString()}));
}

int ExportPriceList(const QString& output, QTextStream& out, QTextStream& err, bool quiet,
                    std::optional<QDate> buildDate)
{
    const QString fileName = PriceListOutputName(output);
    PriceListExportStatus failure = ExportFailed;
    const std::shared_ptr<TRLGraphicStorage> pages = BuildPriceListPages(out, err, quiet, buildDate, {}, &failure);
    if (!pages)
        return failure;

    try {
        // The pages are complete by now, so an exception here is counted as an output failure,
        // whatever its type.
        pages->SaveToFile(fileName);
    } catch (const std::exception& error) {
        err << QString::fromUtf8(error.what()) << '\n';
        err.flush();
        return ExportOutputFailed;
    }
    if (!quiet) {
        out << WrotePagesNotice(pages->PageCount(), fileName) << '\n';
        out.flush();
    }
    return ExportDone;
}

} // namespace relata
