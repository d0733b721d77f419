#pragma once
// The price list built on the command line, without a window: opens the
// alias LOJASYS, builds RLReport5 and saves every page as a report page file.
// What listaprecos-export does when it is not given --from PAGEFILE.

#include "app/PriceListReport.h"
#include "export/PriceListExportTexts.h"

#include <QDate>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

class QTextStream;

namespace relata {

class TRLGraphicStorage;

// Exit statuses of ExportPriceList.
enum PriceListExportStatus {
    ExportDone = 0,
    ExportFailed = 1,       // start-up (data) or build failure, or the build was cancelled
    ExportOutputFailed = 3, // the page file could not be written
};

// The closing line of a run that wrote count pages to fileName ("Wrote 4
// pages to lista.rpf"), in the language of the program's messages.
QString WrotePagesNotice(long long count, const QString& fileName);

// Opens LOJASYS and builds the price list. nullptr after a start-up or build
// failure (its error-box text written to err) or a cancel; failure, when
// given, then says which: ExportOutputFailed when the build's own files could
// not be written (the page cache on a full disk), else ExportFailed.
// beforeBuild as for BuildPriceList.
std::shared_ptr<TRLGraphicStorage> BuildPriceListPages(QTextStream& out, QTextStream& err, bool quiet = false,
                                                       std::optional<QDate> buildDate = std::nullopt,
                                                       const PageStorageHook& beforeBuild = {},
                                                       PriceListExportStatus* failure = nullptr);

// Opens LOJASYS (aliases as PriceListData finds them), builds the price list
// and saves it to PriceListOutputName(output). Progress and the closing line
// go to out unless quiet; a failure writes exactly the text the program's
// error box shows (start-up: StartupErrorText; build: the ReportBuildError
// text) to err. buildDate fixes the date on the pages. The library must be
// initialised (InitializeLibrary()).
int ExportPriceList(const QString& output, QTextStream& out, QTextStream& err, bool quiet = false,
                    std::optional<QDate> buildDate = std::nullopt);

} // namespace relata
