/*
 * Prints a band in two passes over its controls, using a buffer that belongs to the context and is
 * cleared for each band. Both passes run in the same order.
 */
#include "report/Band.h"

#include "report/PrintContext.h"
#include "pagemodel/GraphicObjects.h"
#include "pagemodel/GraphicSurface.h"

namespace relata {

TRLBand::~TRLBand() = default;

void TRLBand::Print(PrintContext& context, const Rect& bounds) const
{
    std::vector<PreparedControl>& prepared = context.preparedControls();
    prepared.clear();
    // A hidden control still takes an empty slot, so prepared[i] always belongs to controls_[i]
    // below.
    for (const auto& control : controls_)
        prepared.push_back(control->Visible ? control->Prepare(context) : PreparedControl{});

    TRLGraphicSurface& page = context.page();
    NewGroupId();
    page.SetClipRect(bounds);
    if (!Transparent) {
        page.SetBrush({Color, BrushStyle::Solid});
        page.FillRect(bounds);
    }
    page.ResetClipRect();

    page.SetClipRect(bounds);
    const Point origin{bounds.left, bounds.top};
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i]->Visible)
            controls_[i]->Print(context, prepared[i], origin);
    }
    page.ResetClipRect();
}

} // namespace relata
