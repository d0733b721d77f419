#pragma once
// The header of a Paradox table file (".DB"), read and checked by our own code
// before the file reaches the Paradox library: the library trusts every size
// and count it finds, so a truncated or hostile file must be stopped here.
//
// Layout (little-endian; fields named after the published format notes):
//   0x00 record size        u16     0x21 field count          u16
//   0x02 header size        u16     0x39 file version         u8
//   0x04 file type          u8      0x6A DOS code page        u16 (version 4.0 and later)
//   0x05 block size in KiB  u8      field types and sizes: 0x78 (4.0 and later), else 0x58
//   0x06 record count       u32     then a table-name pointer, one name pointer
//   0x0C blocks in the file u16     per field, the table name (79 bytes, 261 from
//   0x0E first data block   u16     version 7), and the field names, each ending
//   0x10 last data block    u16     in a zero byte.
// Data blocks follow the header, numbered from 1; each starts with the next
// and previous block numbers (u16) and the offset of its last record (i16).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace relata {

// Paradox field types, as the file stores them.
enum class ParadoxType : std::uint8_t {
    Alpha = 0x01, Date = 0x02, Short = 0x03, Long = 0x04, Money = 0x05, Number = 0x06,
    Logical = 0x09, Memo = 0x0C, Blob = 0x0D, FormattedMemo = 0x0E, Ole = 0x0F, Graphic = 0x10,
    Time = 0x14, Timestamp = 0x15, AutoIncrement = 0x16, Bcd = 0x17, Bytes = 0x18
};

// Dates count days from 1 January of the year 1, which is day 1: the Julian
// day of a date is this plus its day number.
inline constexpr long long kParadoxJulianDayBeforeYear1 = 1721425;

// "alpha", "number", ...; "type 0x2A" for a type the format does not know.
std::string paradoxTypeName(std::uint8_t type);

struct ParadoxField {
    ParadoxType type = ParadoxType::Alpha;
    int size = 0;        // bytes in the record; characters for alpha
    std::string name;    // in the table's code page
};

struct ParadoxHeader {
    static constexpr int kBlockHeaderSize = 6;
    static constexpr int kSmallestHeader = 0x58;

    int recordSize = 0;
    int headerSize = 0;
    int fileType = 0;
    int blockSize = 0;
    std::uint32_t recordCount = 0;
    int fileBlocks = 0;
    int firstBlock = 0;
    int lastBlock = 0;
    int fileVersion = 0;
    int codePage = 0;    // 0: the header holds none (tables older than version 4.0)
    std::vector<ParadoxField> fields;

    // Reads and checks the header at the start of bytes (at least the whole
    // header when the file has one). fileSize is the file's length on disk.
    // Throws EngineError naming fileName and what does not fit.
    static ParadoxHeader parse(std::string_view bytes, std::int64_t fileSize, const std::string& fileName);

    // Checks every used data block's own header: the chain of next blocks
    // from the first block stays inside the file and visits no block twice,
    // and no block claims more records than it can hold. blockHeaderAt
    // returns the six header bytes of block n (numbered from 1).
    void checkBlocks(const std::function<std::string(int block)>& blockHeaderAt, const std::string& fileName) const;

    // Where block n (numbered from 1) starts in the file.
    std::int64_t blockOffset(int block) const { return headerSize + std::int64_t(block - 1) * blockSize; }
};

} // namespace relata
