#pragma once
// The base of the controls that print one line of text (labels, data texts,
// system information): font, alignment in the box, vertical layout, and
// auto-size, which fits the box to the text.

#include "report/ReportTypes.h"
#include "report/CustomControl.h"

namespace relata {

class TRLCustomText : public TRLCustomControl {
public:
    using TRLCustomControl::TRLCustomControl;

    // The text, and with AutoSize the box resized to the text followed by one
    // blank, keeping the edge (or centre) that the alignment and layout hold.
    PreparedControl Prepare(PrintContext& context) const override;
    // Prepare for a text already known.
    PreparedControl PrepareText(PrintContext& context, std::string text) const;

    // The text this control shows on the page being composed, Windows-1252.
    virtual std::string Text(PrintContext& context) const = 0;

    CanvasFont Font;
    TextAlignment Alignment = taLeftJustify;
    TextLayout Layout = tlTop;
    bool AutoSize = true;

protected:
    // One text object: clear brush, the control's font, the origin keeping
    // half a blank from the aligned edge; clipped to its box unless the
    // control sizes itself. The object takes the prepared text.
    void PrintContents(PrintContext& context, PreparedControl& prepared, Point origin) const override;
};

} // namespace relata
