/*
 * Lays the product records out as pages: a framed heading, group headings with column captions,
 * and one 15-unit line per product. The build looks up its fields first, then walks the records
 * and passes each one's group key and texts to a Listing, which opens pages and headings as they
 * are needed. The page being drawn stays out of the storage until the next one starts or the
 * listing ends.
 */
#include "app/InterimPriceList.h"

#include "app/BuildProgress.h"
#include "app/PriceListData.h"
#include "pagemodel/GraphicObjects.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "pagemodel/LocaleTexts.h"
#include "platform/Cp1252.h"

namespace relata {
namespace {

constexpr int kPageWidth = 794;
constexpr int kPageHeight = 1123;
constexpr int kBottom = 1104;

struct Column {
    const char16_t* field;
    int left;
    int right;
    std::uint8_t alignment;
};

// The values of a line and the heading captions are matched to these columns by index, so all
// three must keep the same order.
const Column kColumns[] = {
    {u"codigo", 24, 110, MetaTextAlignmentLeft},   {u"nome", 112, 420, MetaTextAlignmentLeft},
    {u"cod_forn", 422, 540, MetaTextAlignmentLeft}, {u"unidade", 542, 580, MetaTextAlignmentLeft},
    {u"referencia", 582, 680, MetaTextAlignmentLeft}, {u"preco_vend", 682, 770, MetaTextAlignmentRight},
};

void text(TRLGraphicSurface& page, int left, int top, int right, int bottom, const std::string& value,
          std::uint8_t alignment, int size, std::uint8_t style)
{
    CanvasFont font;
    font.setSize(size);
    font.style = style;
    page.SetFont(font);
    NewGroupId();
    page.TextRectEx({left, top, right, bottom}, left, top, value, alignment, MetaTextLayoutTop, 4);
}

class Listing {
public:
    Listing(PriceListData& data, TRLGraphicStorage& storage) : data_(data), storage_(storage) {}

    // When one group fills a page, its lines start at 82 + 47 = 129 and the 65th, at 1089, ends
    // exactly at 1104; one more opens a new page. A new page repeats the heading even if the group
    // goes on.
    void line(const std::string& group, const std::vector<std::string>& values)
    {
        bool fresh = false;
        if (!page_ || y_ + 15 > kBottom) {
            newPage();
            fresh = true;
        }
        if (fresh || group != group_)
            groupHeading(group);
        for (std::size_t i = 0; i < values.size(); ++i)
            text(*page_, kColumns[i].left, y_, kColumns[i].right, y_ + 15, values[i], kColumns[i].alignment, 8, 0);
        y_ += 15;
    }

    // Without records this still gives one page, with only its heading. Call it once: page_ is
    // kept and would be added again.
    void finish()
    {
        if (!page_)
            newPage();
        storage_.Add(page_);
    }

    // The open page is not in the storage yet, hence the 1; newPage must therefore store the old
    // page before it prints the number.
    int pageNumber() const { return static_cast<int>(storage_.PageCount()) + 1; }

private:
    void newPage()
    {
        if (page_)
            storage_.Add(page_);
        page_ = std::make_shared<TRLGraphicSurface>();
        page_->SetWidth(kPageWidth);
        page_->SetHeight(kPageHeight);
        TRLGraphicSurface& page = *page_;
        NewGroupId();
        CanvasPen pen;
        page.SetPen(pen);
        // The clear brush leaves the frame an outline.
        CanvasBrush brush;
        brush.style = BrushStyle::Clear;
        page.SetBrush(brush);
        page.Polygon({{29, 22}, {766, 22}, {766, 77}, {29, 77}});
        text(page, 36, 26, 500, 46, company_, MetaTextAlignmentLeft, 12, fsBold);
        text(page, 36, 50, 760, 72, "Lista de Pre\xE7os", MetaTextAlignmentCenter, 14, fsBold);
        text(page, 600, 26, 760, 42, data_.dateText(), MetaTextAlignmentRight, 8, 0);
        text(page, 600, 42, 760, 58, LocalePage() + " " + std::to_string(pageNumber()), MetaTextAlignmentRight, 8, 0);
        y_ = 82;
    }

    void groupHeading(const std::string& group)
    {
        // The 47 units hold the group's title and the captions, so a page break never separates
        // the two.
        if (y_ + 47 > kBottom)
            newPage();
        group_ = group;
        text(*page_, 24, y_ + 8, 770, y_ + 28, group, MetaTextAlignmentLeft, 10, fsBold);
        // The literals are split after \xF3 because the "d" would be read as one more hex digit.
        static const char* const captions[] = {"C\xF3" "digo", "Nome", "C\xF3" "d. barras", "Un.", "Refer\xEAncia",
                                               "Pre\xE7o"};
        for (std::size_t i = 0; i < std::size(captions); ++i)
            text(*page_, kColumns[i].left, y_ + 30, kColumns[i].right, y_ + 46, captions[i], kColumns[i].alignment, 8,
                 fsBold);
        y_ += 47;
    }

public:
    // Must be set before the first line, as newPage prints it.
    std::string company_;

private:
    PriceListData& data_;
    TRLGraphicStorage& storage_;
    std::shared_ptr<TRLGraphicSurface> page_;
    std::string group_;
    int y_ = 0;
};

} // namespace

bool InterimBuildPages(PriceListData& data, TRLGraphicStorage& storage, BuildProgress& progress)
{
    storage.Clear();
    Query& products = data.QryConsulta();
    Table& parameters = data.Table1();
    const QString notFound = fromCp1252(LocaleNotFound());
    const int company = requireField(parameters, u"RAZAO_SOCIAL", u"RLDBText33", notFound);
    std::vector<int> fields;
    for (const Column& column : kColumns)
        fields.push_back(requireField(products, column.field, u"RLDBText", notFound));

    Listing listing(data, storage);
    listing.company_ = data.displayText(parameters, company);
    products.first();
    progress.Start(static_cast<int>(products.recordCount()));
    for (; !products.eof() && !progress.Canceled(); products.next()) {
        std::vector<std::string> values;
        for (int field : fields)
            values.push_back(data.displayText(products, field));
        listing.line(data.groupKey(), values);
        progress.RecordDone(listing.pageNumber());
    }
    // Also runs after a cancel, so the storage then keeps the pages made so far, with no page
    // range set here.
    listing.finish();
    if (progress.Canceled())
        return false;
    storage.SetFirstPageNumber(1);
    storage.SetLastPageNumber(storage.PageCount());
    return true;
}

} // namespace relata
