#include "filters/pdf/PDFDeflate.h"

#include <zlib.h>

#include <new>
#include <stdexcept>
#include <string>

namespace relata {

void DeflateInto(std::string_view bytes, ByteBuffer& compressed)
{
    // Level 6, zlib's default: a price list shrinks about as far as at level
    // 9, at a fraction of its time.
    constexpr int kLevel = Z_DEFAULT_COMPRESSION;
    compressed.Clear();
    auto room = compressBound(static_cast<uLong>(bytes.size()));
    auto* out = reinterpret_cast<Bytef*>(compressed.Reserve(room));
    const int status = compress2(out, &room, reinterpret_cast<const Bytef*>(bytes.data()),
                                 static_cast<uLong>(bytes.size()), kLevel);
    if (status == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (status != Z_OK) // compressBound leaves room for any input
        throw std::logic_error("deflate failed with zlib status " + std::to_string(status));
    compressed.Commit(reinterpret_cast<const char*>(out) + room);
}

} // namespace relata
