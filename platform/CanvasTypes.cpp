/*
 * Turns colour values into plain RGB through a fixed table, and derives a font's pixel height from
 * its point size.
 */
#include "platform/CanvasTypes.h"

#include <array>
#include <cmath>

namespace relata {
namespace {

// The classic Windows system colours, by index, as 0x00BBGGRR.
constexpr std::array<Color, 31> kSystemColors = {
    0xC8D0D4, 0xA56E3A, 0x6A240A, 0x808080, 0xC8D0D4, 0xFFFFFF, 0x000000, 0x000000,
    0x000000, 0xFFFFFF, 0xC8D0D4, 0xC8D0D4, 0x808080, 0x6A240A, 0xFFFFFF, 0xC8D0D4,
    0x808080, 0x808080, 0x000000, 0xC8D0D4, 0xFFFFFF, 0x404040, 0xC8D0D4, 0x000000,
    0xE1FFFF, 0xB5B5B5, 0x800000, 0xF0CAA6, 0xC0C0C0, 0xFF9933, 0xC8D0D4,
};

} // namespace

Color ColorToRGB(Color color)
{
    if ((color & 0xFF000000) == clSystemColor) {
        const std::size_t index = color & 0xFF;
        // Index 15 (clBtnFace) gives 0xC8D0D4; 31 and above fall back to black.
        return index < kSystemColors.size() ? kSystemColors[index] : clBlack;
    }
    return color & 0x00FFFFFF;
}

// Uses pixelsPerInch as it stands, so set that first: 8 points at 96 is 10.67, giving height -11.
void CanvasFont::setSize(int points)
{
    size = points;
    // MulDiv rounds halves away from zero.
    height = -static_cast<int>(std::lround(static_cast<double>(points) * pixelsPerInch / 72.0));
}

} // namespace relata
