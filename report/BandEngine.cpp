/*
 * Turns a stream of records into finished pages. run pushes a frame for the report, and
 * runContainer loops over the records, placing detail bands and calling runSection for groups,
 * which pushes another frame and calls runContainer again. The frames share one record cursor, one
 * open page and one running row. placeBand decides on page breaks; closePage and ensurePage read
 * the frame stack to find the footers and heads due, so a frame must be pushed before its bands
 * are placed.
 */
#include "report/BandEngine.h"

#include "report/BuildProgress.h"
#include "report/FieldLookup.h"
#include "report/ReportDataSources.h"
#include "report/ReportRecordSource.h"
#include "report/Band.h"
#include "report/Group.h"
#include "report/Report.h"
#include "pagemodel/GraphicObjects.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "core/LocaleTexts.h"
#include "core/Cp1252.h"

#include <initializer_list>

namespace relata {
namespace {

// Orders by types first and by template second, so a group's header prints before its title even
// where the template lists the title first.
std::vector<const TRLBand*> bandsOfTypes(const TRLBandContainer& container, std::initializer_list<TRLBandType> types)
{
    std::vector<const TRLBand*> bands;
    for (TRLBandType type : types) {
        for (const TRLBand* band : container.BandsOfType(type))
            bands.push_back(band);
    }
    return bands;
}

std::int32_t totalHeight(const std::vector<const TRLBand*>& bands)
{
    std::int32_t height = 0;
    for (const TRLBand* band : bands)
        height += band->Height;
    return height;
}

// "A; B;;" gives A and B. An empty list gives no key fields, so all keys compare equal and the
// section runs to the last record unless cancelled.
std::vector<QString> splitFieldNames(const std::string& dataFields)
{
    std::vector<QString> names;
    for (const QString& name : QString::fromStdString(dataFields).split(u';', Qt::SkipEmptyParts)) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty())
            names.push_back(trimmed);
    }
    return names;
}

} // namespace

BandEngine::BandEngine(const TRLReport& report, ReportDataSources& data, BuildProgress& progress,
                       TRLGraphicStorage& storage, TRLReportState& state)
    : report_(report), data_(data), progress_(progress), storage_(storage), state_(state)
{
}

BandEngine::~BandEngine() = default;

bool BandEngine::run()
{
    geometry_ = report_.Geometry();
    // A build that does not complete leaves the properties as they were.
    struct EarlyProperties {
        TRLGraphicStorage& storage;
        NameValueList before;
        bool kept = false;
        ~EarlyProperties()
        {
            if (!kept)
                storage.SetProperties(before);
        }
    } early{storage_, storage_.Properties()};
    setRunProperties();
    const QDate date = report_.BuildDate.value_or(QDate::currentDate());
    context_.emplace(data_, data_.dateText(date), fromCp1252(LocaleNotFound()));

    if (!report_.DataSource.empty()) {
        records_ = &requireDataSource(data_, QString::fromStdString(report_.DataSource),
                                      QString::fromStdString(report_.Name), context_->notFoundText());
        records_->first();
    }
    progress_.start(records_ && progress_.needsRecordCount() ? records_->recordCount() : 0);

    Frame& reportFrame = frames_.emplace_back();
    reportFrame.plan = &planFor(report_, true);
    // The report's headers are in pageHeads, not in startBands. Marking the frame started now lets
    // the first page open with them above the title.
    reportFrame.started = true;
    runContainer(reportFrame);

    state_ = rsClosing;
    if (!detailPrinted_ && report_.PrintEmpty)
        ensurePage();
    closePage();
    frames_.clear();
    if (cancelled_)
        return false;

    setRunProperties();
    early.kept = true;
    return true;
}

