/*
 * Lays out the price list in code and builds its pages. CreateRLReport5 sets up the page, then
 * adds a heading band and a group that holds its own heading and the product line; small helpers
 * place each control at fixed coordinates and set its font and data field. Data sources and fields
 * are given as text and looked up during the build, so the compiler does not catch a misspelt one.
 * BuildPriceList makes a fresh report for each run and returns its pages.
 */
#include "app/PriceListReport.h"

#include "app/PriceListDataSources.h"
#include "report/Band.h"
#include "report/DBText.h"
#include "report/Draw.h"
#include "report/Group.h"
#include "report/Label.h"
#include "report/Report.h"
#include "report/SystemInfo.h"

#include <cmath>
#include <cstdlib>

namespace relata {
namespace {

constexpr std::uint8_t kAnsiCharset = 0;
constexpr std::uint8_t kDefaultCharset = 1;
// All three bytes are equal (234 * 65536 + 234 * 256 + 234), so the order of the colour channels
// makes no difference.
constexpr Color kLightGrey = 15395562; // red, green and blue 234

// A font as the template stores it: a character height in pixels at 96 per
// inch, the point size following from it.
CanvasFont templateFont(const char* name, int height, std::uint8_t style, std::uint8_t charset)
{
    CanvasFont font;
    font.name = name;
    font.charset = charset;
    font.color = clBlack;
    font.height = height;
    // Heights are passed as negative numbers, so the sign is dropped before converting pixels to
    // points: -16 gives 12, -11 gives 8.25 and rounds to 8, and -13 gives 9.75 and rounds to 10.
    font.size = static_cast<int>(std::lround(std::abs(height) * 72.0 / 96.0));
    font.style = style;
    font.pixelsPerInch = 96;
    return font;
}

CanvasFont verdana(int height, std::uint8_t style = 0)
{
    return templateFont("Verdana", height, style, kAnsiCharset);
}

// Left, Top, Width, Height as the template gives them.
struct Box {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The band makes the control and hands back a reference, so callers go on setting properties on
// the band's own object, not on a copy.
template <class Control>
Control& place(TRLBand& band, const char* name, Box box)
{
    Control& control = band.Add<Control>(name);
    control.Left = box.left;
    control.Top = box.top;
    control.Width = box.width;
    control.Height = box.height;
    return control;
}

TRLLabel& label(TRLBand& band, const char* name, Box box, const char* caption, const CanvasFont& font)
{
    TRLLabel& control = place<TRLLabel>(band, name, box);
    control.Caption = caption;
    control.Font = font;
    return control;
}

TRLDBText& dbText(TRLBand& band, const char* name, Box box, const char* dataSource, const char* field,
                  const CanvasFont& font)
{
    TRLDBText& control = place<TRLDBText>(band, name, box);
    control.DataSource = dataSource;
    control.DataField = field;
    control.Font = font;
    return control;
}

TRLDraw& rectangle(TRLBand& band, const char* name, Box box, Color brushColor)
{
    TRLDraw& control = place<TRLDraw>(band, name, box);
    control.DrawKind = dkRectangle;
    control.Pen = {clBlack, PenMode::Copy, PenStyle::Solid, 1};
    control.Brush = {brushColor, BrushStyle::Solid};
    return control;
}

// Takes a report or a group as parent. A band inside a group is placed from the group's corner:
// the first one there starts at 0, not at the group's top of 82.
TRLBand& band(TRLBandContainer& parent, const char* name, TRLBandType type, Box box)
{
    TRLBand& added = parent.AddBand(name, type);
    added.Left = box.left;
    added.Top = box.top;
    added.Width = box.width;
    added.Height = box.height;
    return added;
}

void addPageHeading(TRLReport& report)
{
    TRLBand& heading = band(report, "RLBand13", btColumnHeader, {19, 19, 756, 63});
    rectangle(heading, "RLDraw6", {10, 3, 738, 56}, clWhite);
    TRLLabel& title = label(heading, "RLLabel47", {13, 35, 732, 22}, "Lista de Pre\xE7os", verdana(-16, fsBold));
    // Centring needs the full 732 width of the box, so AutoSize is turned off to keep it from
    // shrinking to the text. The company name below is treated the same way; its box runs from 8
    // to 35, where this title starts.
    title.Alignment = taCenter;
    title.AutoSize = false;
    TRLDBText& company =
        dbText(heading, "RLDBText33", {13, 8, 732, 27}, "DSParametros", "RAZAO_SOCIAL", verdana(-21, fsBold));
    company.Alignment = taCenter;
    company.AutoSize = false;
    label(heading, "RLLabel20", {574, 7, 77, 13}, "Data/Hora:", verdana(-11, fsBold));
    // Starts 5 to the right of its caption, which ends at 574 + 77 = 651. The page number keeps
    // the same gap, as its caption ends at 610 + 41 = 651.
    TRLSystemInfo& date = place<TRLSystemInfo>(heading, "RLSystemInfo9", {656, 7, 41, 13});
    date.Info = itDate;
    date.Font = verdana(-11);
    TRLSystemInfo& pageNumber = place<TRLSystemInfo>(heading, "RLSystemInfo10", {656, 25, 76, 12});
    pageNumber.Info = itPageNumber;
    pageNumber.Font = verdana(-9, fsBold);
    label(heading, "RLLabel35", {610, 25, 41, 12}, "Pagina:", verdana(-9, fsBold));
}

void addGroupHeading(TRLGroup& group)
{
    TRLBand& heading = band(group, "RLBand14", btColumnHeader, {0, 0, 756, 47});
    // The grey bar spans 25 to 45, and the column captions at 29 with height 12 lie inside it. The
    // group's name at 6 stays above the bar.
    rectangle(heading, "RLDraw13", {10, 25, 742, 20}, kLightGrey);
    const CanvasFont caption = verdana(-9, fsBold);
    label(heading, "RLLabel48", {70, 29, 50, 12}, "Descri\xE7\xE3o", caption);
    label(heading, "RLLabel49", {14, 29, 36, 12}, "Codigo", caption);
    label(heading, "RLLabel50", {683, 29, 65, 12}, "Pre\xE7o Venda", caption);
    label(heading, "RLLabel54", {12, 6, 52, 16}, "Grupo:", verdana(-13, fsBold));
    dbText(heading, "RLDBText38", {68, 6, 46, 16}, "DsConsulta", "grupo", verdana(-13, fsBold));
    label(heading, "RLLabel51", {561, 29, 28, 12}, "Unid.", caption);
    label(heading, "RLLabel1", {617, 29, 57, 12}, "Refer\xEA" "ncia", caption);
    // A hex escape takes in every hex digit that follows, and "d" is one. Splitting the literal
    // ends the escape at F3; joined, it would read as F3D, which does not fit in a char.
    label(heading, "RLLabel2", {458, 29, 59, 12}, "C\xF3" "d. Barras", caption);
}

void addProductLine(TRLGroup& group)
{
    // Top 47 is the height of the group heading, so the line starts right below it. Height 15 just
    // holds the lowest field, at top 1 with height 14.
    TRLBand& line = band(group, "RLBand15", btDetail, {0, 47, 756, 15});
    const CanvasFont arial = templateFont("Arial", -11, 0, kDefaultCharset);
    struct Column {
        const char* name;
        Box box;
        const char* field;
        TextAlignment alignment;
        bool transparent;
    };
    // The boxes must not overlap, and they line up with the captions in addGroupHeading, so move
    // both together. For example, nome ends at 70 + 383 = 453 and cod_forn starts at 457, then
    // ends at 557 before unidade at 562.
    const Column columns[] = {
        {"RLDBText40", {16, 0, 52, 14}, "codigo", taLeftJustify, true},
        {"RLDBText41", {684, 0, 65, 14}, "preco_vend", taRightJustify, false},
        {"RLDBText43", {70, 0, 383, 14}, "nome", taLeftJustify, true},
        {"RLDBText42", {562, 0, 39, 14}, "unidade", taLeftJustify, false},
        {"RLDBText1", {616, 1, 60, 14}, "referencia", taLeftJustify, false},
        {"RLDBText2", {457, 0, 100, 14}, "cod_forn", taLeftJustify, false},
    };
    for (const Column& column : columns) {
        TRLDBText& text = dbText(line, column.name, column.box, "DsConsulta", column.field, arial);
        text.Alignment = column.alignment;
        // Widths stay fixed, so a long product name keeps to its column and prices align at the
        // right edge, 684 + 65 = 749.
        text.AutoSize = false;
        text.Transparent = column.transparent;
    }
}

} // namespace

std::unique_ptr<TRLReport> CreateRLReport5()
{
    auto report = std::make_unique<TRLReport>("RLReport5");
    report->PageSetup = {fpA4, poPortrait};
    report->Margins = {5.0, 5.0, 5.0, 5.0};
    report->DataSource = "DsConsulta";
    report->Font = templateFont("Arial", -13, 0, kDefaultCharset);
    report->FirstPageNumber = 1;
    report->PrintEmpty = true;

    addPageHeading(*report);
    TRLGroup& group = report->AddGroup("RLGroup3");
    group.Left = 19;
    // The page heading starts at 19 and is 63 high, so the group begins directly below it at 82,
    // with the same left edge and width.
    group.Top = 82;
    group.Width = 756;
    group.Height = 75;
    group.DataFields = "grupo";
    addGroupHeading(group);
    addProductLine(group);
    return report;
}

std::shared_ptr<TRLGraphicStorage> BuildPriceList(PriceListData& data, BuildProgress& progress,
                                                  std::optional<QDate> buildDate, const PageStorageHook& beforeBuild)
{
    // The report and its data sources live only for this call; the pages outlast them because the
    // returned pointer shares their ownership.
    const std::unique_ptr<TRLReport> report = CreateRLReport5();
    report->BuildDate = buildDate;
    PriceListDataSources dataSources(data);
    // The hook gets the page storage while it is still without pages, so whatever it sets up
    // applies from the first page on. An empty hook is skipped.
    if (beforeBuild)
        beforeBuild(report->Pages());
    // False means cancelled, and the caller gets null; build errors are thrown and pass through.
    if (!report->BuildPages(dataSources, progress))
        return nullptr;
    return report->Pages();
}

} // namespace relata
