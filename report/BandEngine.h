#pragma once
// The layout of one build: walks the report's records, prints its bands and
// group sections onto pages, breaks pages where a band does not fit, and
// hands each finished page to the storage. TRLReport::BuildPages runs it; it
// is not used on its own.
//
// The rules, for a report and each group in it (a container):
// - A page opens when its first band is about to be placed. It prints the
//   report's headers at the top margin, then, outermost first, the headers of
//   every group whose section continues onto the page.
// - A container starts by printing its title bands (a group also its headers
//   first); its body (detail bands and groups, in template order) then runs
//   once per record; a group section ends before the first record whose key
//   differs from the key it started with. A container ends with its summary
//   (a group also its column footers and footer).
// - A band fits when its bottom is at most the band area's bottom less the
//   column footers and page footers still to come on the page. A band that
//   does not fit closes the page and goes on the next one; only a band that
//   does not fit even on a page holding nothing but headers stays where it is.
//   Bands are never split and there is no keep-together.
// - Closing a page prints the column footers of the open containers, inner
//   first, and the report's page footers at the bottom, then appends the page.
// - The group counter advances for the report's background when a page
//   opens, for each band and control as they print, and for a section's
//   background when its part of a page is closed; none of these paints
//   anything for transparent containers.

#include "report/PageSetup.h"
#include "report/PrintContext.h"
#include "report/ReportTypes.h"
#include "report/BandContainer.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace relata {

class BuildProgress;
class ReportDataSources;
class ReportRecordSource;
class TRLBand;
class TRLGraphicStorage;
class TRLGraphicSurface;
class TRLGroup;
class TRLReport;

class BandEngine {
public:
    BandEngine(const TRLReport& report, ReportDataSources& data, BuildProgress& progress, TRLGraphicStorage& storage,
               TRLReportState& state);
    ~BandEngine();
    BandEngine(const BandEngine&) = delete;
    BandEngine& operator=(const BandEngine&) = delete;

    // One build into the (empty) storage; false when cancelled. Errors propagate.
    bool run();

private:
    void setRunProperties();
    // A container's bands sorted by role, worked out once per build.
    struct Plan {
        std::vector<const TRLBand*> startBands;    // printed when it starts
        std::vector<const TRLBand*> pageHeads;     // printed on every page it continues onto
        std::vector<const TRLBand*> columnFooters; // under its last band on every page, and at its end
        std::vector<const TRLBand*> pageFooters;   // the report's, at the bottom of every page
        std::vector<const TRLBand*> endBands;      // printed when it ends
        std::vector<TRLBandContainer::Child> body;
        bool bodyHasGroup = false;
        std::int32_t reserve = 0; // height kept free for column and page footers
    };
    // A container being run.
    struct Frame {
        const Plan* plan = nullptr;
        const TRLGroup* group = nullptr; // nullptr for the report
        bool started = false; // its start bands are printed: a new page repeats its heads
        bool ending = false;  // its end bands are printing: no more heads, column footers or room for them
        bool continues() const { return started && !ending; }
        std::vector<int> keyFields;
        std::vector<std::string> key;
    };

    const Plan& planFor(const TRLBandContainer& container, bool isReport);
    void runContainer(Frame& frame);
    void runSection(const TRLGroup& group);
    std::vector<std::string> keyOf(const std::vector<int>& fields) const;

    void ensurePage();
    void closePage();
    void placeBand(const TRLBand& band);
    void printBandAt(const TRLBand& band, std::int32_t top);
    std::int32_t limit() const;
    int pageNumber() const;

    const TRLReport& report_;
    ReportDataSources& data_;
    BuildProgress& progress_;
    TRLGraphicStorage& storage_;
    TRLReportState& state_;

    PageGeometry geometry_;
    std::optional<PrintContext> context_;
    ReportRecordSource* records_ = nullptr;
    std::unordered_map<const TRLBandContainer*, Plan> plans_;
    std::deque<Frame> frames_; // the report, then the groups being run, innermost last

    std::shared_ptr<TRLGraphicSurface> page_;
    std::int32_t row_ = 0;     // where the next band goes on the page
    bool opening_ = false;     // printing the heads of a page that just opened
    bool bodyOnPage_ = false;  // a band other than the opening heads is on the page
    bool detailPrinted_ = false;
    bool cancelled_ = false;
};

} // namespace relata
