// The price list's pagination, page numbers, progress, cancel and build
// errors, on small SQLite shops.

#include "app/PriceListDataSources.h"
#include "app/PriceListReport.h"
#include "report/ReportBuildError.h"
#include "report/Report.h"
#include "pagemodel/GraphicStorage.h"
#include "platform/TextMeasurer.h"
#include "tests/support/PriceListTestSupport.h"

namespace relata {
namespace {

using namespace testing;

// The group-heading text of the band whose set-clip object is at index i:
// the text after "Grupo:".
std::string groupNameAfter(const TRLGraphicSurface& page, int i)
{
    // The name is the object right after the caption, so the loop stops one short of the end. The
    // cast to a reference throws std::bad_cast if that object is not a text.
    for (int j = i; j + 1 < page.ObjectCount(); ++j) {
        const auto* text = dynamic_cast<const TRLTextObject*>(&page.Objects(j));
        if (text && text->Text == "Grupo:")
            return dynamic_cast<const TRLTextObject&>(page.Objects(j + 1)).Text;
    }
    return "?";
}

// The page's bands in order, by their set-clip and reset-clip pair: H (page
// heading), G (group heading, with its group name) and runs of L (product
// lines one under the other), e.g. "H19 G82:Bebidas L129x65".
std::string bandsOf(const TRLGraphicSurface& page)
{
    std::string result;
    int runTop = 0, runCount = 0, runNext = -1;
    auto flushRun = [&] {
        if (runCount > 0)
            result += " L" + std::to_string(runTop) + "x" + std::to_string(runCount);
        runCount = 0;
    };
    for (int i = 0; i + 1 < page.ObjectCount(); ++i) {
        const TRLGraphicObject& object = page.Objects(i);
        const TRLGraphicObject& next = page.Objects(i + 1);
        // Only direct neighbours with the same rectangle mark a band; clip objects with something
        // between them, or with differing rectangles, are passed over.
        if (object.Kind() != ObjectKind::SetClipRect || next.Kind() != ObjectKind::ResetClipRect
            || next.BoundsRect != object.BoundsRect)
            continue;
        const Rect& r = object.BoundsRect;
        // The height alone tells the band: 63 a page heading, 47 a group heading, 15 a product
        // line. Stacked without space from 19, the tops are 19 + 63 = 82, 82 + 47 = 129 and 129 +
        // 15 = 144.
        switch (r.height()) {
        case 15:
            // A line joins the run only when it starts where the one before ended, so a gap or an
            // overlap between lines shows as a second run instead of hiding in the count.
            if (runCount > 0 && r.top == runNext) {
                ++runCount;
            } else {
                flushRun();
                runTop = r.top;
                runCount = 1;
            }
            runNext = r.bottom;
            break;
        case 63:
            // The pending run is written before the heading's own item, which keeps the result in
            // page order.
            flushRun();
            result += " H" + std::to_string(r.top);
            break;
        case 47:
            flushRun();
            result += " G" + std::to_string(r.top) + ":" + groupNameAfter(page, i);
            break;
        default: result += " ?" + std::to_string(r.top);
        }
    }
    // A run at the bottom of the page has no heading after it that would write it out.
    flushRun();
    // Each item starts with a space, and the first one's is cut off.
    return result.empty() ? result : result.substr(1);
}

std::vector<std::string> bandsOfEveryPage(TRLGraphicStorage& pages)
{
    std::vector<std::string> result;
    // GetPage counts from 0, while the numbers printed on the pages start at 1.
    for (int i = 0; i < pages.PageCount(); ++i)
        result.push_back(bandsOf(*pages.GetPage(i)));
    return result;
}

// The texts of the page objects whose font has this height, in page order.
std::vector<std::string> textsInFont(const TRLGraphicSurface& page, int fontHeight)
{
    // In this report the height tells a text's role: -21 the company name, -16 the title, -13 the
    // group heading, -11 the date and the product lines, -9 the page number and its caption.
    std::vector<std::string> texts;
    for (int i = 0; i < page.ObjectCount(); ++i) {
        const auto* text = dynamic_cast<const TRLTextObject*>(&page.Objects(i));
        if (text && text->Font.Height == fontHeight)
            texts.push_back(text->Text);
    }
    return texts;
}

struct Group {
    std::string name; // empty: products whose group code has no group row
    int products;
};

class BuildPagesTest : public PriceListFixture {
protected:
    // Makes a shop in which group i has the code i + 1. A group without a name gets no group row
    // and its products the code 900 + i + 1, so they point at a group that is not there: {{"A",
    // 1}, {"", 1}} uses the codes 1 and 902. With company false the parameter table exists but is
    // empty.
    DatabaseAlias shopWithGroups(const std::vector<Group>& groups, bool company = true)
    {
        QStringList statements = {kProductTable, kGroupTable, kParameterTable};
        if (company)
            statements << "insert into parametr values ('Loja Exemplo Ltda', '1')";
        int first = 1;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const int code = static_cast<int>(i) + 1;
            if (!groups[i].name.empty())
                statements << QStringLiteral("insert into acadgprd values (%1, '%2')")
                                  .arg(code)
                                  .arg(QString::fromStdString(groups[i].name));
            statements << insertProducts(groups[i].products, groups[i].name.empty() ? 900 + code : code, first);
            // Products are numbered on across the groups: with {{"A", 60}, {"B", 1}}, B starts at
            // 61.
            first += groups[i].products;
        }
        return shop(statements);
    }

