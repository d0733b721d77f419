#include "filters/pdf/PDFDeflate.h"

#include <zlib.h>

#include <new>
#include <stdexcept>
#include <string>

namespace relata {

void DeflateInto(std::string_view bytes, ByteBuffer& compressed)
{
    // Level 3: the 100,000-product list becomes 11.3 MB instead of 83 MB for
    // 0.4 s more than the plain file; zlib's default level 6 saves another
    // 1.3 MB but takes 1.1 s more, longer than writing the plain file itself.
    constexpr int kLevel = 3;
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