// Set before the first page as well, for consumers that take the pages while
// they are being built (paper and title are known from the start; the last
// page number only at the end, when this runs again), and in the same order
// both times, so the page file lists them as it always has.
void BandEngine::setRunProperties()
{
    const int pages = storage_.PageCount();
    storage_.SetFirstPageNumber(report_.FirstPageNumber);
    // First number 3 with 5 stored pages gives 7; before any page is stored it gives one less than
    // the first number.
    storage_.SetLastPageNumber(report_.FirstPageNumber + pages - 1);
    storage_.SetTitle(report_.Title);
    storage_.SetOrientation(geometry_.orientation);
    storage_.SetPaperWidth(geometry_.paperWidth);
    storage_.SetPaperHeight(geometry_.paperHeight);
    storage_.SetWidth(geometry_.width);
    storage_.SetHeight(geometry_.height);
}

// Builds a plan on first use and keeps it, as a group may run many sections. Frames hold pointers
// to the plans, which stay valid because unordered_map does not move its elements when it grows.
const BandEngine::Plan& BandEngine::planFor(const TRLBandContainer& container, bool isReport)
{
    auto found = plans_.find(&container);
    if (found != plans_.end())
        return found->second;
    Plan plan;
    if (isReport) {
        plan.startBands = bandsOfTypes(container, {btTitle});
        plan.pageHeads = bandsOfTypes(container, {btHeader, btColumnHeader});
        plan.columnFooters = bandsOfTypes(container, {btColumnFooter});
        plan.pageFooters = bandsOfTypes(container, {btFooter});
        plan.endBands = bandsOfTypes(container, {btSummary});
    } else {
        plan.startBands = bandsOfTypes(container, {btHeader, btTitle, btColumnHeader});
        plan.pageHeads = bandsOfTypes(container, {btHeader, btColumnHeader});
        plan.columnFooters = bandsOfTypes(container, {btColumnFooter});
        plan.endBands = bandsOfTypes(container, {btFooter, btSummary});
    }
    plan.body = container.Body();
    for (const TRLBandContainer::Child& child : plan.body)
        plan.bodyHasGroup = plan.bodyHasGroup || child.group != nullptr;
    plan.reserve = totalHeight(plan.columnFooters) + totalHeight(plan.pageFooters);
    return plans_.emplace(&container, std::move(plan)).first->second;
}

void BandEngine::runContainer(Frame& frame)
{
    const Plan& plan = *frame.plan;
    for (const TRLBand* band : plan.startBands)
        placeBand(*band);
    frame.started = true;

    bool first = true;
    while (records_ != nullptr && !records_->eof()) {
        // The first record is the one the key was taken from, so it needs no comparison. After an
        // inner section has moved the cursor, this tests the record it stopped at.
        if (frame.group != nullptr && !first && keyOf(frame.keyFields) != frame.key)
            break;
        if (progress_.cancelled()) {
            cancelled_ = true;
            break;
        }
        first = false;
        for (const TRLBandContainer::Child& child : plan.body) {
            if (child.band != nullptr) {
                placeBand(*child.band);
                detailPrinted_ = true;
            } else {
                runSection(*child.group);
                if (cancelled_)
                    break;
            }
        }
        if (cancelled_)
            break;
        // With a group in the body, the innermost section has already advanced the cursor; another
        // next here would skip a record.
        if (!plan.bodyHasGroup) {
            records_->next();
            progress_.step(pageNumber());
        }
    }
    if (cancelled_)
        return;

    if (frame.group != nullptr) {
        // Their room is kept free, so they need no fitting.
        ensurePage();
        for (const TRLBand* band : plan.columnFooters) {
            printBandAt(*band, row_);
            row_ += band->Height;
        }
        // From here on a page break repeats neither the group's heads nor its footers.
        frame.ending = true;
    }
    // A group is marked ending by now, so these bands may use the room its column footers had
    // reserved. The report is not, so its summary still leaves room for the footers that closePage
    // prints.
    for (const TRLBand* band : plan.endBands)
        placeBand(*band);
}