    // The data stays in the fixture and so outlives this call; a further build in the same test
    // replaces it. The date is fixed because the tests compare it with the text on the page.
    std::shared_ptr<TRLGraphicStorage> build(const DatabaseAlias& alias, BuildProgress& progress)
    {
        data = std::make_unique<PriceListData>(brazil);
        data->open(alias);
        return BuildPriceList(*data, progress, QDate(2026, 12, 13));
    }

    std::unique_ptr<PriceListData> data;
};

TEST_F(BuildPagesTest, BandsFillPagesAndBreakWhereTheyNoLongerFit)
{
    struct Case {
        const char* name;
        std::vector<Group> groups;
        std::vector<std::string> pages;
    };
    // The tops and breaks follow from the band heights. 65 lines end at 129 + 65 * 15 = 1104 and
    // still fit, while a band that would end at 1106 does not. After 60 lines, B's heading at 1029
    // and its line end at 1029 + 47 + 15 = 1091. After 61, the heading ends at 1091 and its line
    // would end at 1106, so only the line moves on, under a repeated heading. After 62, the
    // heading itself would end at 1106 and goes over too.
    const Case cases[] = {
        {"65 lines of one group fill page 1 exactly", {{"A", 65}}, {"H19 G82:A L129x65"}},
        {"the 66th line opens page 2 under both headings", {{"A", 66}}, {"H19 G82:A L129x65", "H19 G82:A L129x1"}},
        {"a section with room for its heading and a line starts on the page",
         {{"A", 60}, {"B", 1}},
         {"H19 G82:A L129x60 G1029:B L1076x1"}},
        {"a section with less than 47 pixels left starts on the next page, its heading there once",
         {{"A", 62}, {"B", 2}},
         {"H19 G82:A L129x62", "H19 G82:B L129x2"}},
        {"a section with room for its heading only leaves it at the bottom and repeats it",
         {{"A", 61}, {"B", 2}},
         {"H19 G82:A L129x61 G1044:B", "H19 G82:B L129x2"}},
        {"sections follow each other without space",
         {{"A", 1}, {"B", 2}, {"C", 1}},
         {"H19 G82:A L129x1 G144:B L191x2 G221:C L268x1"}},
        {"group names differing in case are two sections", {{"Bebidas", 1}, {"BEBIDAS", 1}},
         {"H19 G82:BEBIDAS L129x1 G144:Bebidas L191x1"}},
        {"two group rows of one name are one section", {{"Sucos", 1}, {"Sucos", 2}}, {"H19 G82:Sucos L129x3"}},
        {"products without a group come first, under an empty name", {{"A", 1}, {"", 1}},
         {"H19 G82: L129x1 G144:A L191x1"}},
        {"no products: one page with the page heading only", {}, {"H19"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A recorder of its own for each case, so that no counts carry over from the one before.
        RecordingProgress progress;
        const auto pages = build(shopWithGroups(c.groups), progress);
        ASSERT_TRUE(pages);
        EXPECT_EQ(bandsOfEveryPage(*pages), c.pages);
        EXPECT_EQ(pages->LastPageNumber(), static_cast<int>(c.pages.size()));
    }
}

TEST_F(BuildPagesTest, EveryPageShowsItsNumberAndTheSameDate)
{
    RecordingProgress progress;
    // A fills pages 1 and 2 with 65 lines each and leaves no room below, so B starts on page 3
    // with 65 lines and puts its last 5 on page 4.
    const auto pages = build(shopWithGroups({{"A", 130}, {"B", 70}}), progress);
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->PageCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const auto page = pages->GetPage(i);
        SCOPED_TRACE("page " + std::to_string(i + 1));
        // 7 points bold: "Pagina:" captions and the page number; 8 points plain: the date
        const std::vector<std::string> small = textsInFont(*page, -9);
        ASSERT_GE(small.size(), 2u);
        // The texts come in the order of the page's objects, where the number stands before its
        // caption.
        EXPECT_EQ(small[0], std::to_string(i + 1));
        EXPECT_EQ(small[1], "Pagina:");
        // Index 0 in this font is the caption "Data/Hora:", so the date is at 1. The at() call
        // throws when the page has fewer texts, where operator[] would read past the end.
        EXPECT_EQ(textsInFont(*page, -11).at(1), "13/12/2026");
    }
    EXPECT_EQ(pages->FirstPageNumber(), 1);
    EXPECT_EQ(pages->LastPageNumber(), 4);

    // Progress: the record count, then one step per record with the page it went on.
    EXPECT_EQ(progress.starts, 1);
    EXPECT_EQ(progress.records, 200);
    std::vector<int> expectedSteps;
    for (int line = 0; line < 200; ++line)
        expectedSteps.push_back(line < 65 ? 1 : line < 130 ? 2 : line < 195 ? 3 : 4);
    EXPECT_EQ(progress.pages, expectedSteps);
    EXPECT_EQ(progress.checks, 2 + 200); // before each of the two sections and each record
    EXPECT_EQ(progress.finishes, 1);
}

TEST_F(BuildPagesTest, AnEmptyShopStillGivesOnePage)
{
    RecordingProgress progress;
    // Without products and without a company row, the page heading has to print with no record
    // behind any of its fields.
    const auto pages = build(shopWithGroups({}, false), progress);
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->PageCount(), 1);
    const auto page = pages->GetPage(0);
    EXPECT_EQ(page->ObjectCount(), 11) << describePage(*page); // the page heading alone
    EXPECT_EQ(textsInFont(*page, -21), std::vector<std::string>{""}) << "no company record: an empty name";
    // Page texts hold single-byte Windows-1252 characters, so the expected ones are written as
    // escapes; \xE7 is the c with cedilla.
    EXPECT_EQ(textsInFont(*page, -16), std::vector<std::string>{"Lista de Pre\xE7os"});
    EXPECT_EQ(textsInFont(*page, -9), (std::vector<std::string>{"1", "Pagina:"}));
    EXPECT_EQ(pages->LastPageNumber(), 1);
    EXPECT_EQ(progress.records, 0);
    EXPECT_TRUE(progress.pages.empty());
}

TEST_F(BuildPagesTest, CancelStopsAtTheNextCheckAndClosesTheLastPage)
{
    const DatabaseAlias alias = shopWithGroups({{"A", 70}, {"B", 5}});
    struct Case {
        const char* name;
        int cancelAtCheck;
        int linesPrinted;
        int pages;
    };
    // Check 1 comes before section A and check n + 1 before its record n. Check 68 therefore
    // stands before record 67, with 66 lines printed, 65 of them on page 1. A's 70 records use the
    // checks 2 to 71, which makes 72 the one before section B.
    const Case cases[] = {
        {"before the first section: the page heading alone", 1, 0, 1},
        {"before the second record", 3, 1, 1},
        {"before the 67th record, on page 2", 68, 66, 2},
        {"before the second section", 72, 70, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PriceListData shopData(brazil);
        shopData.open(alias);
        PriceListDataSources sources(shopData);
        // The report is run directly, not through BuildPriceList as in build(), so that its state
        // and its unfinished pages can still be looked at after the build has stopped.
        const auto report = CreateRLReport5();
        RecordingProgress progress;
        progress.cancelWhen = [&](const RecordingProgress& p) { return p.checks == c.cancelAtCheck; };
        EXPECT_FALSE(report->BuildPages(sources, progress));
        EXPECT_EQ(report->State(), rsNotBuilt);
        // The end of the progress is reported once after a cancel too, and progress.pages has one
        // entry for each record printed.
        EXPECT_EQ(progress.finishes, 1);
        EXPECT_EQ(static_cast<int>(progress.pages.size()), c.linesPrinted);
        EXPECT_EQ(report->Pages()->PageCount(), c.pages);
        EXPECT_EQ(report->Pages()->Properties().count(), 0) << "a cancelled build sets no properties";
    }
}

TEST_F(BuildPagesTest, BuildErrorNamesTheReportTheLocaleTextAndTheCause)
{
    // The table parametr has only the column NOME here. The database opens as usual, and the build
    // then fails on RAZAO_SOCIAL, the field that RLDBText33 asks for.
    const DatabaseAlias alias = shop({kProductTable, kGroupTable, "create table parametr (NOME varchar(60))",
                                      "insert into parametr values ('Loja')", "insert into acadgprd values (1, 'A')",
                                      insertProducts(3, 1)});
    struct Case {
        int language;
        const char* message;
    };
    const Case cases[] = {
        {kPortuguese, "RLReport5: Erro durante a preparação do relatório\n"
                      "Não encontrado: RLDBText33.DataField \"RAZAO_SOCIAL\""},
        {9, "RLReport5: Error while preparing report\nNot found: RLDBText33.DataField \"RAZAO_SOCIAL\""},
    };
    for (const Case& c : cases) {
        // The text is chosen before the build, as the same failure has to come out in each
        // language with the same report name and cause.
        ChooseLocaleTexts(c.language);
        SCOPED_TRACE(c.message);
        PriceListData shopData(brazil);
        shopData.open(alias);
        PriceListDataSources sources(shopData);
        const auto report = CreateRLReport5();
        RecordingProgress progress;
        try {
            report->BuildPages(sources, progress);
            // Reached only when BuildPages returns without throwing. Exceptions of other types are
            // not caught here.
            ADD_FAILURE() << "the build should fail";
        } catch (const ReportBuildError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        // A build that throws leaves the report not built and still reports the end of its
        // progress once, as a cancelled one does.
        EXPECT_EQ(report->State(), rsNotBuilt);
        EXPECT_EQ(progress.finishes, 1);
    }
}

TEST_F(BuildPagesTest, NullsLongTextsAndForeignCharactersBuild)
{
    const std::string longName(60, 'W');
    // The rows go in with group 1 first, but the sections are expected by group name, so the one
    // product of group 2 is printed before the two of group 1. The first product has nothing but
    // its group code and status.
    const DatabaseAlias alias = shop({
        kProductTable, kGroupTable, kParameterTable,
        "insert into parametr values ('Mercado Ωmega Ltda', '1')",
        "insert into acadgprd values (1, 'Utilidades Domésticas Ωmega Ext')",
        "insert into acadgprd values (2, 'Pão')",
        "insert into acadprod values (null, null, null, null, null, null, 1, null, 'Ativo')",
        QStringLiteral("insert into acadprod values ('1', '%1', 'R', 'UN', '0', 1234567.891, 1, '7', 'Ativo')")
            .arg(QString::fromStdString(longName)),
        "insert into acadprod values ('2', 'Café “especial” ☕', 'R', 'KG', '0', 0, 2, '8', 'Ativo')",
    });
    RecordingProgress progress;
    data = std::make_unique<PriceListData>(brazil);
    data->open(alias);
    const auto pages = BuildPriceList(*data, progress, QDate(2026, 12, 13));
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->PageCount(), 1);
    const auto page = pages->GetPage(0);
    EXPECT_EQ(bandsOf(*page), "H19 G82:P\xE3o L129x1 G144:Utilidades Dom\xE9sticas ?mega Ext L191x2");
    EXPECT_EQ(textsInFont(*page, -21), std::vector<std::string>{"Mercado ?mega Ltda"});

    // Lines: code, price, name, unit, reference, bar code; a null is an empty text.
    const std::vector<std::string> lines = textsInFont(*page, -11);
    // Characters outside Windows-1252, the omega and the cup, come out as "?". The literal is
    // split after \x93 because the "e" that follows is a hex digit and would be read as part of
    // the escape. A price of 0 prints as "0,00", a null price as an empty text.
    const std::vector<std::string> expected = {
        "Data/Hora:", "13/12/2026",                                              // page heading
        "2", "0,00",         "Caf\xE9 \x93" "especial\x94 ?", "KG", "R", "8",    // curly quotes are in Windows-1252
        "",  "",             "",         "",   "",  "",                          // every column null
        "1", "1.234.567,89", longName,   "UN", "R", "7",                         // a name wider than its box
    };
    EXPECT_EQ(lines, expected);

    // A long text keeps its box and is clipped to it; the group name's box
    // is sized afresh to its text on every print.
    CanvasFont groupFont;
    // Has to be the font the group name is printed in, or the width measured below could not be
    // compared with the box.
    groupFont.name = "Verdana";
    groupFont.height = -13;
    groupFont.size = 10;
    groupFont.style = fsBold;
    int groupNames = 0;
    for (int i = 0; i < page->ObjectCount(); ++i) {
        const auto* text = dynamic_cast<const TRLTextObject*>(&page->Objects(i));
        if (text && text->Text == longName) {
            // The run of this section starts at 191 and the long name is on its second line, hence
            // the top at 191 + 15 = 206. The box keeps its width although 60 letters W need more.
            EXPECT_EQ(text->BoundsRect, (Rect{89, 206, 472, 220}));
            EXPECT_EQ(text->TextFlags, TextFlagKeepWhole);
        }
        // The caption "Grupo:" has the same font height and is left out, since only the name's box
        // follows its text. The expected width includes one space after the name.
        if (text && text->Font.Height == -13 && text->Text != "Grupo:") {
            ++groupNames;
            EXPECT_EQ(text->BoundsRect.left, 87);
            EXPECT_EQ(text->BoundsRect.width(), MeasureTextWidth(groupFont, text->Text + " ")) << text->Text;
        }
    }
    // Without this count the checks in the loop would pass even if no group name had been found.
    EXPECT_EQ(groupNames, 2);
}

} // namespace
} // namespace relata
