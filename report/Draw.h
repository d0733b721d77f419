#pragma once
// A shape drawn with a pen and filled with a brush.

#include "report/ReportTypes.h"
#include "report/CustomControl.h"

namespace relata {

class TRLDraw : public TRLCustomControl {
public:
    using TRLCustomControl::TRLCustomControl;

    TRLDrawKind DrawKind = dkRectangle;
    CanvasPen Pen;     // black, one pixel, solid
    CanvasBrush Brush; // white, solid

protected:
    // dkRectangle: one polygon through the corners of the box, drawn inside
    // it (the right and bottom corners one pen width in).
    void PrintContents(PrintContext& context, PreparedControl& prepared, Point origin) const override;
};

} // namespace relata