void BandEngine::runSection(const TRLGroup& group)
{
    // A deque keeps references to its other elements valid when one is pushed or popped at the
    // end; the outer runContainer calls rely on this, as they hold their frames by reference.
    Frame& frame = frames_.emplace_back();
    frame.plan = &planFor(group, false);
    frame.group = &group;
    const QString controlName = QString::fromStdString(group.Name);
    for (const QString& field : splitFieldNames(group.DataFields))
        frame.keyFields.push_back(requireField(*records_, field, controlName, context_->notFoundText()));
    frame.key = keyOf(frame.keyFields);
    runContainer(frame);
    if (page_)
        NewGroupId(); // the section's own background, on the page where it ends
    frames_.pop_back();
}

std::vector<std::string> BandEngine::keyOf(const std::vector<int>& fields) const
{
    std::vector<std::string> key;
    key.reserve(fields.size());
    for (int field : fields)
        key.push_back(records_->keyText(field));
    return key;
}

int BandEngine::pageNumber() const
{
    return report_.FirstPageNumber + storage_.PageCount();
}

// With a bottom of 1000, a report reserve of 50 and a group reserve of 20, bands may reach 930;
// once the group is ending, 950.
std::int32_t BandEngine::limit() const
{
    std::int32_t reserve = 0;
    for (const Frame& frame : frames_) {
        if (!frame.ending)
            reserve += frame.plan->reserve;
    }
    return geometry_.bottom - reserve;
}

void BandEngine::ensurePage()
{
    if (page_)
        return;
    page_ = std::make_shared<TRLGraphicSurface>();
    page_->SetWidth(geometry_.width);
    page_->SetHeight(geometry_.height);
    page_->SetOrientation(geometry_.orientation);
    page_->SetPaperWidth(geometry_.paperWidth);
    page_->SetPaperHeight(geometry_.paperHeight);
    page_->Open();
    context_->setPage(*page_, pageNumber());
    row_ = geometry_.top;
    bodyOnPage_ = false;

    NewGroupId(); // the report's own background
    // The heads go through placeBand, which calls ensurePage again; page_ is already set, so that
    // call returns at once. opening_ switches off page breaks meanwhile, so heads cannot close the
    // page they are opening.
    opening_ = true;
    for (const Frame& frame : frames_) {
        if (!frame.continues())
            continue;
        for (const TRLBand* band : frame.plan->pageHeads)
            placeBand(*band);
    }
    opening_ = false;
}

void BandEngine::closePage()
{
    if (!page_)
        return;
    for (auto frame = frames_.rbegin(); frame != frames_.rend(); ++frame) {
        if (!frame->continues())
            continue;
        for (const TRLBand* band : frame->plan->columnFooters) {
            printBandAt(*band, row_);
            row_ += band->Height;
        }
        if (frame->group != nullptr)
            NewGroupId(); // the section's own background, on the page it leaves
    }
    const Plan& reportPlan = *frames_.front().plan;
    // Page footers are placed from the bottom up, whatever row_ is: with a bottom of 1000 and
    // footers of 30 and 20, they start at 950 and 980.
    std::int32_t footerTop = geometry_.bottom - totalHeight(reportPlan.pageFooters);
    for (const TRLBand* band : reportPlan.pageFooters) {
        printBandAt(*band, footerTop);
        footerTop += band->Height;
    }
    page_->Close();
    std::shared_ptr<TRLGraphicSurface> finished = std::move(page_);
    page_.reset();
    storage_.Add(finished);
}

void BandEngine::placeBand(const TRLBand& band)
{
    ensurePage();
    // A bottom edge exactly on the limit fits: from row 900 with a limit of 930, height 30 stays
    // and height 31 breaks. bodyOnPage_ keeps an oversized band from closing a page that holds
    // only heads.
    if (!opening_ && bodyOnPage_ && row_ + band.Height > limit()) {
        closePage();
        ensurePage();
    }
    printBandAt(band, row_);
    row_ += band.Height;
    if (!opening_)
        bodyOnPage_ = true;
}

// Leaves row_ alone, because page footers print outside the running column; callers that fill
// downwards advance it themselves.
void BandEngine::printBandAt(const TRLBand& band, std::int32_t top)
{
    band.Print(*context_, {geometry_.left, top, geometry_.right, top + band.Height});
}

} // namespace relata
