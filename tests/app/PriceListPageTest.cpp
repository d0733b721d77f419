// One page of the price list, object by object: order, kinds, bounds, group
// ids, fills, text origins and flags, fonts, and the frame's points.

#include "app/PriceListReport.h"
#include "filters/pdf/PDFFilter.h"
#include "pagemodel/GraphicStorage.h"
#include "platform/TextMeasurer.h"
#include "tests/support/PriceListTestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace relata {
namespace {

using namespace testing;

CanvasFont font(const char* name, int height, int size, std::uint8_t style, std::uint8_t charset)
{
    CanvasFont f;
    f.name = name;
    f.height = height;
    f.size = size;
    f.style = style;
    f.charset = charset;
    return f;
}

// Heights are the point sizes at 96 pixels per inch, rounded and negated: 12 points give 12 * 96 /
// 72 = 16, and 7 points give 9.33, hence -9. checkObject compares both values, so they must change
// together.
const CanvasFont kTitle = font("Verdana", -16, 12, fsBold, 0);
const CanvasFont kCompany = font("Verdana", -21, 16, fsBold, 0);
const CanvasFont kSmallBold = font("Verdana", -11, 8, fsBold, 0);
const CanvasFont kSmall = font("Verdana", -11, 8, 0, 0);
const CanvasFont kCaption = font("Verdana", -9, 7, fsBold, 0);
const CanvasFont kGroup = font("Verdana", -13, 10, fsBold, 0);
const CanvasFont kLine = font("Arial", -11, 8, 0, 1);

// These are the numbers the page model stores, and right comes before center. The price test finds
// its texts by the value 2.
constexpr std::uint8_t kLeft = 1, kRight = 2, kCenter = 3;

// Which fields count depends on the kind. Clip objects use the first three, texts add everything
// from text to font, polygons use points and brush, and fills use the brush alone.
struct Expected {
    ObjectKind kind;
    Rect bounds;
    int group = 0; // counted from the group id of the page's first object
    std::string text{};
    Point origin{};
    std::uint8_t alignment = 0;
    std::uint16_t flags = 0;
    // Not owned. ExpectedPage::text stores the address of the font it is given, so that font must
    // outlive the page; the constants above do, a temporary would not.
    const CanvasFont* font = nullptr;
    TRLMetaPointArray points{};
    TRLMetaColor brush{};
};

// The page's objects as the layout rules state them, band by band; controls
// are given in band coordinates (Left, Top, Width, Height) as the template has
// them.
class ExpectedPage {
public:
    // Opens a band with its three clip objects, which share one group id; endBand adds the fourth
    // under the id reached by then. Controls that follow are placed relative to this top, so
    // band() has to come before them.
    void band(std::int32_t top, std::int32_t height)
    {
        bandTop = top;
        bounds = {19, top, 775, top + height};
        // The first band keeps group 0, because ids are counted from the page's first object. The
        // test for an empty list must therefore run before the pushes below.
        group += (objects.empty() ? 0 : 1);
        objects.push_back({ObjectKind::SetClipRect, bounds, group});
        objects.push_back({ObjectKind::ResetClipRect, bounds, group});
        objects.push_back({ObjectKind::SetClipRect, bounds, group});
    }
    void endBand() { objects.push_back({ObjectKind::ResetClipRect, bounds, group}); }

    // The design rectangle holds width and height in its right and bottom fields. The result is
    // one text object, preceded by a white fill of the same box when the control is not
    // transparent.
    void text(Rect design, const std::string& text, const CanvasFont& f, std::uint8_t alignment, bool autoSize,
              bool transparent = true)
    {
        // The text is measured with a blank added, and half a blank is then put in front of it, so
        // the extra width is shared between both sides.
        const int blank = MeasureTextWidth(f, " ");
        const int width = MeasureTextWidth(f, text + " ");
        const int height = MeasureTextHeight(f, text + " ");
        int left = design.left, top = design.top, w = design.right, h = design.bottom;
        // An auto-sized control ignores the template's width and height: "Codigo" is listed as 36
        // by 12, but its box takes the measured size.
        if (autoSize) {
            w = width;
            h = height;
        }
        const Rect box{left + 19, top + bandTop, left + w + 19, top + h + bandTop};
        // The fill and the text have a group id each, and the fill's id is used up even when no
        // fill is drawn. After a band with id 10, a first transparent text gets 12, and 11 stays
        // unused.
        group += 1;
        if (!transparent)
            objects.push_back({ObjectKind::FillRect, box, group, {}, {}, 0, 0, nullptr, {}, {255, 255, 255}});
        group += 1;
        // With a blank of 4 and a measured width of 50, a price in the column at 684, 65 wide,
        // starts at 684 + 65 - 50 + 2 = 701, or 720 on the page. A title at 13, 732 wide and
        // measured as 100, starts at (26 + 732 - 100) / 2 + 2 = 331, or 350 on the page.
        int x = left + blank / 2;
        if (alignment == kRight)
            x = left + w - width + blank / 2;
        else if (alignment == kCenter)
            x = (2 * left + w - width) / 2 + blank / 2;
        objects.push_back({ObjectKind::Text, box, group, text, {x + 19, top + bandTop}, alignment,
                           std::uint16_t(autoSize ? 5 : 4), &f});
    }

