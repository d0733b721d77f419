#pragma once
// A run-length-encoded 8-bit bitmap of any size in a few dozen bytes: its
// pixels end at once ("end of bitmap"), which readers take as the rest left
// as it is. In the form a page's image object holds ("BMP" + the file).

#include "core/ByteStream.h"

#include <cstdint>
#include <string>

namespace relata::testing {

inline std::string runLengthBitmap(std::int32_t width, std::int32_t height)
{
    const std::string pixels("\x00\x01", 2); // end of bitmap
    constexpr std::uint32_t kPixelOffset = 14 + 40 + 2 * 4;
    ByteWriter file;
    file.writeUInt16(0x4D42);
    file.writeUInt32(kPixelOffset + std::uint32_t(pixels.size()));
    file.writeUInt32(0);
    file.writeUInt32(kPixelOffset);
    file.writeUInt32(40);
    file.writeInt32(width);
    file.writeInt32(height);
    file.writeUInt16(1);
    file.writeUInt16(8);
    file.writeUInt32(1); // BI_RLE8
    file.writeUInt32(std::uint32_t(pixels.size()));
    file.writeInt32(0);
    file.writeInt32(0);
    file.writeUInt32(2); // colours: white, black
    file.writeUInt32(0);
    file.writeUInt32(0x00FFFFFF);
    file.writeUInt32(0);
    file.writeBytes(pixels);
    return "BMP" + file.take();
}

} // namespace relata::testing
