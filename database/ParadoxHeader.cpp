/*
 * Decodes the fixed part of a Paradox table header and then its field list, throwing at the first
 * value that contradicts the others or the file's length. ParadoxHeader::parse() settles version,
 * block size, header length and encryption before readFields() walks the variable part, because
 * the offsets there depend on them. checkBlocks() belongs after a successful parse(), since it
 * relies on the record size, block size and block count already being plausible. Lasting damage is
 * thrown through fail(), while counts that may come right by themselves go through failInFlux().
 */
#include "database/ParadoxHeader.h"

#include "core/ProgramMessages.h"

#include "core/ByteStream.h"
#include "database/DatabaseError.h"

#include <cstdio>

namespace relata {
namespace {

// Where the pairs of type and size bytes start: here for versions below kVersion4, at kFieldInfo
// from it on. parse() demands at least kFieldInfo bytes of header from the newer versions before
// it reads kEncryption2At or kCodePageAt, which both lie past the smallest header of 0x58 bytes or
// too near its end to count on.
constexpr std::size_t kFieldInfoOld = 0x58;
constexpr std::size_t kFieldInfo = 0x78;
constexpr std::size_t kCodePageAt = 0x6A;
constexpr int kVersion3 = 3; // file version byte of tables written by version 3.0, the oldest
constexpr int kVersion4 = 5; // file version byte of tables written by version 4.0
constexpr int kVersion7 = 12; // the newest
constexpr std::size_t kEncryption1At = 0x25;
constexpr std::size_t kEncryption2At = 0x5C;
constexpr std::uint32_t kNoEncryption1 = 0xFF00FF00; // what tables from version 4.0 on hold there

// pxlib takes any other key for an encrypted table and can spin for ever on it.
bool isEncrypted(std::string_view bytes, int fileVersion)
{
    // Below version 4.0 this word decides alone, and zero means no encryption. From 4.0 on it may
    // also hold kNoEncryption1, and the second word must be zero: 0xFF00FF00 with 0 is a plain
    // table, 0x00001234 with 0 an encrypted one.
    const std::uint32_t first = ByteReader(bytes.substr(kEncryption1At)).readUInt32();
    if (fileVersion < kVersion4)
        return first != 0;
    const std::uint32_t second = ByteReader(bytes.substr(kEncryption2At)).readUInt32();
    return second != 0 || (first != 0 && first != kNoEncryption1);
}

// Because it does not return, the checks need no else: readFields() uses the looked-up type right
// after its null check.
[[noreturn]] void fail(const std::string& fileName, const std::string& what)
{
    throw EngineError(Message(MessageKey::MsgParadoxDamaged, {fileName, what}));
}

// The size a field of this type takes in a record, or 0 when the type has
// a size of its own choosing within [low, high].
struct TypeSize {
    std::uint8_t type;
    int fixed;
    int low;
    int high;
};

// readFields() accepts a size from low to high inclusive, so equal bounds demand one exact size: a
// date of 4 bytes passes and one of 5 is refused, while an alpha field may take 1 to 255. A type
// added to ParadoxType needs a row here too, or its tables are refused.
constexpr TypeSize kTypeSizes[] = {
    {0x01, 0, 1, 255},  {0x02, 4, 4, 4},    {0x03, 2, 2, 2},    {0x04, 4, 4, 4},   {0x05, 8, 8, 8},
    {0x06, 8, 8, 8},    {0x09, 1, 1, 1},    {0x0C, 0, 10, 250}, {0x0D, 0, 10, 250}, {0x0E, 0, 10, 250},
    {0x0F, 0, 10, 250}, {0x10, 0, 10, 250}, {0x14, 4, 4, 4},    {0x15, 8, 8, 8},   {0x16, 4, 4, 4},
    {0x17, 17, 17, 17}, {0x18, 0, 1, 255},
};

// Counts that disagree are what a table looks like while the old program
// is writing it, so this one may pass on its own.
[[noreturn]] void failInFlux(const std::string& fileName, const std::string& what)
{
    throw EngineError(Message(MessageKey::MsgParadoxInFlux, {fileName, what}));
}

// The result points into the static table, so it stays valid and the caller owns nothing; null
// means an unknown type byte.
const TypeSize* typeSize(std::uint8_t type)
{
    for (const TypeSize& entry : kTypeSizes) {
        if (entry.type == type)
            return &entry;
    }
    return nullptr;
}

// Expects the version, header size and record size to be filled in and header.fields already
// resized to the field count. Types and sizes are checked before the names are looked at.
void readFields(ParadoxHeader& header, std::string_view bytes, const std::string& fileName)
{
    const std::size_t fieldInfo = header.fileVersion >= kVersion4 ? kFieldInfo : kFieldInfoOld;
    const std::size_t tableNameSize = header.fileVersion >= kVersion7 ? 261 : 79;
    const std::size_t count = header.fields.size();
    // Skips the type and size pairs, the table-name pointer, one 4-byte pointer per field and the
    // table name. With 3 fields, version 12 gives 120 + 6 + 4 + 12 + 261 = 403; version 5, with
    // its shorter table name, gives 221.
    const std::size_t namesAt = fieldInfo + 2 * count + 4 + 4 * count + tableNameSize;
    // The type and size pairs lie before the names, so this bound covers them as well; parse() has
    // already made sure that the whole header is within bytes.
    if (namesAt > std::size_t(header.headerSize)) {
        fail(fileName, "its " + std::to_string(count) + " field descriptions do not fit in a header of "
                           + std::to_string(header.headerSize) + " bytes");
    }
    ByteReader types(bytes.substr(fieldInfo, 2 * count));
    int recordBytes = 0;
    for (std::size_t i = 0; i < count; ++i) {
        ParadoxField& field = header.fields[i];
        const std::uint8_t type = types.readUInt8();
        field.size = types.readUInt8();
        const TypeSize* known = typeSize(type);
        if (!known)
            fail(fileName, "field " + std::to_string(i + 1) + " has a type the format does not know (" + paradoxTypeName(type) + ")");
        if (field.size < known->low || field.size > known->high) {
            fail(fileName, "field " + std::to_string(i + 1) + " (" + paradoxTypeName(type) + ") claims "
                               + std::to_string(field.size) + " bytes");
        }
        field.type = ParadoxType(type);
        recordBytes += field.size;
    }
    // ParadoxTable::readRecord() steps through a record by these sizes, so a different sum would
    // take it past the record or leave bytes unexplained. Fields of 20, 8 and 4 bytes need a
    // record size of 32.
    if (recordBytes != header.recordSize) {
        fail(fileName, "the header gives records of " + std::to_string(header.recordSize)
                           + " bytes, but its fields add up to " + std::to_string(recordBytes));
    }
    std::size_t at = namesAt;
    // The view ends with the header, so that a missing zero byte is noticed instead of one being
    // found in the data blocks. find() also gives npos once at has reached the end, which covers a
    // header that stops where a name should begin.
    const std::string_view names = bytes.substr(0, std::size_t(header.headerSize));
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t end = names.find('\0', at);
        if (end == std::string_view::npos)
            fail(fileName, "the name of field " + std::to_string(i + 1) + " runs past the end of the header");
        header.fields[i].name = std::string(names.substr(at, end - at));
        if (header.fields[i].name.empty())
            fail(fileName, "field " + std::to_string(i + 1) + " has no name");
        at = end + 1;
    }
}

} // namespace

