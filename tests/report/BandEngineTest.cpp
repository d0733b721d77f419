// The band engine on records held in the test: titles, column footers, page
// footers and summaries of a report and of a group, the room footers keep
// free, group sections and where they break, full pages, empty and failing
// sources, data texts, and the build's errors. No database is linked.

#include "report/ReportBuildError.h"
#include "report/Band.h"
#include "report/DBText.h"
#include "report/Group.h"
#include "report/Report.h"
#include "report/SystemInfo.h"
#include "pagemodel/GraphicStorage.h"
#include "tests/support/InMemoryDataSources.h"
#include "tests/support/InMemoryRecordSource.h"
#include "tests/support/ReportTestSupport.h"

#include <functional>
#include <map>

namespace relata {
namespace {

using namespace testing;

// The page's bands as name + top, found by the set-clip / reset-clip pair of
// their background step and named by their height.
std::string bandsOf(const TRLGraphicSurface& page, const std::map<int, std::string>& namesByHeight)
{
    std::string result;
    // The bound leaves room for the object after this one; a page with fewer than two objects
    // gives an empty string.
    for (int i = 0; i + 1 < page.ObjectCount(); ++i) {
        const TRLGraphicObject& object = page.Objects(i);
        const TRLGraphicObject& next = page.Objects(i + 1);
        if (object.Kind() == ObjectKind::SetClipRect && next.Kind() == ObjectKind::ResetClipRect
            && next.BoundsRect == object.BoundsRect) {
            const auto name = namesByHeight.find(object.BoundsRect.height());
            // The height is the only thing that tells bands apart here, so a test must give each
            // band it wants to distinguish its own height. A height missing from the map shows as
            // "?".
            result += (result.empty() ? "" : " ") + (name == namesByHeight.end() ? "?" : name->second)
                      + std::to_string(object.BoundsRect.top);
            // With the loop's own step the search goes on three objects later. Without the skip, a
            // band with no contents would be counted twice, since its second clip pair also stands
            // side by side with equal bounds.
            i += 2; // past the reset-clip and the set-clip of the band's contents
        }
    }
    return result;
}

// count bands named name one under the other from top: "D129 D144 ...".
std::string bandRun(const std::string& name, int top, int height, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i)
        result += (i == 0 ? "" : " ") + name + std::to_string(top + i * height);
    return result;
}

// Returns the texts in the order they lie on the page, skipping lines, clips and other objects.
// DisplayText is what the reader of the page sees, so marks put in place of a number show up here.
std::vector<std::string> textsOf(const TRLGraphicSurface& page)
{
    std::vector<std::string> texts;
    for (int i = 0; i < page.ObjectCount(); ++i) {
        if (const auto* text = dynamic_cast<const TRLTextObject*>(&page.Objects(i)))
            texts.push_back(text->DisplayText());
    }
    return texts;
}

// The container may be the report or a group, and the type decides where the band prints. The
// returned reference is to the band the container holds, so controls can be added to it
// afterwards.
TRLBand& addBand(TRLBandContainer& container, const char* name, TRLBandType type, int height)
{
    TRLBand& band = container.AddBand(name, type);
    band.Height = height;
    return band;
}

// The names are only stored here; whether the source and the field exist is found out when the
// report is built. The width of 200 holds the sample texts, and the test of narrow boxes lowers
// it.
TRLDBText& addText(TRLBand& band, const char* name, const char* dataSource, const char* dataField)
{
    TRLDBText& text = band.Add<TRLDBText>(name);
    text.DataSource = dataSource;
    text.DataField = dataField;
    text.Width = 200;
    return text;
}

// One text column named "nome": "Produto 001", "Produto 002", ...
InMemoryRecordSource products(int count)
{
    std::vector<std::string> names;
    // Numbers are padded with zeros to three digits, so record 7 is "Produto 007".
    for (int i = 1; i <= count; ++i)
        names.push_back(QStringLiteral("Produto %1").arg(i, 3, 10, QChar(u'0')).toStdString());
    return InMemoryRecordSource::column(QStringLiteral("nome"), names);
}

// Records of one text column "grupo": count records per key, in order.
InMemoryRecordSource groups(const std::vector<std::pair<std::string, int>>& runs)
{
    // The runs are laid end to end without sorting: {{"A", 2}, {"B", 1}} gives the records A, A,
    // B.
    std::vector<std::string> keys;
    for (const auto& [key, count] : runs)
        keys.insert(keys.end(), static_cast<std::size_t>(count), key);
    return InMemoryRecordSource::column(QStringLiteral("grupo"), keys);
}

// Supplies a report with known margins and a build over one in-memory source, and turns the
// finished pages into strings such as "H19 D119", which the tests compare whole. Positions can
// then be checked by adding up band heights from 19.
class BandEngineTest : public ReportFixture {
protected:
    static std::unique_ptr<TRLReport> report(const char* name)
    {
        auto made = std::make_unique<TRLReport>(name);
        made->Margins = {5, 5, 5, 5}; // A4: bands from 19 to 1104
        // This must be the name under which build and the tests register their records, or the
        // build fails with a source that is not found.
        made->DataSource = "DsConsulta";
        made->BuildDate = QDate(2026, 12, 13);
        return made;
    }

