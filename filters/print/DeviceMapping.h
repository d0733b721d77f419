#pragma once
// From page pixels to printer dots: a page is stretched into the sheet's
// rectangle on the printer's drawing surface.

#include "pagemodel/Units.h"
#include "core/Geometry.h"

#include <algorithm>
#include <cstdint>

namespace relata {

struct DeviceMapping {
    Rect printerRect;
    double scaleX = 1.0;
    double scaleY = 1.0;

    // A page of width and height stretched into printerRect; a side of 0
    // keeps scale 1.
    static DeviceMapping forPage(const Rect& printerRect, std::int32_t width, std::int32_t height)
    {
        return {printerRect, width == 0 ? 1.0 : static_cast<double>(printerRect.width()) / width,
                height == 0 ? 1.0 : static_cast<double>(printerRect.height()) / height};
    }

    std::int32_t deviceX(std::int32_t x) const { return WrappingAdd(RoundToInt32(x * scaleX), printerRect.left); }
    std::int32_t deviceY(std::int32_t y) const { return WrappingAdd(RoundToInt32(y * scaleY), printerRect.top); }
    Point devicePoint(const Point& point) const { return {deviceX(point.x), deviceY(point.y)}; }
    // An object that collapses at this scale still covers one dot.
    Rect deviceRect(const Rect& rect) const
    {
        Rect result{deviceX(rect.left), deviceY(rect.top), deviceX(rect.right), deviceY(rect.bottom)};
        result.right = std::max(result.right, result.left + 1);
        result.bottom = std::max(result.bottom, result.top + 1);
        return result;
    }
};

} // namespace relata
