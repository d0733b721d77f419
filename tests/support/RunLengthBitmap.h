#pragma once
// Run-length-encoded bitmaps (RLE8, RLE4) made from their codes, in the form a
// page's image object holds ("BMP" + the file). The default is a bitmap of
// any size in a few dozen bytes: its pixels end at once ("end of bitmap"),
// which readers take as the rest left as it is.

#include "core/ByteStream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace relata::testing {

struct RunLengthPicture {
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bitsPerPixel = 8; // 8: RLE8, 4: RLE4
    std::vector<std::uint32_t> palette{0x00FFFFFF, 0}; // 0x00RRGGBB: white, black
    std::string codes{"\x00\x01", 2};                  // end of bitmap
};

inline std::string runLengthBitmap(const RunLengthPicture& picture)
{
    const auto pixelOffset = static_cast<std::uint32_t>(14 + 40 + 4 * picture.palette.size());
    const auto codeBytes = static_cast<std::uint32_t>(picture.codes.size());
    ByteWriter file;
    file.writeUInt16(0x4D42);
    file.writeUInt32(pixelOffset + codeBytes);
    file.writeUInt32(0);
    file.writeUInt32(pixelOffset);
    file.writeUInt32(40);
    file.writeInt32(picture.width);
    file.writeInt32(picture.height);
    file.writeUInt16(1);
    file.writeUInt16(picture.bitsPerPixel);
    file.writeUInt32(picture.bitsPerPixel == 4 ? 2 : 1); // BI_RLE4, BI_RLE8
    file.writeUInt32(codeBytes);
    file.writeInt32(0);
    file.writeInt32(0);
    file.writeUInt32(static_cast<std::uint32_t>(picture.palette.size()));
    file.writeUInt32(0);
    for (const std::uint32_t colour : picture.palette)
        file.writeUInt32(colour);
    file.writeBytes(picture.codes);
    return "BMP" + file.take();
}

inline std::string runLengthBitmap(std::int32_t width, std::int32_t height)
{
    return runLengthBitmap(RunLengthPicture{.width = width, .height = height});
}

// 40 x 30 pixels of which the codes set a few in the bottom rows, index 1
// (red): a run cut by the end of its line, one after a jump, then the end of
// the bitmap. The rest is left to the decoder; the palette's first colour is
// a blue, 0x336699.
inline std::string sparseRunLengthBitmap()
{
    using namespace std::string_literals;
    return runLengthBitmap(RunLengthPicture{.width = 40,
                                            .height = 30,
                                            .palette = {0x00336699, 0x00CC0000},
                                            .codes = "\x05\x01\x00\x00\x00\x02\x07\x02\x03\x01\x00\x01"s});
}

} // namespace relata::testing