    // The corner points lie on the last unit inside the shape, hence the - 1, and the bounds reach
    // one unit beyond them on each side. In the band at 19, {10, 3, 738, 56} gives corners from
    // (29, 22) to (766, 77) and bounds {28, 21, 767, 78}. The group id moves on by two, as it does
    // for a text.
    void rectangle(Rect design, TRLMetaColor brush)
    {
        const int l = design.left + 19, t = design.top + bandTop;
        const int r = l + design.right - 1, b = t + design.bottom - 1;
        group += 2;
        objects.push_back({ObjectKind::Polygon, {l - 1, t - 1, r + 1, b + 1}, group, {}, {}, 0, 0, nullptr,
                           {{l, t}, {r, t}, {r, b}, {l, b}}, brush});
    }

    std::vector<Expected> objects;

private:
    std::int32_t bandTop = 0;
    Rect bounds;
    int group = 0;
};

// Kind, bounds and group are checked for every object, the rest by its actual class. Group ids are
// compared as distances from the first one, so the number a page starts with does not matter.
void checkObject(const TRLGraphicObject& object, const Expected& e, int firstGroup)
{
    EXPECT_EQ(object.Kind(), e.kind);
    EXPECT_EQ(object.BoundsRect, e.bounds);
    EXPECT_EQ(object.GroupId - firstGroup, e.group);
    if (const auto* text = dynamic_cast<const TRLTextObject*>(&object)) {
        EXPECT_EQ(text->Text, e.text);
        EXPECT_EQ(text->Origin, e.origin);
        EXPECT_EQ(text->Alignment, e.alignment);
        EXPECT_EQ(text->Layout, 1);
        EXPECT_EQ(text->TextFlags, e.flags);
        // A text never paints its own background; where one is wanted, it is the separate fill
        // object in front of it.
        EXPECT_EQ(text->Brush.Style, MetaBrushStyleClear);
        // Stops here when a text turns up where another kind was expected, since such an entry has
        // no font to compare with.
        ASSERT_NE(e.font, nullptr);
        EXPECT_EQ(text->FontName(), e.font->name);
        EXPECT_EQ(text->Font.Height, e.font->height);
        EXPECT_EQ(text->Font.Size, e.font->size);
        EXPECT_EQ(text->Font.Style, e.font->style);
        EXPECT_EQ(text->Font.Charset, e.font->charset);
        EXPECT_EQ(text->Font.PixelsPerInch, 96);
        EXPECT_EQ(text->Font.Color, (TRLMetaColor{0, 0, 0}));
    } else if (const auto* fill = dynamic_cast<const TRLFillRectObject*>(&object)) {
        EXPECT_EQ(fill->Brush, (TRLMetaBrush{e.brush, MetaBrushStyleSolid}));
    } else if (const auto* polygon = dynamic_cast<const TRLPolygonObject*>(&object)) {
        EXPECT_EQ(polygon->Points, e.points);
        EXPECT_EQ(polygon->Pen, (TRLMetaPen{{0, 0, 0}, MetaPenModeCopy, MetaPenStyleSolid, 1}));
        EXPECT_EQ(polygon->Brush, (TRLMetaBrush{e.brush, MetaBrushStyleSolid}));
    }
}

class PriceListPageTest : public PriceListFixture {};

TEST_F(PriceListPageTest, OnePageObjectByObject)
{
    // One product gives one detail row and so a page small enough to list in full. The product's
    // '2009' is expected nowhere on the page.
    const DatabaseAlias alias =
        shop({kProductTable, kGroupTable, kParameterTable, "insert into parametr values ('Loja Exemplo Ltda', '1')",
              "insert into acadgprd values (1, 'Bebidas')",
              "insert into acadprod values ('0042', 'Suco de Uva', 'R-10', 'UN', '2009', 1234.5, 1, '7890001', "
              "'Ativo')"});
    PriceListData data(brazil);
    data.open(alias);
    RecordingProgress progress;
    const auto pages = BuildPriceList(data, progress, QDate(2026, 12, 13));
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->PageCount(), 1);
    const auto page = pages->GetPage(0);

