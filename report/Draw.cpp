#include "report/Draw.h"

#include "report/PrintContext.h"
#include "pagemodel/GraphicSurface.h"

#include <algorithm>

namespace relata {

void TRLDraw::PrintContents(PrintContext& context, PreparedControl& prepared, Point origin) const
{
    TRLGraphicSurface& page = context.page();
    const Rect box = OffsetRect(prepared.box, origin);
    // A pen wider than one pixel is centred on the outline, so the outline
    // moves in by half its width to stay inside the box.
    const int pen = std::max(1, Pen.width);
    const std::int32_t left = box.left + pen / 2;
    const std::int32_t top = box.top + pen / 2;
    const std::int32_t right = box.right - 1 - (pen - 1) / 2;
    const std::int32_t bottom = box.bottom - 1 - (pen - 1) / 2;
    page.SetPen(Pen);
    page.SetBrush(Brush);
    switch (DrawKind) {
    case dkRectangle: page.Polygon({{left, top}, {right, top}, {right, bottom}, {left, bottom}}); break;
    }
}

} // namespace relata
