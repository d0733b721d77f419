#pragma once
// Points and rectangles in whole pixels. A rectangle's right and bottom lie
// just outside it, so its width is right - left.

#include <algorithm>
#include <compare>
#include <cstdint>

namespace relata {

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;

    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }

    // True when the two share at least one pixel; an empty rectangle meets nothing.
    bool intersects(const Rect& other) const
    {
        return !isEmpty() && !other.isEmpty() && std::max(left, other.left) < std::min(right, other.right)
            && std::max(top, other.top) < std::min(bottom, other.bottom);
    }
};

} // namespace relata
