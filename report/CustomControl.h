#pragma once
// The base of every control a band holds: a named box in band coordinates
// (pixels at 96 per inch, from the band's top-left corner) that puts its
// objects on the page when its band prints.
//
// Printing a band happens in two passes: first every control fixes its
// contents (Prepare: its text and, when it sizes itself, its box), then each
// prints (Print): a background step under a new group id, with a fill when
// the control is not transparent, then its contents under another new id.

#include "platform/CanvasTypes.h"
#include "core/Geometry.h"

#include <string>

namespace relata {

class PrintContext;

// A control's contents for one print of its band.
struct PreparedControl {
    Rect box;          // band coordinates, after auto-size
    std::string text;  // Windows-1252; empty for a shape
    int textWidth = -1;  // of text followed by one blank, in the control's font; -1 when not measured
    int textHeight = -1;
    bool number = false; // a number, which must never be shown cut (it would read as another number)
};

class TRLCustomControl {
public:
    explicit TRLCustomControl(std::string name) : Name(std::move(name)) {}
    virtual ~TRLCustomControl() = default;
    TRLCustomControl(const TRLCustomControl&) = delete;
    TRLCustomControl& operator=(const TRLCustomControl&) = delete;

    // The design box as a rectangle in band coordinates.
    Rect DesignRect() const { return {Left, Top, Left + Width, Top + Height}; }

    // Fixes the contents for this print, starting afresh from the design box.
    virtual PreparedControl Prepare(PrintContext& context) const;
    // Puts the control's objects on context.page(), moved from band
    // coordinates by origin (the band's top-left corner on the page). The
    // page's objects may take over what prepared holds (its text).
    void Print(PrintContext& context, PreparedControl& prepared, Point origin) const;

    std::string Name;
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool Visible = true;
    bool Transparent = true;
    relata::Color Color = clWhite; // the background of a control that is not transparent

protected:
    // The text or shape, after the background step took its group id.
    virtual void PrintContents(PrintContext& context, PreparedControl& prepared, Point origin) const = 0;
};

// rect moved by origin.
Rect OffsetRect(const Rect& rect, Point origin);

} // namespace relata
