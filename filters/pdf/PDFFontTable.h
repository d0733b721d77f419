#pragma once
// The fonts a PDF document uses, in order of first use: entry k (from 1) is
// the font resource "/F" k. A font is its face name (spaces kept, compared
// without regard to letter case) and its exact style bits.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace relata {

class PDFFontTable {
public:
    struct Entry {
        std::string Name;
        std::uint8_t Style = 0;
        int ObjectNumber = 0;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // The resource number k of (name, style), or 0 when it is not there yet.
    int Find(std::string_view name, std::uint8_t style) const;
    // Appends the font with its reserved object number; returns its k.
    int Add(std::string name, std::uint8_t style, int objectNumber);
    void Clear() { entries_.clear(); }

    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

// The name a font is written under: its face name with every space removed.
std::string PdfBaseFontName(std::string_view fontName);

// True for the 14 fonts every PDF reader has ("Courier", "Helvetica-Bold",
// "Times-Roman", "ZapfDingbats" ...), without regard to letter case.
bool IsStandardPdfFont(std::string_view baseName);

} // namespace relata
