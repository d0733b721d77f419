/*
 * Works byte by byte on plain strings to give checksums, hexadecimal digits, delimited fields and
 * caseless comparison. The checksum table is computed at compile time, and SameText and FoldedText
 * go through one folding function, which keeps their answers in step. Nothing here holds state
 * between calls.
 */
#include "core/TextUtils.h"

#include <array>

namespace relata {
namespace {

constexpr std::array<std::uint16_t, 256> makeCrcTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned value = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x8000) ? ((value << 1) ^ 0x1021) : (value << 1);
        // Only bit 15 is tested above, so higher bits pile up until this mask drops them: entry 1
        // ends as 0x11021 and is stored as 0x1021.
        table[i] = static_cast<std::uint16_t>(value & 0xFFFF);
    }
    return table;
}

constexpr auto kCrcTable = makeCrcTable();

// The lower-case byte of a Windows-1252 letter.
constexpr unsigned char foldCase(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c + 32);
    // 0xD7 is the multiplication sign, which lies among the capitals but has no lower-case form.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<unsigned char>(c + 32);
    switch (c) {
    case 0x8A: return 0x9A; // S caron
    case 0x8C: return 0x9C; // OE
    case 0x8E: return 0x9E; // Z caron
    case 0x9F: return 0xFF; // Y diaeresis
    default: return c;
    }
}

} // namespace

std::string ByteToHex(std::uint8_t byte)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

std::uint16_t Crc16(std::string_view bytes)
{
    unsigned crc = 0;
    // The register's high byte picks the table entry before the new byte enters, so the first two
    // bytes merely slide in: "ab" leaves 0x6162.
    for (char c : bytes)
        crc = ((crc << 8) & 0xFFFF) ^ kCrcTable[crc >> 8] ^ static_cast<unsigned char>(c);
    return static_cast<std::uint16_t>(crc);
}

std::uint64_t Fingerprint64(std::string_view bytes)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash ^ bytes.size();
}

std::string FixExtension(const std::string& ext)
{
    if (ext.empty() || ext.front() == '.')
        return ext;
    return "." + ext;
}

std::string NthToken(std::string_view text, int n, char delimiter)
{
    std::size_t from = 0;
    int count = 0;
    while (from < text.size()) {
        std::size_t end = text.find(delimiter, from);
        if (end == std::string_view::npos)
            end = text.size();
        // Fields count from 1, so an n of 0 or less never matches and the result is empty.
        if (++count == n)
            return std::string(text.substr(from, end - from));
        from = end + 1;
    }
    return {};
}

bool SameText(std::string_view a, std::string_view b)
{
    // Folding maps one byte to one byte, so texts of different length cannot be equal.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldCase(static_cast<unsigned char>(a[i])) != foldCase(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string FoldedText(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded)
        c = static_cast<char>(foldCase(static_cast<unsigned char>(c)));
    return folded;
}

} // namespace relata