    // The calls follow the order in which the page holds its objects, not their position: the
    // title comes before the company name printed above it. The bands meet without gaps, 19 + 63 =
    // 82 and 82 + 47 = 129.
    ExpectedPage e;
    e.band(19, 63); // RLBand13
    e.rectangle({10, 3, 738, 56}, {255, 255, 255});
    // Accented letters are written as single bytes, \xE7 for the c with cedilla, because the page
    // model's texts are compared byte by byte and are not UTF-8.
    e.text({13, 35, 732, 22}, "Lista de Pre\xE7os", kTitle, kCenter, false);
    e.text({13, 8, 732, 27}, "Loja Exemplo Ltda", kCompany, kCenter, false);
    e.text({574, 7, 77, 13}, "Data/Hora:", kSmallBold, kLeft, true);
    e.text({656, 7, 41, 13}, "13/12/2026", kSmall, kLeft, true);
    e.text({656, 25, 76, 12}, "1", kCaption, kLeft, true);
    e.text({610, 25, 41, 12}, "Pagina:", kCaption, kLeft, true);
    e.endBand();
    e.band(82, 47); // RLBand14
    e.rectangle({10, 25, 742, 20}, {234, 234, 234});
    e.text({70, 29, 50, 12}, "Descri\xE7\xE3o", kCaption, kLeft, true);
    e.text({14, 29, 36, 12}, "Codigo", kCaption, kLeft, true);
    e.text({683, 29, 65, 12}, "Pre\xE7o Venda", kCaption, kLeft, true);
    e.text({12, 6, 52, 16}, "Grupo:", kGroup, kLeft, true);
    e.text({68, 6, 46, 16}, "Bebidas", kGroup, kLeft, true);
    e.text({561, 29, 28, 12}, "Unid.", kCaption, kLeft, true);
    e.text({617, 29, 57, 12}, "Refer\xEA" "ncia", kCaption, kLeft, true);
    // The literal has to be split: "d" is a hexadecimal digit and would otherwise be read as part
    // of the escape before it.
    e.text({458, 29, 59, 12}, "C\xF3" "d. Barras", kCaption, kLeft, true);
    e.endBand();
    e.band(129, 15); // RLBand15
    e.text({16, 0, 52, 14}, "0042", kLine, kLeft, false);
    // The two flags at the end are autoSize and transparent, so this price has a fixed box and a
    // white fill, which adds an object to the count.
    e.text({684, 0, 65, 14}, "1.234,50", kLine, kRight, false, false);
    e.text({70, 0, 383, 14}, "Suco de Uva", kLine, kLeft, false);
    e.text({562, 0, 39, 14}, "UN", kLine, kLeft, false, false);
    e.text({616, 1, 60, 14}, "R-10", kLine, kLeft, false, false);
    e.text({457, 0, 100, 14}, "7890001", kLine, kLeft, false, false);
    e.endBand();

    // The three bands hold 11, 13 and 14 objects, 38 in all. A different count ends the test here,
    // before the loop indexes the expected list.
    ASSERT_EQ(page->ObjectCount(), static_cast<int>(e.objects.size())) << describePage(*page);
    const int firstGroup = page->Objects(0).GroupId;
    for (int i = 0; i < page->ObjectCount(); ++i) {
        SCOPED_TRACE("object " + std::to_string(i) + ": " + describeObject(page->Objects(i)));
        checkObject(page->Objects(i), e.objects[static_cast<std::size_t>(i)], firstGroup);
    }
    // The frame of the page heading, as every page has it.
    const auto& frame = dynamic_cast<const TRLPolygonObject&>(page->Objects(3));
    // The points are written out rather than computed, so a mistake in ExpectedPage::rectangle
    // cannot hide one on the page. Object 3 is the first one after the band's three clip objects.
    EXPECT_EQ(frame.Points, (TRLMetaPointArray{{29, 22}, {766, 22}, {766, 77}, {29, 77}}));

    // A4 at 96 units per inch: 210 / 25.4 * 96 = 793.7 and 297 / 25.4 * 96 = 1122.5, both rounded
    // up.
    EXPECT_EQ(page->Width(), 794);
    EXPECT_EQ(page->Height(), 1123);
    EXPECT_EQ(page->Macros().lines(),
              (std::vector<std::string>{"Orientation=1", "PaperWidth=210.0000", "PaperHeight=297.0000"}));
    EXPECT_EQ(pages->Properties().lines(),
              (std::vector<std::string>{"FirstPageNumber=1", "LastPageNumber=1", "Orientation=1", "PaperWidth=210.0000",
                                        "PaperHeight=297.0000", "Width=794", "Height=1123"}));
}

