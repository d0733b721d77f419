/*
 * Measures an outline font and packs its tables into a font file, both from the same face chosen
 * by outlineFontFor(). For metrics, fillMetrics() reads descriptor values straight from the font's
 * tables, scales them from the font's units to 1/1000 em, and fills in heights and the average
 * width by measurement where the tables give none. fillWidths() maps each Windows-1252 code to a
 * glyph and records its advance. For the font file, sfntOf() copies a fixed list of tables behind
 * a newly built directory. A font without outlines, or with tables too short to read, ends in
 * FontMetricsError.
 */
#include "platform/FontMetrics.h"

#include "platform/CanvasTypes.h"
#include "core/Cp1252.h"

#include <QByteArray>
#include <QFont>
#include <QRawFont>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

namespace relata {
namespace {

// Fonts are opened at this pixel size, so that one pixel of a measured glyph is 1/1000 em and
// needs no further scaling.
constexpr int kEm = 1000;
constexpr int kFirstCode = 32; // codes below are control characters, never glyphs
constexpr int kLastCode = 255;
constexpr char kInvalidFont[] = "Invalid font for GetOutlineTextMetrics";
constexpr char kReadFailed[] = "GetOutlineTextMetrics failed";

// Font tables are big-endian; a read past a table's end is a damaged font.
class TableReader {
public:
    // The name is held by reference for the error message, so the caller's string must outlive the
    // reader.
    TableReader(QByteArray table, const std::string& fontName) : table_(std::move(table)), fontName_(fontName) {}

    // A font that lacks a table yields an empty array; callers ask this before reading a table
    // they can do without.
    bool present() const { return !table_.isEmpty(); }
    qsizetype size() const { return table_.size(); }

    std::uint16_t u16(qsizetype offset) const
    {
        require(offset, 2);
        return qFromBigEndian<quint16>(table_.constData() + offset);
    }
    std::int16_t i16(qsizetype offset) const { return static_cast<std::int16_t>(u16(offset)); }
    std::int32_t i32(qsizetype offset) const
    {
        require(offset, 4);
        return qFromBigEndian<qint32>(table_.constData() + offset);
    }

private:
    void require(qsizetype offset, qsizetype length) const
    {
        if (offset < 0 || offset + length > table_.size())
            throw FontMetricsError(kReadFailed, fontName_);
    }

