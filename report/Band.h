#pragma once
// A band: a horizontal strip of the page that holds controls and prints as
// a whole, where its type says (see TRLBandType). Bands never split across
// pages and keep their design height.

#include "report/ReportTypes.h"
#include "report/CustomControl.h"

#include <memory>
#include <string>
#include <vector>

namespace relata {

class TRLBand {
public:
    TRLBand(std::string name, TRLBandType bandType) : Name(std::move(name)), BandType(bandType) {}
    ~TRLBand();
    TRLBand(const TRLBand&) = delete;
    TRLBand& operator=(const TRLBand&) = delete;

    // Appends a control; controls print in the order they were added.
    template <class Control>
    Control& Add(std::string name)
    {
        auto control = std::make_unique<Control>(std::move(name));
        Control& added = *control;
        controls_.push_back(std::move(control));
        return added;
    }

    // Puts the band's objects on context.page() with the band's rectangle at
    // bounds: its background step (a set-clip and a reset-clip object for
    // bounds, with a fill between them when the band is not transparent),
    // then a set-clip for bounds, every visible control's objects moved to
    // the band's place, and a reset-clip. The controls' contents are all
    // fixed first, so a missing field fails before anything of the band is
    // on the page.
    void Print(PrintContext& context, const Rect& bounds) const;

    std::string Name;
    TRLBandType BandType = btDetail;
    // Design place in its report or group; at run time bands stack downwards
    // from the top of the page, and only Height counts.
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool Visible = true;
    bool Transparent = true;
    relata::Color Color = clWhite;

private:
    std::vector<std::unique_ptr<TRLCustomControl>> controls_;
};

} // namespace relata
