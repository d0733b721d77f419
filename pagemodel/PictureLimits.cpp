/*
 * Works out a page's pixel ceiling and compares a picture's area with it, so a long, narrow
 * picture passes while its area fits.
 */
#include "pagemodel/PictureLimits.h"

#include "pagemodel/GraphicSurface.h"

#include <algorithm>

namespace relata {
namespace {

constexpr std::int64_t kMostZoom = 4;
// Four times this is 2^30 a side, so the ceiling never exceeds 2^60.
constexpr std::int64_t kLongestSide = std::int64_t(1) << 28; // keeps the product inside 64 bits

} // namespace

std::int64_t MostPicturePixels(const TRLGraphicSurface& page)
{
    const std::int64_t width = std::clamp<std::int64_t>(page.Width(), 1, kLongestSide) * kMostZoom;
    const std::int64_t height = std::clamp<std::int64_t>(page.Height(), 1, kLongestSide) * kMostZoom;
    return width * height;
}

bool PictureFitsPage(const TRLGraphicSurface& page, std::int64_t width, std::int64_t height)
{
    return width * height <= MostPicturePixels(page);
}

} // namespace relata
