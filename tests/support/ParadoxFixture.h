#pragma once
// Paradox table files built byte by byte from the published layout of the
// format, so the reader is tested against the format and not against the
// library it uses: a version 7 header with its code page, the field
// descriptions and names, and 2 KiB data blocks chained one after another.

#include "core/ByteStream.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

namespace relata::testing {

struct ParadoxColumn {
    std::uint8_t type; // 0x01 alpha, 0x02 date, 0x03 short, 0x04 long, 0x06 number, 0x09 logical, ...
    int size;
    std::string name;
};

// Alpha: the bytes in the table's code page; number: double; short, long,
// date (days from 1 January of the year 1, counted from 1) and logical: int.
using ParadoxValue = std::variant<std::monostate, std::string, double, int>;
using ParadoxRow = std::vector<ParadoxValue>;

namespace detail {

inline void putBigEndian(std::string& out, std::uint64_t bits, int size)
{
    for (int i = size - 1; i >= 0; --i)
        out.push_back(char((bits >> (8 * i)) & 0xFF));
}

// Numbers are stored big-endian with the sign bit flipped (negative numbers
// wholly inverted), so that the bytes sort as the values do; zero bytes are blank.
inline std::string encodeValue(const ParadoxColumn& column, const ParadoxValue& value)
{
    std::string out;
    if (std::holds_alternative<std::monostate>(value))
        return std::string(std::size_t(column.size), '\0');
    if (const auto* text = std::get_if<std::string>(&value)) {
        out = *text;
        out.resize(std::size_t(column.size), '\0');
    } else if (const auto* number = std::get_if<double>(&value)) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, number, sizeof bits);
        bits = *number < 0 ? ~bits : bits | (std::uint64_t(1) << 63);
        putBigEndian(out, bits, 8);
    } else {
        const std::int64_t whole = std::get<int>(value);
        const int size = column.size;
        const std::uint64_t mask = size == 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * size)) - 1;
        putBigEndian(out, (std::uint64_t(whole) & mask) ^ (std::uint64_t(1) << (8 * size - 1)), size);
    }
    return out;
}

} // namespace detail

inline constexpr int kParadoxHeaderSize = 0x800;
inline constexpr int kParadoxBlockSize = 0x800;

inline std::string paradoxTableBytes(const std::vector<ParadoxColumn>& columns, const std::vector<ParadoxRow>& rows,
                                     int codePage = 850, const std::string& tableName = "table")
{
    int recordSize = 0;
    for (const ParadoxColumn& column : columns)
        recordSize += column.size;
    const int perBlock = (kParadoxBlockSize - 6) / recordSize;
    const int blocks = rows.empty() ? 0 : int((rows.size() + std::size_t(perBlock) - 1) / std::size_t(perBlock));

    ByteWriter header;
    header.writeUInt16(std::uint16_t(recordSize));
    header.writeUInt16(kParadoxHeaderSize);
    header.writeUInt8(2);                      // table without a primary key
    header.writeUInt8(kParadoxBlockSize / 1024);
    header.writeUInt32(std::uint32_t(rows.size()));
    header.writeUInt16(std::uint16_t(blocks)); // next free block
    header.writeUInt16(std::uint16_t(blocks)); // blocks in the file
    header.writeUInt16(std::uint16_t(blocks ? 1 : 0));
    header.writeUInt16(std::uint16_t(blocks));
    header.writeBytes(std::string(0x21 - header.position(), '\0'));
    header.writeUInt16(std::uint16_t(columns.size()));
    header.writeBytes(std::string(0x39 - header.position(), '\0'));
    header.writeUInt8(12);                     // version 7
    header.writeBytes(std::string(0x6A - header.position(), '\0'));
    header.writeUInt16(std::uint16_t(codePage));
    header.writeBytes(std::string(0x78 - header.position(), '\0'));
    for (const ParadoxColumn& column : columns) {
        header.writeUInt8(column.type);
        header.writeUInt8(std::uint8_t(column.size));
    }
    header.writeBytes(std::string(4 + 4 * columns.size(), '\0')); // pointers the writer's memory held
    std::string name = tableName;
    name.resize(261, '\0');
    header.writeBytes(name);
    for (const ParadoxColumn& column : columns)
        header.writeBytes(column.name + '\0');
    std::string bytes = header.take();
    bytes.resize(kParadoxHeaderSize, '\0');

    for (int block = 1; block <= blocks; ++block) {
        const std::size_t first = std::size_t((block - 1) * perBlock);
        const std::size_t count = std::min(rows.size() - first, std::size_t(perBlock));
        ByteWriter blockHeader;
        blockHeader.writeUInt16(std::uint16_t(block < blocks ? block + 1 : 0));
        blockHeader.writeUInt16(std::uint16_t(block - 1));
        blockHeader.writeUInt16(std::uint16_t((count - 1) * std::size_t(recordSize)));
        std::string data = blockHeader.take();
        for (std::size_t r = first; r < first + count; ++r) {
            for (std::size_t c = 0; c < columns.size(); ++c)
                data += detail::encodeValue(columns[c], c < rows[r].size() ? rows[r][c] : ParadoxValue{});
        }
        data.resize(kParadoxBlockSize, '\0');
        bytes += data;
    }
    return bytes;
}

} // namespace relata::testing
