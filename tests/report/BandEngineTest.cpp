// The band engine beyond the price list's own template: titles, column
// footers, page footers and summaries of a report and of a group, the room
// footers keep free, and data texts and page macros in any band.

#include "app/PriceListDataSources.h"
#include "report/TRLBand.h"
#include "report/TRLDBText.h"
#include "report/TRLGroup.h"
#include "report/TRLReport.h"
#include "report/TRLSystemInfo.h"
#include "pagemodel/GraphicStorage.h"
#include "tests/support/PriceListTestSupport.h"

#include <map>

namespace relata {
namespace {

using namespace testing;

// The page's bands as name + top, found by the set-clip / reset-clip pair of
// their background step and named by their height.
std::string bandsOf(const TRLGraphicSurface& page, const std::map<int, std::string>& namesByHeight)
{
    std::string result;
    for (int i = 0; i + 1 < page.ObjectCount(); ++i) {
        const TRLGraphicObject& object = page.Objects(i);
        const TRLGraphicObject& next = page.Objects(i + 1);
        if (object.Kind() == ObjectKind::SetClipRect && next.Kind() == ObjectKind::ResetClipRect
            && next.BoundsRect == object.BoundsRect) {
            const auto name = namesByHeight.find(object.BoundsRect.height());
            result += (result.empty() ? "" : " ") + (name == namesByHeight.end() ? "?" : name->second)
                      + std::to_string(object.BoundsRect.top);
            i += 2; // past the reset-clip and the set-clip of the band's contents
        }
    }
    return result;
}

TRLBand& addBand(TRLBandContainer& container, const char* name, TRLBandType type, int height)
{
    TRLBand& band = container.AddBand(name, type);
    band.Height = height;
    return band;
}

class BandEngineTest : public PriceListFixture {
protected:
    std::unique_ptr<TRLReport> report(const char* name)
    {
        auto made = std::make_unique<TRLReport>(name);
        made->Margins = {5, 5, 5, 5};
        made->DataSource = "DsConsulta";
        return made;
    }

    // Builds and returns every page's bands.
    std::vector<std::string> build(TRLReport& built, const DatabaseAlias& alias,
                                   const std::map<int, std::string>& namesByHeight)
    {
        PriceListData data(brazil);
        data.open(alias);
        PriceListDataSources sources(data);
        RecordingProgress progress;
        EXPECT_TRUE(built.BuildPages(sources, progress));
        std::vector<std::string> pages;
        for (int i = 0; i < built.Pages()->PageCount(); ++i)
            pages.push_back(bandsOf(*built.Pages()->GetPage(i), namesByHeight));
        return pages;
    }
};

TEST_F(BandEngineTest, ReportTitleFootersAndSummary)
{
    auto made = report("Relatorio");
    addBand(*made, "Cabecalho", btHeader, 100);
    addBand(*made, "Titulo", btTitle, 50);
    TRLBand& detail = addBand(*made, "Linha", btDetail, 90);
    TRLDBText& name = detail.Add<TRLDBText>("Nome");
    name.DataSource = "DsConsulta";
    name.DataField = "NOME"; // fields match without regard to case
    name.Width = 200;
    addBand(*made, "RodapeColunas", btColumnFooter, 20);
    TRLBand& footer = addBand(*made, "Rodape", btFooter, 30);
    TRLSystemInfo& last = footer.Add<TRLSystemInfo>("Ultima");
    last.Info = itLastPageNumber;
    addBand(*made, "Resumo", btSummary, 40);

    const auto pages = build(*made, shop({kProductTable, kGroupTable, kParameterTable, insertProducts(12, 1)}),
                             {{100, "H"}, {50, "T"}, {90, "D"}, {20, "C"}, {30, "F"}, {40, "S"}});
    // Lines fit above the footers' 50 pixels: 169 + 9 x 90 = 979 <= 1054.
    EXPECT_EQ(pages, (std::vector<std::string>{
                         "H19 T119 D169 D259 D349 D439 D529 D619 D709 D799 D889 C979 F1074",
                         "H19 D119 D209 D299 S389 C429 F1074",
                     }));

    const auto page = made->Pages()->GetPage(1);
    std::vector<std::string> texts;
    for (int i = 0; i < page->ObjectCount(); ++i) {
        if (const auto* text = dynamic_cast<const TRLTextObject*>(&page->Objects(i)))
            texts.push_back(text->DisplayText());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Produto 010", "Produto 011", "Produto 012", "2"}));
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

    const auto pages = build(*made,
                             shop({kProductTable, kGroupTable, kParameterTable, "insert into acadgprd values (1, 'A')",
                                   "insert into acadgprd values (2, 'B')", insertProducts(6, 1),
                                   insertProducts(1, 2, 7)}),
                             {{50, "P"}, {60, "H"}, {40, "T"}, {200, "D"}, {10, "C"}, {25, "F"}});
    // The group's column footer keeps 10 pixels free: a fifth line (969 + 200)
    // does not fit above 1094. The continuation repeats the header, not the title.
    EXPECT_EQ(pages, (std::vector<std::string>{
                         "P19 H69 T129 D169 D369 D569 D769 C969",
                         "P19 H69 D129 D329 C529 F539 H564 T624 D664 C864 F874",
                     }));
}

TEST_F(BandEngineTest, BandTooHighForAnyPageStaysOnAFreshPage)
{
    auto made = report("Relatorio");
    addBand(*made, "Cabecalho", btHeader, 100);
    addBand(*made, "Linha", btDetail, 1500);
    const auto pages = build(*made, shop({kProductTable, kGroupTable, kParameterTable, insertProducts(2, 1)}),
                             {{100, "H"}, {1500, "D"}});
    EXPECT_EQ(pages, (std::vector<std::string>{"H19 D119", "H19 D119"}));
}

TEST_F(BandEngineTest, MissingDataSourceAndPaperTableAreBuildErrors)
{
    const DatabaseAlias alias = shop({kProductTable, kGroupTable, kParameterTable, insertProducts(1, 1)});
    PriceListData data(brazil);
    data.open(alias);
    PriceListDataSources sources(data);
    RecordingProgress progress;

    auto noSource = report("Relatorio");
    noSource->DataSource = "DsOutra";
    try {
        noSource->BuildPages(sources, progress);
        ADD_FAILURE() << "an unknown data source must fail the build";
    } catch (const Exception& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Relatorio: Erro durante a preparação do relatório\nNão encontrado: Relatorio.DataSource \"DsOutra\"");
    }

    ReleasePaperInfo();
    auto noPaper = report("Relatorio");
    EXPECT_THROW(noPaper->BuildPages(sources, progress), Exception);
    InitializePaperInfo();
}

} // namespace
} // namespace relata
