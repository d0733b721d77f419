// Drawing pages and their objects on a canvas. Every object kind's PaintTo and
// the page's PaintTo are here together; the drawing itself is still to come,
// so for now nothing is drawn.

#include "pagemodel/GraphicObjects.h"
#include "pagemodel/GraphicSurface.h"
#include "platform/Canvas.h"

namespace relata {

void TRLPixelObject::PaintTo(Canvas&, int, int, double, double) {}
void TRLLineObject::PaintTo(Canvas&, int, int, double, double) {}
void TRLRectangleObject::PaintTo(Canvas&, int, int, double, double) {}
void TRLTextObject::PaintTo(Canvas&, int, int, double, double) {}
void TRLFillRectObject::PaintTo(Canvas&, int, int, double, double) {}
void TRLEllipseObject::PaintTo(Canvas&, int, int, double, double) {}
void TRLPolygonObject::PaintTo(Canvas&, int, int, double, double) {}
void TRLPolylineObject::PaintTo(Canvas&, int, int, double, double) {}
void TRLImageObject::PaintTo(Canvas&, int, int, double, double) {}
void TRLSetClipRectObject::PaintTo(Canvas&, int, int, double, double) {}
void TRLResetClipRectObject::PaintTo(Canvas&, int, int, double, double) {}

void TRLGraphicSurface::PaintTo(Canvas&, const Rect&) {}

} // namespace relata
