#pragma once
// The container of a workbook: a compound document with 512-byte sectors
// holding one stream, "Workbook", in regular sectors. Layout: header, the
// stream's sectors, the FAT sectors, the DIFAT sectors when more FAT sectors
// are needed than the header lists (109), then one directory sector.

#include <cstdint>

namespace relata {

class BufferedOutput;
class XLSStreamFile;

struct CompoundLayout {
    std::uint32_t streamSectors = 0; // w
    std::uint32_t fatSectors = 0;    // f
    std::uint32_t difatSectors = 0;  // d
    std::uint32_t directorySector() const { return streamSectors + fatSectors + difatSectors; }
};

inline constexpr std::uint32_t CompoundSectorSize = 512;
inline constexpr std::uint32_t CompoundHeaderFatEntries = 109;

// The smallest FAT (and DIFAT) that lists every sector of a stream of size bytes.
CompoundLayout CompoundLayoutFor(std::uint64_t streamSize);

// Writes the container around stream, which is streamSize bytes long and
// rewound for reading.
void WriteCompoundDocument(BufferedOutput& output, XLSStreamFile& stream, std::uint64_t streamSize);

} // namespace relata
