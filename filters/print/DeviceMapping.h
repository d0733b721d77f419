#pragma once
// From page pixels to printer dots: a page is stretched into the sheet's
// rectangle on the printer's drawing surface.

#include "pagemodel/Units.h"
#include "platform/Geometry.h"

#include <algorithm>
#include <cstdint>

namespace relata {

struct DeviceMapping {
    Rect printerRect;
    double scaleX = 1.0;
    double scaleY = 1.0;

    // A page of width and height stretched into printerRect; a side of 0
    // keeps scale 1.
    static DeviceMapping ForPage(const Rect& printerRect, std::int32_t width, std::int32_t height)
    {
        return {printerRect, width == 0 ? 1.0 : static_cast<double>(printerRect.width()) / width,
                height == 0 ? 1.0 : static_cast<double>(printerRect.height()) / height};
    }

    std::int32_t DeviceX(std::int32_t x) const { return WrappingAdd(RoundToInt32(x * scaleX), printerRect.left); }
    std::int32_t DeviceY(std::int32_t y) const { return WrappingAdd(RoundToInt32(y * scaleY), printerRect.top); }
    Point DevicePoint(const Point& point) const { return {DeviceX(point.x), DeviceY(point.y)}; }
    // An object that collapses at this scale still covers one dot.
    Rect DeviceRect(const Rect& rect) const
    {
        Rect result{DeviceX(rect.left), DeviceY(rect.top), DeviceX(rect.right), DeviceY(rect.bottom)};
        result.right = std::max(result.right, result.left + 1);
        result.bottom = std::max(result.bottom, result.top + 1);
        return result;
    }
};

} // namespace relata