    QByteArray table_;
    const std::string& fontName_;
};

std::int32_t roundToEven(double value)
{
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<std::int32_t>(std::nearbyint(value));
}

std::string styleNames(std::uint8_t style)
{
    std::string names;
    if (style & fsBold)
        names += "Bold";
    if (style & fsItalic)
        names += "Italic";
    if (style & fsUnderline)
        names += "Underline";
    if (style & fsStrikeOut)
        names += "StrikeOut";
    return names;
}

// The character a Windows-1252 code draws in this font. Symbol fonts keep
// their glyphs in the private-use block at U+F000 + code.
std::optional<QChar> characterFor(const QRawFont& font, int code)
{
    const QChar unicode(static_cast<char16_t>(cp1252ToUnicode(static_cast<unsigned char>(code))));
    if (font.supportsCharacter(unicode))
        return unicode;
    // Code 65, for example, is looked up as U+F041 when the font has no plain "A".
    const QChar symbol(static_cast<char16_t>(0xF000 + code));
    if (font.supportsCharacter(symbol))
        return symbol;
    return std::nullopt;
}

QRawFont outlineFontFor(const std::string& fontName, std::uint8_t style)
{
    QFont font(fromCp1252(fontName));
    font.setPixelSize(kEm);
    font.setBold(style & fsBold);
    font.setItalic(style & fsItalic);
    font.setUnderline(style & fsUnderline);
    font.setStrikeOut(style & fsStrikeOut);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    QRawFont raw = QRawFont::fromFont(font);
    // Outlines live in "glyf" for TrueType and in "CFF " or "CFF2" for PostScript-style fonts; a
    // font with none of them, such as a bitmap font, is refused. Tags have four characters, hence
    // the blank in "CFF ".
    const bool outlines = !raw.fontTable("glyf").isEmpty() || !raw.fontTable("CFF ").isEmpty()
        || !raw.fontTable("CFF2").isEmpty();
    if (!raw.isValid() || raw.fontTable("head").isEmpty() || !outlines)
        throw FontMetricsError(kInvalidFont, fontName);
    return raw;
}

// Height above the baseline of the glyph of ch, for fonts whose OS/2 table
// does not give it.
std::int32_t measuredHeight(const QRawFont& font, char16_t ch)
{
    const QList<quint32> glyphs = font.glyphIndexesForString(QString(QChar(ch)));
    // Glyph 0 is the font's "missing character" box, whose height would say nothing about ch.
    if (glyphs.isEmpty() || glyphs.front() == 0)
        return 0;
    // The y axis points down, so the top of a glyph standing on the baseline is negative and is
    // negated to give a height.
    return roundToEven(-font.boundingRect(glyphs.front()).top());
}

void fillWidths(const QRawFont& font, TRLMetaFontMetrics& metrics)
{
    int first = -1;
    int last = -1;
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        if (characterFor(font, code)) {
            if (first < 0)
                first = code;
            last = code;
        }
    }
    // A font that draws none of the codes still gets a range of one code, 32 to 32, which keeps
    // the divisor of the average width in fillMetrics() above zero.
    if (first < 0)
        first = last = kFirstCode;
    QString text;
    // Codes the font lacks inside the range get the placeholder U+FFFF, so that the text keeps one
    // character per code and advances[code - first] belongs to code: with first at 32, code 65 is
    // entry 33.
    for (int code = first; code <= last; ++code)
        text += characterFor(font, code).value_or(QChar(0xFFFF));
    const QList<quint32> glyphs = font.glyphIndexesForString(text);
    const QList<QPointF> advances = font.advancesForGlyphIndexes(
        glyphs, QRawFont::SeparateAdvances | QRawFont::UseDesignMetrics);
    metrics.FirstChar = first;
    metrics.LastChar = last;
    for (int code = first; code <= last && code - first < advances.size(); ++code)
        metrics.Widths[static_cast<std::size_t>(code)] = roundToEven(advances[code - first].x());
}

void fillMetrics(const std::string& fontName, std::uint8_t fontStyle, TRLMetaFontMetrics& metrics)
{
    const QRawFont font = outlineFontFor(fontName, fontStyle);
    const TableReader head(font.fontTable("head"), fontName);
    const TableReader hhea(font.fontTable("hhea"), fontName);
    const TableReader os2(font.fontTable("OS/2"), fontName);
    const TableReader post(font.fontTable("post"), fontName);

    // The em size stands at byte 18 of "head". The range is the one the font format allows, and it
    // also keeps zero out of the division below.
    const int unitsPerEm = head.u16(18);
    if (unitsPerEm < 16 || unitsPerEm > 16384)
        throw FontMetricsError(kReadFailed, fontName);
    // With 2048 units per em, a height of 1434 units becomes 700.
    const auto scaled = [unitsPerEm](int units) { return roundToEven(units * static_cast<double>(kEm) / unitsPerEm); };

    TRLMetaFontDescriptor& descriptor = metrics.FontDescriptor;
    descriptor.FontName = fontName;
    descriptor.StyleNames = styleNames(fontStyle);
    descriptor.Flags = 32;
    // The table stores xMin, yMin, xMax, yMax at 36, 38, 40 and 42, while Rect takes left, top,
    // right, bottom; hence the order 36, 42, 40, 38.
    descriptor.FontBBox = Rect{scaled(head.i16(36)), scaled(head.i16(42)), scaled(head.i16(40)), scaled(head.i16(38))};
    descriptor.MissingWidth = 0;
    descriptor.StemV = 0;
    descriptor.StemH = 0;
    // The angle is a 16.16 fixed-point number of degrees: -819200 is -12.5 degrees and is stored
    // as -125 tenths.
    descriptor.ItalicAngle = post.present() ? roundToEven(post.i32(4) / 65536.0 * 10.0) : 0;
    if (os2.present()) {
        descriptor.Ascent = scaled(os2.u16(74));
        descriptor.Descent = scaled(os2.u16(76));
        descriptor.AvgWidth = scaled(os2.i16(2));
        // The x-height and cap height came with version 2 of the table. The size is tested as well
        // because the last of them ends at byte 90, and a shorter table should fall back to
        // measuring, not fail.
        const bool hasHeights = os2.u16(0) >= 2 && os2.size() >= 90;
        descriptor.XHeight = hasHeights ? scaled(os2.i16(86)) : 0;
        descriptor.CapHeight = hasHeights ? scaled(os2.i16(88)) : 0;
    } else {
        descriptor.Ascent = scaled(hhea.i16(4));
        // This table gives the descender as a negative number below the baseline, the descriptor
        // as a positive one.
        descriptor.Descent = scaled(-hhea.i16(6));
    }
    if (descriptor.CapHeight <= 0)
        descriptor.CapHeight = measuredHeight(font, u'H');
    if (descriptor.XHeight <= 0)
        descriptor.XHeight = measuredHeight(font, u'x');
    // An ascent of 905 and a descent of 212 leave 117 above the 1000 units of the em.
    descriptor.Leading = descriptor.Ascent + descriptor.Descent - kEm;
    descriptor.MaxWidth = scaled(hhea.u16(10));

    metrics.TrueType = true; // only outline fonts get this far
    metrics.BaseFont = fontName;
    // The widths must be filled before the average below, which sums them over FirstChar to
    // LastChar.
    fillWidths(font, metrics);
    if (descriptor.AvgWidth <= 0) {
        long long sum = 0;
        for (int code = metrics.FirstChar; code <= metrics.LastChar; ++code)
            sum += metrics.Widths[static_cast<std::size_t>(code)];
        descriptor.AvgWidth = static_cast<std::int32_t>(sum / (metrics.LastChar - metrics.FirstChar + 1));
    }
}

// The tables a document's font needs: outlines, metrics, the character map,
// hinting and names; layout tables stay behind, as text is placed by the
// page. Sorted by tag, the order of an sfnt's table directory.
constexpr const char* kProgramTables[] = {
    "OS/2", "cmap", "cvt ", "fpgm", "gasp", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post", "prep",
    "CFF ",
};

void appendU16(std::string& out, std::uint32_t value)
{
    // High byte first, as sfnt files are big-endian; bits above the lower sixteen are dropped.
    out += static_cast<char>((value >> 8) & 0xFF);
    out += static_cast<char>(value & 0xFF);
}

void appendU32(std::string& out, std::uint32_t value)
{
    appendU16(out, value >> 16);
    appendU16(out, value & 0xFFFF);
}

// Adds the table up as big-endian 32-bit words, letting the sum wrap. A last word cut short is
// filled with zeros, as sfntOf() pads it in the file: six bytes count as two words, the second
// ending in two zeros.
std::uint32_t tableChecksum(const QByteArray& table)
{
    std::uint32_t sum = 0;
    for (qsizetype i = 0; i < table.size(); i += 4) {
        std::uint32_t word = 0;
        for (qsizetype j = 0; j < 4; ++j)
            word = (word << 8) | (i + j < table.size() ? static_cast<unsigned char>(table[i + j]) : 0U);
        sum += word;
    }
    return sum;
}

// An sfnt file: offset table, table directory, then each table padded to
// four bytes.
std::string sfntOf(const QRawFont& font)
{
    std::vector<std::pair<const char*, QByteArray>> tables;
    for (const char* tag : kProgramTables) {
        QByteArray table = font.fontTable(tag);
        if (!table.isEmpty())
            tables.emplace_back(tag, std::move(table));
    }
    const auto count = static_cast<std::uint32_t>(tables.size());
    std::uint32_t entrySelector = 0;
    // Finds the largest power of two not above count, for the directory's search fields: 14 tables
    // give an entrySelector of 3, a searchRange of 128 and, written last, 14 * 16 - 128 = 96.
    while ((2U << entrySelector) <= count)
        ++entrySelector;
    const std::uint32_t searchRange = 16U << entrySelector;
    const bool outlines = std::any_of(tables.begin(), tables.end(),
                                      [](const auto& table) { return std::string_view(table.first) == "glyf"; });
    std::string file;
    appendU32(file, outlines ? 0x00010000U : 0x4F54544FU); // TrueType outlines, or "OTTO"
    appendU16(file, count);
    appendU16(file, searchRange);
    appendU16(file, entrySelector);
    appendU16(file, count * 16 - searchRange);
    // The first table follows the 12-byte header and one 16-byte entry per table, so with 14
    // tables it starts at 236.
    std::uint32_t offset = 12 + 16 * count;
    for (const auto& [tag, table] : tables) {
        file.append(tag, 4);
        appendU32(file, tableChecksum(table));
        appendU32(file, offset);
        appendU32(file, static_cast<std::uint32_t>(table.size()));
        // The entry records the true length, but the next offset is rounded up to four: a table of
        // 54 bytes moves it by 56. The padding written in the loop below must match this.
        offset += (static_cast<std::uint32_t>(table.size()) + 3) & ~3U;
    }
    for (const auto& table : tables) {
        file.append(table.second.constData(), static_cast<std::size_t>(table.second.size()));
        // The outer remainder turns a padding of 4 into 0 for tables that already end on a
        // boundary.
        file.append((4 - table.second.size() % 4) % 4, '\0');
    }
    return file;
}

} // namespace

std::string GetFontProgram(const std::string& fontName, std::uint8_t fontStyle)
{
    return sfntOf(outlineFontFor(fontName, fontStyle));
}

void GetFontMetrics(const std::string& fontName, std::uint8_t fontStyle, TRLMetaFontMetrics& metrics)
{
    // Filled aside, so that a font failing half-way leaves metrics untouched.
    TRLMetaFontMetrics result = metrics;
    fillMetrics(fontName, fontStyle, result);
    metrics = std::move(result);
}

} // namespace relata
