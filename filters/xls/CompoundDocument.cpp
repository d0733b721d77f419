/*
 * Writes a one-stream compound file strictly forward, never going back to patch a byte. That works
 * because the stream's size is announced: CompoundLayoutFor fixes the number of each kind of
 * sector first, and the header, FAT, DIFAT and directory are all computed from that layout.
 * WriteCompoundDocument must therefore emit the parts in exactly the order in which the layout
 * numbers them.
 */
#include "filters/xls/CompoundDocument.h"

#include "filters/BufferedOutput.h"
#include "core/ByteStream.h"

#include <stdexcept>
#include <string>

namespace relata {
namespace {

constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kEntriesPerSector = CompoundSectorSize / 4;
constexpr std::uint32_t kDifatEntriesPerSector = kEntriesPerSector - 1; // the last points to the next

// Rounds up the FAT sectors that the header has no room for. 109 need no DIFAT sector, 110 to 236
// need one, and 237 need two.
std::uint32_t difatSectorsFor(std::uint32_t fatSectors)
{
    return fatSectors <= CompoundHeaderFatEntries
        ? 0
        : (fatSectors - CompoundHeaderFatEntries + kDifatEntriesPerSector - 1) / kDifatEntriesPerSector;
}

std::uint32_t fatSectorNumber(const CompoundLayout& layout, std::uint32_t k)
{
    return layout.streamSectors + k;
}

// The fields take 76 bytes and the 109 FAT slots 436, together 512: the header fills exactly one
// sector's length, and sector 0 starts right after it. Unused slots must be written as free to
// keep that length.
void writeHeader(ByteWriter& out, const CompoundLayout& layout)
{
    out.writeBytes(std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    out.writeBytes(std::string(16, '\0')); // class id
    out.writeUInt16(0x003E);
    out.writeUInt16(3);
    out.writeUInt16(0xFFFE);
    out.writeUInt16(9); // 512-byte sectors
    out.writeUInt16(6); // 64-byte mini sectors
    out.writeBytes(std::string(10, '\0')); // reserved, directory sector count
    out.writeUInt32(layout.fatSectors);
    out.writeUInt32(layout.directorySector());
    out.writeUInt32(0); // transaction signature
    out.writeUInt32(0x1000); // mini-stream cut-off
    out.writeUInt32(kEndOfChain); // no mini FAT
    out.writeUInt32(0);
    out.writeUInt32(layout.difatSectors == 0 ? kEndOfChain : layout.streamSectors + layout.fatSectors);
    out.writeUInt32(layout.difatSectors);
    for (std::uint32_t k = 0; k < CompoundHeaderFatEntries; ++k)
        out.writeUInt32(k < layout.fatSectors ? fatSectorNumber(layout, k) : kFree);
}

// The entry is derived from the sector's place alone. A stream of 1000 bytes has sectors 0 and 1,
// the FAT is sector 2 and the directory sector 3, so the entries read 1, end of chain, FAT, end of
// chain, then free up to the sector's end.
std::uint32_t fatEntry(const CompoundLayout& layout, std::uint32_t sector)
{
    const std::uint32_t fatStart = layout.streamSectors;
    const std::uint32_t difatStart = fatStart + layout.fatSectors;
    if (sector < fatStart)
        return sector + 1 == fatStart ? kEndOfChain : sector + 1;
    if (sector < difatStart)
        return kFatSector;
    if (sector < layout.directorySector())
        return kDifatSector;
    if (sector == layout.directorySector())
        return kEndOfChain;
    return kFree;
}

void writeFatSectors(BufferedOutput& output, const CompoundLayout& layout)
{
    ByteWriter sector;
    for (std::uint32_t k = 0; k < layout.fatSectors; ++k) {
        sector.clear();
        for (std::uint32_t i = 0; i < kEntriesPerSector; ++i)
            sector.writeUInt32(fatEntry(layout, k * kEntriesPerSector + i));
        output.Write(sector.bytes());
    }
}

void writeDifatSectors(BufferedOutput& output, const CompoundLayout& layout)
{
    ByteWriter sector;
    // Runs on across the sectors: the header lists FAT sectors 0 to 108, the first DIFAT sector
    // 109 to 235, the second starts at 236.
    std::uint32_t next = CompoundHeaderFatEntries;
    for (std::uint32_t k = 0; k < layout.difatSectors; ++k) {
        sector.clear();
        for (std::uint32_t i = 0; i < kDifatEntriesPerSector; ++i, ++next)
            sector.writeUInt32(next < layout.fatSectors ? fatSectorNumber(layout, next) : kFree);
        const bool last = k + 1 == layout.difatSectors;
        // DIFAT sector k lies k places after the last FAT sector, so its successor is one further
        // on.
        sector.writeUInt32(last ? kEndOfChain : layout.streamSectors + layout.fatSectors + k + 1);
        output.Write(sector.bytes());
    }
}

void writeDirectoryEntry(ByteWriter& out, std::u16string_view name, std::uint8_t type, std::uint32_t child,
                         std::uint32_t start, std::uint32_t size)
{
    // An entry is 128 bytes, counted from here because several share one writer. The name with its
    // closing zero must fit in 64 bytes, at most 31 characters, or the padding below would wrap
    // around to a huge count.
    const std::size_t begin = out.position();
    for (const char16_t c : name)
        out.writeUInt16(c);
    if (!name.empty())
        out.writeUInt16(0);
    out.writeBytes(std::string(0x40 - (out.position() - begin), '\0'));
    // The length is in bytes and includes the closing zero: "Workbook" gives (8 + 1) x 2 = 18.
    out.writeUInt16(name.empty() ? 0 : static_cast<std::uint16_t>((name.size() + 1) * 2));
    out.writeUInt8(type);
    out.writeUInt8(type == 0 ? 0 : 1); // black
    out.writeUInt32(kFree); // left sibling
    out.writeUInt32(kFree); // right sibling
    out.writeUInt32(child);
    out.writeBytes(std::string(0x74 - 0x50, '\0')); // class id, state, times
    out.writeUInt32(start);
    out.writeUInt32(size);
    out.writeUInt32(0);
}

void writeDirectorySector(BufferedOutput& output, std::uint32_t streamSize)
{
    ByteWriter sector;
    // The child 1 is the index of the entry written next, so the order of these calls matters. The
    // two empty entries fill the sector up to 512 bytes.
    writeDirectoryEntry(sector, u"Root Entry", 5, 1, kEndOfChain, 0);
    writeDirectoryEntry(sector, u"Workbook", 2, kFree, 0, streamSize);
    writeDirectoryEntry(sector, u"", 0, kFree, 0, 0);
    writeDirectoryEntry(sector, u"", 0, kFree, 0, 0);
    output.Write(sector.bytes());
}

} // namespace

CompoundLayout CompoundLayoutFor(std::uint64_t streamSize)
{
    CompoundLayout layout;
    layout.streamSectors = static_cast<std::uint32_t>((streamSize + CompoundSectorSize - 1) / CompoundSectorSize);
    // The FAT has to list its own sectors, the DIFAT's and the directory too, so its size depends
    // on itself and is searched upwards. 126 stream sectors just fit one FAT sector, 126 + 1 + 0 +
    // 1 = 128 entries; 127 need a second.
    std::uint64_t f = 1;
    for (;; ++f) {
        const std::uint64_t d = difatSectorsFor(static_cast<std::uint32_t>(f));
        if (kEntriesPerSector * f >= layout.streamSectors + f + d + 1)
            break;
    }
    layout.fatSectors = static_cast<std::uint32_t>(f);
    layout.difatSectors = difatSectorsFor(layout.fatSectors);
    return layout;
}

void WriteCompoundDocument(BufferedOutput& output, std::uint64_t streamSize,
                           const std::function<void(BufferedOutput&)>& writeStream)
{
    const CompoundLayout layout = CompoundLayoutFor(streamSize);
    ByteWriter header;
    writeHeader(header, layout);
    // Sizes are measured from here, so the output may already hold bytes.
    const std::int64_t start = output.Position();
    output.Write(header.bytes());
    writeStream(output);
    const auto copied = static_cast<std::uint64_t>(output.Position() - start) - header.bytes().size();
    // The header already gives sector numbers based on the announced size; a stream of another
    // length would shift all that follows. The header and stream have been passed to output by the
    // time this throws.
    if (copied != streamSize)
        throw std::logic_error("the workbook stream is " + std::to_string(copied) + " bytes, not the "
                               + std::to_string(streamSize) + " announced");
    // Fills the last sector with zeros: 1000 bytes take 24 more, an exact multiple of 512 none.
    const std::uint64_t padded = std::uint64_t{layout.streamSectors} * CompoundSectorSize;
    output.Write(std::string(padded - copied, '\0'));
    writeFatSectors(output, layout);
    writeDifatSectors(output, layout);
    writeDirectorySector(output, static_cast<std::uint32_t>(streamSize));
    output.Flush();
}

} // namespace relata