std::string paradoxTypeName(std::uint8_t type)
{
    switch (ParadoxType(type)) {
    case ParadoxType::Alpha: return "alpha";
    case ParadoxType::Date: return "date";
    case ParadoxType::Short: return "short";
    case ParadoxType::Long: return "long integer";
    case ParadoxType::Money: return "money";
    case ParadoxType::Number: return "number";
    case ParadoxType::Logical: return "logical";
    case ParadoxType::Memo: return "memo";
    case ParadoxType::Blob: return "binary";
    case ParadoxType::FormattedMemo: return "formatted memo";
    case ParadoxType::Ole: return "OLE";
    case ParadoxType::Graphic: return "graphic";
    case ParadoxType::Time: return "time";
    case ParadoxType::Timestamp: return "timestamp";
    case ParadoxType::AutoIncrement: return "autoincrement";
    case ParadoxType::Bcd: return "BCD";
    case ParadoxType::Bytes: return "bytes";
    }
    // A byte outside the enumeration matches no case and arrives here. The text has 9 characters,
    // as in type 0xFF, and fits the buffer with its ending zero.
    char text[16];
    std::snprintf(text, sizeof text, "type 0x%02X", unsigned(type));
    return text;
}

ParadoxHeader ParadoxHeader::parse(std::string_view bytes, std::int64_t fileSize, const std::string& fileName)
{
    // The values read before the version is known end at the byte at 0x39, well within this
    // minimum.
    if (bytes.size() < std::size_t(kSmallestHeader))
        fail(fileName, "the file holds " + std::to_string(fileSize) + " bytes, too few for a table header");
    ParadoxHeader header;
    ByteReader reader(bytes);
    header.recordSize = reader.readUInt16();
    header.headerSize = reader.readUInt16();
    header.fileType = reader.readUInt8();
    const int blockKiB = reader.readUInt8();
    header.recordCount = reader.readUInt32();
    reader.skip(2);
    header.fileBlocks = reader.readUInt16();
    header.firstBlock = reader.readUInt16();
    header.lastBlock = reader.readUInt16();
    reader = ByteReader(bytes.substr(0x21));
    const int fieldCount = reader.readUInt16();
    // Without the cast, a byte above 127 would turn negative where char is signed, and the message
    // below would show a wrong version.
    header.fileVersion = static_cast<unsigned char>(bytes[0x39]);

    // pxlib reads a version byte past 7's as no version at all: it skips the
    // part of the header that holds the second encryption word and takes
    // whatever its memory held there for a key, then decrypts the blocks with
    // it and follows their chain for ever.
    if (header.fileVersion < kVersion3 || header.fileVersion > kVersion7)
        fail(fileName, "the header gives file version " + std::to_string(header.fileVersion)
                           + ", which no version of Paradox writes");
    if (header.fileType != 0 && header.fileType != 2)
        fail(fileName, "it is not a table file (file type " + std::to_string(header.fileType) + ")");
    // A block size of zero would later be a divisor, when the whole blocks in the file are
    // counted.
    if (blockKiB < 1 || blockKiB > 32)
        fail(fileName, "the header gives a block size of " + std::to_string(blockKiB) + " KiB");
    header.blockSize = blockKiB * 1024;
    // The header must fit both the file on disk and the part of it that the caller has read,
    // because the later offsets index into bytes.
    if (header.headerSize < kSmallestHeader || header.headerSize > fileSize || std::size_t(header.headerSize) > bytes.size()) {
        fail(fileName, "the header claims " + std::to_string(header.headerSize) + " bytes, but the file holds "
                           + std::to_string(fileSize));
    }
    if (header.fileVersion >= kVersion4 && std::size_t(header.headerSize) < kFieldInfo)
        fail(fileName, "a header of " + std::to_string(header.headerSize) + " bytes is too short for its version");
    if (isEncrypted(bytes, header.fileVersion)) {
        throw EngineError(Message(MessageKey::MsgParadoxEncrypted, {fileName}));
    }
    if (fieldCount < 1)
        fail(fileName, "the header declares no fields");
    // The record size divides the block space below and in checkBlocks(), so it must be at least
    // 1. The upper limit leaves room for the block's own header: 2042 bytes in a block of 2 KiB.
    if (header.recordSize < 1 || header.recordSize > header.blockSize - kBlockHeaderSize) {
        fail(fileName, "a record of " + std::to_string(header.recordSize) + " bytes does not fit in a block of "
                           + std::to_string(header.blockSize));
    }
    // The low byte comes first: 0x52 and then 0x03 give 0x0352, code page 850.
    if (header.fileVersion >= kVersion4)
        header.codePage = static_cast<unsigned char>(bytes[kCodePageAt]) | (static_cast<unsigned char>(bytes[kCodePageAt + 1]) << 8);
    header.fields.resize(std::size_t(fieldCount));
    readFields(header, bytes, fileName);

    // The block after the last one would start where the last one ends. A header of 2048 bytes and
    // 3 blocks of 4096 need 2048 + 12288 = 14336 bytes; with no blocks, the header size is enough.
    const std::int64_t needed = header.blockOffset(header.fileBlocks + 1);
    if (needed > fileSize) {
        fail(fileName, "the header claims " + std::to_string(header.fileBlocks) + " blocks of "
                           + std::to_string(header.blockSize) + " bytes after a header of "
                           + std::to_string(header.headerSize) + " bytes, but the file holds only "
                           + std::to_string(fileSize) + " bytes");
    }
    // A record is not split between blocks, so the remainder is dropped: records of 100 bytes in a
    // block of 4096 give 4090 / 100 = 40, or 120 in 3 blocks.
    const std::int64_t capacity = std::int64_t(header.fileBlocks) * ((header.blockSize - kBlockHeaderSize) / header.recordSize);
    if (std::int64_t(header.recordCount) > capacity) {
        failInFlux(fileName, "the header counts " + std::to_string(header.recordCount) + " records, but its "
                           + std::to_string(header.fileBlocks) + " blocks hold at most " + std::to_string(capacity));
    }
    // The division ignores a tail shorter than a block. If the header counts 3 blocks of 4096
    // after 2048 bytes, a file of 18432 bytes holds 4 and is reported as in flux.
    const std::int64_t wholeBlocks = (fileSize - header.headerSize) / header.blockSize;
    if (wholeBlocks > header.fileBlocks) {
        failInFlux(fileName, "the file holds " + std::to_string(wholeBlocks) + " blocks, but the header counts "
                                 + std::to_string(header.fileBlocks));
    }
    // Zero passes for either one; a first block of 0 gives checkBlocks() no chain to follow.
    if (header.firstBlock > header.fileBlocks || header.lastBlock > header.fileBlocks) {
        fail(fileName, "the header's first or last block (" + std::to_string(header.firstBlock) + ", "
                           + std::to_string(header.lastBlock) + ") lies beyond its " + std::to_string(header.fileBlocks)
                           + " blocks");
    }
    return header;
}

