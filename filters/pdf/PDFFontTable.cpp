/*
 * Keeps fonts in a plain list searched from the front, where position plus one is the resource
 * number. Numbers stay valid because entries are only appended until the table is cleared.
 */
#include "filters/pdf/PDFFontTable.h"

#include "core/TextUtils.h"

#include <algorithm>
#include <array>

namespace relata {
namespace {

constexpr std::array<std::string_view, 14> kStandardFonts = {
    "Courier",     "Courier-Bold",     "Courier-Oblique",     "Courier-BoldOblique",
    "Helvetica",   "Helvetica-Bold",   "Helvetica-Oblique",   "Helvetica-BoldOblique",
    "Symbol",      "Times-Roman",      "Times-Bold",          "Times-Italic",
    "Times-BoldItalic", "ZapfDingbats",
};

} // namespace

int PDFFontTable::Find(std::string_view name, std::uint8_t style) const
{
    // Index 0 is returned as 1, which leaves 0 free to mean absent.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].Style == style && SameText(entries_[i].Name, name))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

int PDFFontTable::Add(std::string name, std::uint8_t style, int objectNumber)
{
    // Duplicates are not checked here; Find would keep returning the earlier entry.
    entries_.push_back({std::move(name), style, objectNumber});
    return static_cast<int>(entries_.size());
}

std::string PdfBaseFontName(std::string_view fontName)
{
    std::string name(fontName);
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name;
}

bool IsStandardPdfFont(std::string_view baseName)
{
    // Whole names are compared, so "courier" matches but "CourierNew" does not.
    return std::any_of(kStandardFonts.begin(), kStandardFonts.end(),
                       [&](std::string_view standard) { return SameText(standard, baseName); });
}

} // namespace relata