// A price wider than its column was cut at the column's left edge and read as
// another number; it is now marked instead, and every price that fits is
// placed exactly as the layout rules place it.
TEST_F(PriceListPageTest, APriceThatDoesNotFitIsMarkedNeverCut)
{
    struct Case {
        double price;
        const char* shown; // nullptr: the "#" mark
    };
    // The limit lies between 9.999.999,99, which still fits the 65 units, and 10.000.000,00, which
    // is one digit longer.
    const Case cases[] = {
        {1234.5, "1.234,50"},
        {9999999.99, "9.999.999,99"},
        {0.05, "0,05"},
        {10000000, nullptr},
        {123456789012.34, nullptr},
    };
    QStringList statements{kProductTable, kGroupTable, kParameterTable, "insert into parametr values ('Loja', '1')",
                           "insert into acadgprd values (1, 'A')"};
    // Code and name both rise with i, so the rows come out in the order of the cases and can be
    // matched by index. The price is written with format 'f', which keeps all digits of
    // 123456789012.34 where the default would round it to an exponent form.
    for (int i = 0; i < int(std::size(cases)); ++i)
        statements << QStringLiteral("insert into acadprod values ('%1', 'P%1', 'R', 'UN', '1', %2, 1, '7', 'Ativo')")
                          .arg(i)
                          .arg(cases[i].price, 0, 'f', 2);
    PriceListData data(brazil);
    data.open(shop(statements));
    RecordingProgress progress;
    const auto pages = BuildPriceList(data, progress, QDate(2026, 12, 13));
    ASSERT_TRUE(pages);
    const auto page = pages->GetPage(0);

    const Rect column{19 + 684, 129, 19 + 749, 129 + 14};
    std::vector<const TRLTextObject*> prices;
    // The price is the only right-aligned text in the list, so the alignment alone picks out one
    // text per row.
    for (int i = 0; i < page->ObjectCount(); ++i)
        if (const auto* text = dynamic_cast<const TRLTextObject*>(&page->Objects(i)); text && text->Alignment == 2)
            prices.push_back(text);
    ASSERT_EQ(prices.size(), std::size(cases)) << describePage(*page);
    for (std::size_t i = 0; i < prices.size(); ++i) {
        const Case& c = cases[i];
        const TRLTextObject& text = *prices[i];
        SCOPED_TRACE(std::to_string(c.price));
        // Each row lies 15 units below the one before: the third price has its box at 129 + 30 =
        // 159.
        const int down = 15 * int(i);
        const Rect box{column.left, column.top + down, column.right, column.bottom + down};
        EXPECT_EQ(text.BoundsRect, box);
        EXPECT_EQ(text.TextFlags, 4) << "still clipped to the column";
        if (c.shown) {
            // A fresh page with its band at this row's top works out the normal origin. The text
            // is pushed after its fill, so back() is the text.
            ExpectedPage e;
            e.band(129 + 15 * int(i), 15);
            e.text({684, 0, 65, 14}, c.shown, kLine, kRight, false, false);
            EXPECT_EQ(text.Text, c.shown);
            EXPECT_EQ(text.Origin, e.objects.back().origin) << "placed as before";
        } else {
            EXPECT_GE(text.Text.size(), 5u);
            EXPECT_EQ(text.Text.find_first_not_of('#'), std::string::npos) << text.Text;
            // A right-aligned text wider than its column starts left of it: at a width of 90 it
            // would begin at 684 + 65 - 90 = 659. The mark must be short enough not to do that.
            EXPECT_GE(text.Origin.x, box.left) << "the mark lies inside the column";
        }
    }

    // What a reader of the saved document finds.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is needed; scripts/setup.sh installs it";
    TRLPDFFilter pdf;
    pdf.FileName = folder.filePath("lista.pdf");
    pdf.ShowProgress = false;
    pdf.ProcessPages(pages, 1, -1, false);
    QProcess process;
    // "-layout" keeps a table row on one line, so each marked price counts as one line below, and
    // the final "-" sends the text to standard output.
    process.start(QStandardPaths::findExecutable("pdftotext"), {"-layout", "-enc", "UTF-8", pdf.FileName, "-"});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    for (const char* shown : {"1.234,50", "9.999.999,99", "0,05"})
        EXPECT_TRUE(text.contains(shown)) << shown << "\n" << text.toStdString();
    // One line for each of the two prices without a shown text.
    EXPECT_EQ(text.split('\n').filter(QRegularExpression("#{5,}")).size(), 2) << text.toStdString();
    for (const char* cut : {"789.012,34", "000.000,00", "0.000.000"})
        EXPECT_FALSE(text.contains(cut)) << cut << "\n" << text.toStdString();
}

} // namespace
} // namespace relata
