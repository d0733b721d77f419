#pragma once
// A report: the template of a paginated list (its page, its bands and groups,
// its data source) and the pages built from it.
//
//   TRLReport& report = ...;                 // e.g. CreateRLReport5()
//   if (report.BuildPages(data, progress))   // false: cancelled
//       preview(report.Pages());
//   // a failed build throws ReportBuildError with the text to show
//
// BuildPages walks the report's records once, from its first record to its
// end, and appends one page per finished page to Pages(), which keeps five
// pages in memory and the rest in its cache file.

#include "report/PageSetup.h"
#include "report/ReportTypes.h"
#include "report/BandContainer.h"
#include "pagemodel/GraphicStorage.h"
#include "platform/CanvasTypes.h"

#include <QDate>

#include <memory>
#include <optional>
#include <string>

namespace relata {

class BuildProgress;
class ReportDataSources;

class TRLReport : public TRLBandContainer {
public:
    explicit TRLReport(std::string name);
    ~TRLReport() override;

    // Builds the pages afresh: discards the stored pages, runs the bands over
    // every record of DataSource, and when the build completes sets the
    // storage's properties (FirstPageNumber, LastPageNumber, Title,
    // Orientation, PaperWidth, PaperHeight, Width, Height). Returns false when
    // progress cancelled it; the pages finished so far stay in Pages(), the
    // properties are not set. Any error ends the build with a
    // ReportBuildError. progress.finish() runs in every case.
    bool BuildPages(ReportDataSources& data, BuildProgress& progress);

    TRLReportState State() const { return state_; }
    // The pages of the last build; shared with whoever shows or saves them.
    const std::shared_ptr<TRLGraphicStorage>& Pages() const { return pages_; }
    PageGeometry Geometry() const { return ComputePageGeometry(PageSetup, Margins); }

    TRLPageSetup PageSetup;
    TRLMargins Margins;
    std::string DataSource; // the data source whose records the report walks; empty: none, no records
    CanvasFont Font;
    int FirstPageNumber = 1;
    std::string Title;      // Windows-1252
    bool PrintEmpty = true; // without records, still one page with the headers
    // The date the pages show; empty: today, taken when the build starts.
    std::optional<QDate> BuildDate;

private:
    std::shared_ptr<TRLGraphicStorage> pages_;
    TRLReportState state_ = rsNotBuilt;
};

} // namespace relata
