/*
 * Computes the picture fingerprint by handing the bytes to Fingerprint64.
 */
#include "filters/pdf/PDFImageCache.h"

#include "core/TextUtils.h"

namespace relata {

std::uint64_t PDFImageCache::FingerprintOf(std::string_view data)
{
    return Fingerprint64(data);
}

} // namespace relata
