#pragma once
// The container of a workbook: a compound document with 512-byte sectors
// holding one stream, "Workbook", in regular sectors. Layout: header, the
// stream's sectors, the FAT sectors, the DIFAT sectors when more FAT sectors
// are needed than the header lists (109), then one directory sector.

#include <cstdint>
#include <functional>

namespace relata {

class BufferedOutput;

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

// Writes the container around a stream of streamSize bytes, which
// writeStream writes into output when its place comes.
void WriteCompoundDocument(BufferedOutput& output, std::uint64_t streamSize,
                           const std::function<void(BufferedOutput&)>& writeStream);

} // namespace relata