    // Builds over records as DsConsulta and returns every page's bands.
    std::vector<std::string> build(TRLReport& built, ReportRecordSource& records,
                                   const std::map<int, std::string>& namesByHeight)
    {
        // The sources last only for this call, while the pages are read after it, so a finished
        // page must hold its texts and not go back to the records.
        InMemoryDataSources sources;
        sources.add(QStringLiteral("DsConsulta"), records);
        // EXPECT rather than ASSERT, because the function returns a value.
        EXPECT_TRUE(built.BuildPages(sources, progress));
        return bandsOfEveryPage(built, namesByHeight);
    }

    static std::vector<std::string> bandsOfEveryPage(const TRLReport& built,
                                                     const std::map<int, std::string>& namesByHeight)
    {
        // One string per page, the first page at index 0. A report without pages gives an empty
        // list, which differs from a list holding one empty string.
        std::vector<std::string> pages;
        for (int i = 0; i < built.Pages()->PageCount(); ++i)
            pages.push_back(bandsOf(*built.Pages()->GetPage(i), namesByHeight));
        return pages;
    }

    // Shared by the builds within one test, so tests that check the counts case by case reset it
    // before the build they look at.
    RecordingProgress progress;
};

TEST_F(BandEngineTest, ReportTitleFootersAndSummary)
{
    auto made = report("Relatorio");
    addBand(*made, "Cabecalho", btHeader, 100);
    addBand(*made, "Titulo", btTitle, 50);
    TRLBand& detail = addBand(*made, "Linha", btDetail, 90);
    addText(detail, "Nome", "DsConsulta", "NOME"); // fields match without regard to case
    // The order of adding is not the order of printing: this band is added before the summary, yet
    // on the last page the summary at 389 comes first and the column footer follows at 429.
    addBand(*made, "RodapeColunas", btColumnFooter, 20);
    TRLBand& footer = addBand(*made, "Rodape", btFooter, 30);
    TRLSystemInfo& last = footer.Add<TRLSystemInfo>("Ultima");
    last.Info = itLastPageNumber;
    addBand(*made, "Resumo", btSummary, 40);

    InMemoryRecordSource records = products(12);
    // The page footer sits at the bottom, 1104 - 30 = 1074, whereas the column footer follows the
    // last line directly. A tenth line on page 1 would end at 979 + 90 = 1069, past 1054, so three
    // lines go to page 2, where the heading repeats and the title does not.
    const auto pages = build(*made, records, {{100, "H"}, {50, "T"}, {90, "D"}, {20, "C"}, {30, "F"}, {40, "S"}});
    // Lines fit above the footers' 50 pixels: 169 + 9 x 90 = 979 <= 1054.
    EXPECT_EQ(pages, (std::vector<std::string>{
                         "H19 T119 D169 D259 D349 D439 D529 D619 D709 D799 D889 C979 F1074",
                         "H19 D119 D209 D299 S389 C429 F1074",
                     }));
    // Index 1 is the second page. The footer's text comes last and shows the number of the last
    // page.
    EXPECT_EQ(textsOf(*made->Pages()->GetPage(1)),
              (std::vector<std::string>{"Produto 010", "Produto 011", "Produto 012", "2"}));
}

TEST_F(BandEngineTest, GroupHeadersRepeatAndItsFootersCloseEachSection)
{
    auto made = report("Relatorio");
    addBand(*made, "CabecalhoPagina", btColumnHeader, 50);
    TRLGroup& group = made->AddGroup("Grupo");
    group.DataFields = "grupo";
    addBand(group, "CabecalhoGrupo", btHeader, 60);
    addBand(group, "TituloGrupo", btTitle, 40);
    addBand(group, "Linha", btDetail, 200);
    addBand(group, "RodapeColunas", btColumnFooter, 10);
    addBand(group, "RodapeGrupo", btFooter, 25);

    // Four of the six A lines fit on page 1 and two go on to page 2. There the column footer
    // closes the lines at 529, the group footer ends the section at 539, and section B starts at
    // 564 with its heading and title on the same page.
    InMemoryRecordSource records = groups({{"A", 6}, {"B", 1}});
    const auto pages = build(*made, records, {{50, "P"}, {60, "H"}, {40, "T"}, {200, "D"}, {10, "C"}, {25, "F"}});
    // The group's column footer keeps 10 pixels free: a fifth line (969 + 200)
    // does not fit above 1094. The continuation repeats the header, not the title.
    EXPECT_EQ(pages, (std::vector<std::string>{
                         "P19 H69 T129 D169 D369 D569 D769 C969",
                         "P19 H69 D129 D329 C529 F539 H564 T624 D664 C864 F874",
                     }));
}

TEST_F(BandEngineTest, GroupSectionsEndWhereTheKeyChanges)
{
    // Each case gives the key fields, the records, the one expected page and the heading texts.
    // The texts show which record a heading was printed on, namely the first of its section.
    struct Case {
        const char* name;
        const char* dataFields;
        std::vector<InMemoryRecordSource::Row> rows; // grupo, sub
        std::string bands;
        std::vector<std::string> headerTexts;
    };
    // With a heading of 30, lines of 20 and a footer of 10, the first case adds up as 19 + 30 =
    // 49, 69 and 89 for the lines and the footer, then 99 for the next heading. In a list of key
    // fields, a blank after the semicolon is allowed.
    const Case cases[] = {
        {"a key change ends a section", "grupo", {{"A", "x"}, {"A", "x"}, {"B", "x"}},
         "G19 D49 D69 F89 G99 D129 F149", {"A", "B"}},
        {"records are not sorted: a key coming back is a new section", "grupo", {{"A", "x"}, {"B", "x"}, {"A", "x"}},
         "G19 D49 F69 G79 D109 F129 G139 D169 F189", {"A", "B", "A"}},
        {"keys are compared as keys, not as shown, letter case included", "grupo", {{"a", "x"}, {"A", "x"}},
         "G19 D49 F69 G79 D109 F129", {"A", "A"}},
        {"key fields are found without regard to case", "GRUPO", {{"A", "x"}, {"A", "y"}}, "G19 D49 D69 F89", {"A"}},
        {"a key of two fields changes when either does", "grupo; sub", {{"A", "x"}, {"A", "x"}, {"A", "y"}},
         "G19 D49 D69 F89 G99 D129 F149", {"A", "A"}},
        {"no key fields: one section for all records", "", {{"A", "x"}, {"B", "y"}}, "G19 D49 D69 F89", {"A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto made = report("Relatorio");
        TRLGroup& group = made->AddGroup("Grupo");
        group.DataFields = c.dataFields;
        TRLBand& header = addBand(group, "CabecalhoGrupo", btHeader, 30);
        addText(header, "Chave", "DsConsulta", "grupo");
        addBand(group, "Linha", btDetail, 20);
        addBand(group, "RodapeGrupo", btFooter, 10);

        InMemoryRecordSource records({{"grupo"}, {"sub"}}, c.rows);
        // Shown texts are in capitals while the stored values stay as they are. The keys "a" and
        // "A" therefore both print as "A" but must still make two sections.
        records.display = [](const std::string& value) {
            return QString::fromStdString(value).toUpper().toStdString();
        };
        const auto pages = build(*made, records, {{30, "G"}, {20, "D"}, {10, "F"}});
        // The list has a single entry, so a second page would fail the comparison too.
        EXPECT_EQ(pages, std::vector<std::string>{c.bands});
        EXPECT_EQ(textsOf(*made->Pages()->GetPage(0)), c.headerTexts);
    }
}

// The page of the price list: a 63-pixel page heading, a 47-pixel group
// heading and lines of 15, of which exactly 65 fill the page under both.
TEST_F(BandEngineTest, GroupHeadingsBreakWithTheirFirstLineOrStayAtTheFootAndRepeat)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> runs;
        std::vector<std::string> pages;
        std::vector<std::vector<std::string>> headingTexts;
    };
    // Lines start at 19 + 63 + 47 = 129. After 60 lines the next heading stands at 1029 and its
    // line ends at 1091, within 1104. After 61 the heading ends at 1091 but a line would need
    // 1106, so the heading stays and is repeated. After 62 the heading itself would end at 1106
    // and moves to the next page.
    const Case cases[] = {
        {"a section with room for its heading and a line starts on the page", {{"A", 60}, {"B", 1}},
         {"H19 G82 " + bandRun("D", 129, 15, 60) + " G1029 D1076"}, {{"A", "B"}}},
        {"a heading with room for no line stays at the foot and repeats on the next page", {{"A", 61}, {"B", 2}},
         {"H19 G82 " + bandRun("D", 129, 15, 61) + " G1044", "H19 G82 D129 D144"}, {{"A", "B"}, {"B"}}},
        {"a heading that does not fit goes to the next page, once", {{"A", 62}, {"B", 2}},
         {"H19 G82 " + bandRun("D", 129, 15, 62), "H19 G82 D129 D144"}, {{"A"}, {"B"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto made = report("Relatorio");
        addBand(*made, "CabecalhoPagina", btHeader, 63);
        TRLGroup& group = made->AddGroup("Grupo");
        group.DataFields = "grupo";
        // The group's heading is a column header here, not a header band as in the tests above; it
        // too repeats on the page where its section goes on.
        TRLBand& heading = addBand(group, "CabecalhoGrupo", btColumnHeader, 47);
        addText(heading, "Grupo", "DsConsulta", "grupo");
        addBand(group, "Linha", btDetail, 15);

        InMemoryRecordSource records = groups(c.runs);
        EXPECT_EQ(build(*made, records, {{63, "H"}, {47, "G"}, {15, "D"}}), c.pages);
        // The heading texts tell the last two cases apart in another way: a heading left at the
        // foot prints "B" on both pages, one that moved prints it once.
        std::vector<std::vector<std::string>> texts;
        for (int i = 0; i < made->Pages()->PageCount(); ++i)
            texts.push_back(textsOf(*made->Pages()->GetPage(i)));
        EXPECT_EQ(texts, c.headingTexts);
    }
}

TEST_F(BandEngineTest, SixtyFiveLinesFillAPageAndTheSixtySixthOpensTheNext)
{
    struct Case {
        const char* name;
        int headingHeight;
        int records;
        std::vector<std::string> pages;
    };
    // Under a heading of 110 the lines start at 129, and 129 + 65 x 15 = 1104 is exactly the
    // bottom, which still counts as fitting. Under 111 the 65th line would end at 1105. A full
    // page does not open the next one by itself; that takes another line, so 130 records make two
    // pages.
    const Case cases[] = {
        {"65 lines end exactly at the bottom", 110, 65, {"H19 " + bandRun("D", 129, 15, 65)}},
        {"line 66 starts page 2 under the heading", 110, 66, {"H19 " + bandRun("D", 129, 15, 65), "H19 D129"}},
        {"130 lines fill two pages and open no third", 110, 130,
         {"H19 " + bandRun("D", 129, 15, 65), "H19 " + bandRun("D", 129, 15, 65)}},
        {"one pixel more of heading leaves room for 64", 111, 65, {"H19 " + bandRun("D", 130, 15, 64), "H19 D130"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto made = report("Relatorio");
        addBand(*made, "Cabecalho", btHeader, c.headingHeight);
        addBand(*made, "Linha", btDetail, 15);
        progress = {};
        InMemoryRecordSource records = products(c.records);
        const auto pages = build(*made, records, {{c.headingHeight, "H"}, {15, "D"}});
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(made->Pages()->LastPageNumber(), static_cast<int>(c.pages.size()));

        // Progress: the record count, then each record with the page it went on.
        const int perPage = c.headingHeight == 110 ? 65 : 64;
        // Integer division gives the page: with 65 lines to a page, index 64 gives 64 / 65 + 1 = 1
        // and index 65 gives 2.
        std::vector<int> steps;
        for (int line = 0; line < c.records; ++line)
            steps.push_back(line / perPage + 1);
        EXPECT_EQ(progress.records, c.records);
        EXPECT_EQ(progress.pages, steps);
    }
}

TEST_F(BandEngineTest, BandTooHighForAnyPageStaysOnAFreshPage)
{
    auto made = report("Relatorio");
    addBand(*made, "Cabecalho", btHeader, 100);
    // At 1500 pixels the line is higher than the 1085 between the margins, so a new page would not
    // help. It must be placed under the heading anyway, because breaking again for the same line
    // would go on without end.
    addBand(*made, "Linha", btDetail, 1500);
    InMemoryRecordSource records = products(2);
    EXPECT_EQ(build(*made, records, {{100, "H"}, {1500, "D"}}), (std::vector<std::string>{"H19 D119", "H19 D119"}));
}

TEST_F(BandEngineTest, WithoutRecordsOnlyPrintEmptyOrASummaryMakesAPage)
{
    struct Case {
        const char* name;
        bool printEmpty;
        bool summary;
        std::vector<std::string> pages;
    };
    // The heading text is bound to a field, so the cases that make a page also show what such a
    // text prints when there is no current record.
    const Case cases[] = {
        {"PrintEmpty: one page with the page heading, no group heading", true, false, {"P19"}},
        {"without PrintEmpty: no page at all", false, false, {}},
        {"a summary prints even without PrintEmpty", false, true, {"P19 S69"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto made = report("Relatorio");
        made->PrintEmpty = c.printEmpty;
        TRLBand& heading = addBand(*made, "CabecalhoPagina", btHeader, 50);
        addText(heading, "Nome", "DsConsulta", "nome");
        TRLGroup& group = made->AddGroup("Grupo");
        group.DataFields = "nome";
        addBand(group, "CabecalhoGrupo", btHeader, 30);
        addBand(group, "Linha", btDetail, 20);
        if (c.summary)
            addBand(*made, "Resumo", btSummary, 40);
        progress = {};
        InMemoryRecordSource records = products(0);
        EXPECT_EQ(build(*made, records, {{50, "P"}, {30, "G"}, {20, "D"}, {40, "S"}}), c.pages);
        // Without a page there is none to take texts from, so the check applies just to the cases
        // that expect one.
        if (!c.pages.empty()) {
            EXPECT_EQ(textsOf(*made->Pages()->GetPage(0)), std::vector<std::string>{""})
                << "a text past the end is empty";
        }
        EXPECT_EQ(made->Pages()->LastPageNumber(), static_cast<int>(c.pages.size()));
        // Having no records is not a failure: the report counts as built even when it has no
        // pages.
        EXPECT_EQ(made->State(), rsReady);
        EXPECT_EQ(progress.records, 0);
        EXPECT_TRUE(progress.pages.empty());
    }
}

TEST_F(BandEngineTest, ASourceFailingPartWayFailsTheBuildAndKeepsOnlyFinishedPages)
{
    struct Case {
        const char* name;
        int failAt;
        int finishedPages;
    };
    // A page holds 65 lines. Failing at record 3 leaves the first page unfinished, so it is
    // dropped; failing at record 66 comes after page 1 is full, so that page stays.
    const Case cases[] = {
        {"on the first page: no page is kept", 3, 0},
        {"on the second page: the full first page is kept", 66, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto made = report("Relatorio");
        addBand(*made, "Cabecalho", btHeader, 110);
        addBand(*made, "Linha", btDetail, 15);
        // A successful build comes first so that there are old pages to lose: 200 lines at 65 to a
        // page make 4 pages. Its band strings are not needed, hence the empty map.
        InMemoryRecordSource earlier = products(200);
        build(*made, earlier, {});
        ASSERT_EQ(made->Pages()->PageCount(), 4);

        InMemoryRecordSource records = products(200);
        records.failAt = c.failAt;
        records.failure = "conexão perdida";
        // BuildPages is called directly from here, since the helper build expects success.
        InMemoryDataSources sources;
        sources.add(QStringLiteral("DsConsulta"), records);
        // The earlier build reported to the same object, so its steps have to go before the
        // failing build is counted.
        progress = {};
        try {
            made->BuildPages(sources, progress);
            ADD_FAILURE() << "the build should fail";
        } catch (const ReportBuildError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Relatorio: Erro durante a preparação do relatório\nconexão perdida");
        }
        EXPECT_EQ(made->State(), rsNotBuilt);
        // Progress must be finished once even when the build throws, so that whatever displays it
        // can close.
        EXPECT_EQ(progress.finishes, 1);
        // The record that fails adds no step: failing at 3 leaves the steps of records 1 and 2.
        EXPECT_EQ(static_cast<int>(progress.pages.size()), c.failAt - 1) << "a step per record moved past";
        EXPECT_EQ(made->Pages()->PageCount(), c.finishedPages) << "the earlier build's pages are gone";
        EXPECT_EQ(made->Pages()->Properties().count(), 0) << "a failed build sets no properties";
    }
}

TEST_F(BandEngineTest, ASecondBuildReadsTheRecordsFromTheFirstAgain)
{
    auto made = report("Relatorio");
    addBand(*made, "Linha", btDetail, 500);
    // The same source object serves both builds and is at its end after the first. The second gets
    // its lines only because the build goes back to the first record, which firstCalls counts.
    InMemoryRecordSource records = products(3);
    const std::map<int, std::string> names = {{500, "D"}};
    const auto first = build(*made, records, names);
    EXPECT_EQ(build(*made, records, names), first);
    // Two lines of 500 end at 1019 and a third would end at 1519, so it opens page 2.
    EXPECT_EQ(first, (std::vector<std::string>{"D19 D519", "D19"}));
    EXPECT_EQ(records.firstCalls, 2);
}

TEST_F(BandEngineTest, DataTextsShowTheirSourcesCurrentRecord)
{
    struct Case {
        const char* name;
        bool companyOpen;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"a second source stays on its first record", true, {"Produto 001", "Loja", "Produto 002", "Loja"}},
        {"a closed source shows nothing", false, {"Produto 001", "", "Produto 002", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto made = report("Relatorio");
        TRLBand& line = addBand(*made, "Linha", btDetail, 20);
        addText(line, "Nome", "DsConsulta", "nome");
        addText(line, "Empresa", "dsempresa", "RAZAO"); // names of both kinds match without regard to case
        InMemoryRecordSource records = products(2);
        // The second record is there to be missed: the build moves only the report's own source,
        // so "Outra" must not appear on any line.
        InMemoryRecordSource company = InMemoryRecordSource::column(QStringLiteral("razao"), {"Loja", "Outra"});
        company.opened = c.companyOpen;
        InMemoryDataSources sources;
        sources.add(QStringLiteral("DsConsulta"), records);
        sources.add(QStringLiteral("DsEmpresa"), company);
        // ASSERT, because the next line takes page 0, which a failed build might not have.
        ASSERT_TRUE(made->BuildPages(sources, progress));
        EXPECT_EQ(textsOf(*made->Pages()->GetPage(0)), c.texts);
    }
}

TEST_F(BandEngineTest, NumbersTooWideForTheirBoxAreMarkedTextsAreNot)
{
    struct Case {
        const char* name;
        bool numeric;
        std::string value;
        bool marked;
    };
    const Case cases[] = {
        {"a number too wide", true, "1.234.567,89", true},
        {"a text too wide", false, "1.234.567,89", false},
        {"a number that fits", true, "1,50", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto made = report("Relatorio");
        TRLBand& line = addBand(*made, "Linha", btDetail, 20);
        TRLDBText& price = addText(line, "Preco", "DsConsulta", "preco");
        // A box of 40 pixels is too narrow for the twelve characters of "1.234.567,89" but holds
        // "1,50". With AutoSize off the box is meant to keep this width.
        price.Width = 40;
        price.AutoSize = false;
        // The second value of the column says whether it is numeric. The same characters are used
        // as a number and as a text, so the column's kind alone decides whether marks replace
        // them.
        InMemoryRecordSource records({{"preco", c.numeric}}, {{c.value}});
        build(*made, records, {});
        const std::vector<std::string> texts = textsOf(*made->Pages()->GetPage(0));
        ASSERT_EQ(texts.size(), 1u);
        // How many marks fit depends on the font, so the expected string is made as long as the
        // result and just its characters are compared.
        if (c.marked)
            EXPECT_EQ(texts[0], std::string(texts[0].size(), '#')) << "only marks, never a cut number";
        else
            EXPECT_EQ(texts[0], c.value);
    }
}

TEST_F(BandEngineTest, MissingSourcesAndFieldsAreBuildErrorsNamingTheControl)
{
    struct Case {
        const char* name;
        // Spoils one setting of a report that is otherwise valid, so the error can come from that
        // setting alone.
        std::function<void(TRLReport&, TRLGroup&, TRLDBText&)> change;
        const char* cause;
    };
    // A name is quoted as it was set. For a list of key fields only the missing one is named:
    // "grupo;setor" reports "setor", because "grupo" exists.
    const Case cases[] = {
        {"the report's data source", [](TRLReport& r, TRLGroup&, TRLDBText&) { r.DataSource = "DsOutra"; },
         "Não encontrado: Relatorio.DataSource \"DsOutra\""},
        {"a text's data source", [](TRLReport&, TRLGroup&, TRLDBText& t) { t.DataSource = "DsOutra"; },
         "Não encontrado: Texto.DataSource \"DsOutra\""},
        {"a text's field", [](TRLReport&, TRLGroup&, TRLDBText& t) { t.DataField = "preco"; },
         "Não encontrado: Texto.DataField \"preco\""},
        {"a group's key field", [](TRLReport&, TRLGroup& g, TRLDBText&) { g.DataFields = "grupo;setor"; },
         "Não encontrado: Grupo.DataField \"setor\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto made = report("Relatorio");
        TRLGroup& group = made->AddGroup("Grupo");
        group.DataFields = "grupo";
        TRLDBText& text = addText(addBand(group, "Linha", btDetail, 20), "Texto", "DsConsulta", "grupo");
        // The change is made outside the try block: setting an unknown name does not throw, the
        // build does when it looks the name up.
        c.change(*made, group, text);
        InMemoryRecordSource records = groups({{"A", 2}});
        InMemoryDataSources sources;
        sources.add(QStringLiteral("DsConsulta"), records);
        try {
            made->BuildPages(sources, progress);
            ADD_FAILURE() << "the build should fail";
        } catch (const ReportBuildError& error) {
            // The message is the report's name and the general text, then on a second line the
            // cause with the control and the property.
            EXPECT_EQ(std::string(error.what()), std::string("Relatorio: Erro durante a preparação do relatório\n")
                                                     + c.cause);
        }
        EXPECT_EQ(made->State(), rsNotBuilt);
    }
}

TEST_F(BandEngineTest, MissingPaperTableIsABuildError)
{
    InMemoryRecordSource records = products(1);
    InMemoryDataSources sources;
    sources.add(QStringLiteral("DsConsulta"), records);
    // The paper table is shared by the whole process, so it has to be set up again below or later
    // tests would fail to build.
    ReleasePaperInfo();
    auto noPaper = report("Relatorio");
    // EXPECT_THROW lets the test go on after a failure, so the table is restored in that case as
    // well.
    EXPECT_THROW(noPaper->BuildPages(sources, progress), Exception);
    InitializePaperInfo();
}

} // namespace
} // namespace relata
