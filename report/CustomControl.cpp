/*
 * Gives controls their default contents and the background step, then leaves the drawing to
 * PrintContents. The fill uses the prepared box, so it follows a control that sized itself.
 */
#include "report/CustomControl.h"

#include "report/PrintContext.h"
#include "pagemodel/GraphicObjects.h"
#include "pagemodel/GraphicSurface.h"

namespace relata {

Rect OffsetRect(const Rect& rect, Point origin)
{
    return {rect.left + origin.x, rect.top + origin.y, rect.right + origin.x, rect.bottom + origin.y};
}

PreparedControl TRLCustomControl::Prepare(PrintContext&) const
{
    PreparedControl prepared;
    prepared.box = DesignRect();
    return prepared;
}

void TRLCustomControl::Print(PrintContext& context, PreparedControl& prepared, Point origin) const
{
    TRLGraphicSurface& page = context.page();
    NewGroupId();
    if (!Transparent) {
        page.SetBrush({Color, BrushStyle::Solid});
        page.FillRect(OffsetRect(prepared.box, origin));
    }
    // Both ids are taken even when nothing is filled, so the numbering does not depend on
    // Transparent.
    NewGroupId();
    PrintContents(context, prepared, origin);
}

} // namespace relata
