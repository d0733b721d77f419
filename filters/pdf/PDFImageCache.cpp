#include "filters/pdf/PDFImageCache.h"

namespace relata {

// 64-bit FNV-1a: stable from run to run, so that equal documents stay equal.
std::uint64_t PdfImageCache::FingerprintOf(std::string_view data)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : data) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash ^ data.size();
}

} // namespace relata
