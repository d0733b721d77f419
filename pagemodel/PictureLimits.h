#pragma once
// How large a picture a page may hold. A page drawn at four times its size
// shows at most that many pixels, so a picture or a shape's bitmap beyond it
// shows nothing more: it only comes from a damaged or hostile page file, and a
// few bytes of run-length-encoded bitmap would otherwise become hundreds of
// megabytes of PDF or web-page pictures.

#include <cstdint>

namespace relata {

class TRLGraphicSurface;

// Four times the page's width by four times its height (a page without a size
// counts as one pixel square).
std::int64_t MostPicturePixels(const TRLGraphicSurface& page);

bool PictureFitsPage(const TRLGraphicSurface& page, std::int64_t width, std::int64_t height);

} // namespace relata
