#pragma once
// Pages like the price list's, built without a database for the writer
// benchmarks: a heading with a logo, group bands with column captions and
// product lines of six texts with a fill and rules, 65 products a page
// (100,000 products make 1,539 pages).

#include "pagemodel/GraphicObjects.h"
#include "pagemodel/GraphicSurface.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Graphic.h"

#include <algorithm>
#include <memory>
#include <string>

namespace relata::bench {

inline constexpr int kProductsPerPage = 65;
inline constexpr int kProductsPerGroup = 40;

inline void setFont(TRLGraphicSurface& page, int size, std::uint8_t style)
{
    CanvasFont font;
    font.name = "Arial";
    font.style = style;
    font.setSize(size);
    page.SetFont(font);
}

inline std::string logo()
{
    Bitmap bitmap(48, 24);
    bitmap.canvas().brush = CanvasBrush{0x8B4513, BrushStyle::Solid};
    bitmap.canvas().FillRect({0, 0, 24, 24});
    return EncodeGraphic(bitmap.ToGraphic().get());
}

// One page of the list, products first to first + count - 1.
inline std::shared_ptr<TRLGraphicSurface> priceListPage(int pageNumber, int first, int count, const std::string& picture)
{
    auto page = std::make_shared<TRLGraphicSurface>();
    page->SetWidth(794);
    page->SetHeight(1123);
    page->SetClipRect({0, 0, 794, 1123});
    // Heading: a white box with its outline, logo, company, title, date, page.
    page->SetBrush(CanvasBrush{clWhite, BrushStyle::Solid});
    page->Polygon({{38, 30}, {755, 30}, {755, 90}, {38, 90}});
    page->Draw(44, 36, picture, 48, 24, false);
    // Texts have no background of their own; backgrounds are fill rectangles.
    const CanvasBrush noBackground{clWhite, BrushStyle::Clear};
    page->SetBrush(noBackground);
    setFont(*page, 14, fsBold);
    page->TextRectEx({100, 36, 500, 58}, 100, 36, "Loja Exemplo Com\xE9rcio Ltda", 1, 1, 4);
    page->TextRectEx({38, 60, 756, 82}, 38, 60, "Lista de Pre\xE7os", 3, 1, 4);
    setFont(*page, 8, 0);
    page->TextRectEx({600, 36, 750, 48}, 600, 36, "15/12/2026", 2, 1, 4);
    page->TextRectEx({600, 50, 750, 62}, 600, 50, "P\xE1gina " + std::to_string(pageNumber), 2, 1, 4);

    int y = 96;
    for (int product = first; product < first + count; ++product) {
        if (product == first || product % kProductsPerGroup == 0) {
            // Group heading on a grey band, with the column captions.
            page->SetBrush(CanvasBrush{0xEAEAEA, BrushStyle::Solid});
            page->Polygon({{38, y}, {755, y}, {755, y + 14}, {38, y + 14}});
            page->SetBrush(noBackground);
            setFont(*page, 8, fsBold);
            page->TextRectEx({40, y, 500, y + 14}, 40, y, "GRUPO " + std::to_string(product / kProductsPerGroup), 1,
                             3, 4);
            y += 15;
            const char* captions[] = {"C\xF3" "digo", "Descri\xE7\xE3o", "C\xF3" "d. barras", "Un.", "Refer\xEAncia",
                                      "Pre\xE7o"};
            const int columns[] = {38, 92, 402, 522, 562, 662, 756};
            for (int c = 0; c < 6; ++c)
                page->TextRectEx({columns[c], y, columns[c + 1] - 2, y + 12}, columns[c], y, captions[c],
                                 c == 5 ? 2 : 1, 1, 4);
            y += 13;
        }
        setFont(*page, 7, 0);
        const std::string code = std::to_string(100000 + product);
        page->SetBrush(CanvasBrush{clWhite, BrushStyle::Solid});
        page->FillRect({38, y, 756, y + 11});
        page->SetBrush(noBackground);
        page->TextRectEx({38, y, 90, y + 11}, 38, y, code, 1, 1, 4);
        page->TextRectEx({92, y, 400, y + 11}, 92, y, "Produto de exemplo n\xBA " + code + " (caixa c/ 12)", 1, 1, 4);
        page->TextRectEx({402, y, 520, y + 11}, 402, y, "789" + std::to_string(1000000000 + product), 1, 1, 4);
        page->TextRectEx({522, y, 560, y + 11}, 522, y, "UN", 3, 1, 4);
        page->TextRectEx({562, y, 660, y + 11}, 562, y, "REF-" + code, 1, 1, 4);
        page->TextRectEx({662, y, 756, y + 11}, 662, y, std::to_string(product % 9000) + ",90", 2, 1, 4);
        auto& rule = TRLLineObject::Create(*page);
        rule.FromPoint = {38, y + 11};
        rule.ToPoint = {756, y + 11};
        rule.Pen.Style = 3;
        rule.Pen.Color = {160, 160, 160};
        auto& separator = TRLLineObject::Create(*page);
        separator.FromPoint = {520, y};
        separator.ToPoint = {520, y + 11};
        y += 12;
    }
    page->ResetClipRect();
    return page;
}

} // namespace relata::bench
