#pragma once
// Content streams compressed with zlib's deflate, for the /FlateDecode filter
// that every reader since PDF 1.2 understands.

#include "filters/ByteBuffer.h"

#include <string_view>

namespace relata {

// Replaces compressed's bytes with bytes in the zlib format (header, deflate
// data, checksum). Throws std::bad_alloc when zlib finds no memory.
void DeflateInto(std::string_view bytes, ByteBuffer& compressed);

} // namespace relata