// Blocks outside the chain are neither read nor counted. With a first block of 0 the loop does not
// run, and the table passes if the header counts no records.
void ParadoxHeader::checkBlocks(const std::function<std::string(int)>& blockHeaderAt, const std::string& fileName) const
{
    // Blocks are numbered from 1, so entry 0 stays unused. As a block seen before ends the check,
    // the loop visits at most fileBlocks blocks even when the chain is circular.
    std::vector<bool> seen(std::size_t(fileBlocks) + 1, false);
    std::int64_t records = 0;
    for (int block = firstBlock; block != 0;) {
        const std::string where = "data block " + std::to_string(block);
        // The number comes straight from the file, so its range is checked before it indexes seen
        // or is handed to blockHeaderAt.
        if (block < 1 || block > fileBlocks)
            fail(fileName, where + " lies beyond the " + std::to_string(fileBlocks) + " blocks the header counts");
        if (seen[std::size_t(block)])
            fail(fileName, where + " is reached twice in the chain of blocks");
        seen[std::size_t(block)] = true;
        const std::string bytes = blockHeaderAt(block);
        ByteReader reader(bytes);
        const int next = reader.readUInt16();
        reader.skip(2);
        // This is where the last record starts, so adding one record size gives the bytes in use:
        // 300 with records of 100 gives 400, or 4 records. It is read as signed because an empty
        // block has minus one record size here, -100, which gives 0.
        const int lastRecordAt = static_cast<std::int16_t>(reader.readUInt16());
        const int used = lastRecordAt + recordSize;
        if (used < 0 || used > blockSize - kBlockHeaderSize || used % recordSize != 0) {
            fail(fileName, where + " claims its last record at byte " + std::to_string(lastRecordAt) + ", which does not fit a block of "
                               + std::to_string(blockSize) + " bytes with records of " + std::to_string(recordSize));
        }
        // pxlib reads the offset of an empty block as unsigned, takes it for
        // thousands of records and would hand out the wrong ones
        if (used == 0)
            failInFlux(fileName, where + " is in the chain of blocks but holds no records");
        records += used / recordSize;
        block = next;
    }
    // pxlib reads as many records as the header counts: a count below what
    // the blocks hold would drop products without a word. A crash of the old
    // program, or a read while it writes, leaves the two apart for a while.
    if (records != std::int64_t(recordCount))
        failInFlux(fileName, "the header counts " + std::to_string(recordCount) + " records, but its blocks hold "
                                 + std::to_string(records));
}

} // namespace relata
