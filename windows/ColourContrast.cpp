#include "windows/ColourContrast.h"

#include <algorithm>
#include <cmath>

namespace relata {
namespace {

double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

double RelativeLuminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor MixedToward(const QColor& colour, const QColor& background, double fraction)
{
    const QColor from = colour.toRgb();
    const QColor to = background.toRgb();
    // In 8-bit channels, as a picture holds it, so that the contrast measured is the one drawn.
    const auto mix = [fraction](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * fraction)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

QColor WithContrast(const QColor& colour, const QColor& background, double ratio)
{
    const QColor rgb = colour.toRgb();
    if (ContrastRatio(rgb, background) >= ratio)
        return rgb;
    const QColor extreme = ContrastRatio(Qt::black, background) >= ContrastRatio(Qt::white, background)
                               ? QColor(Qt::black)
                               : QColor(Qt::white);
    // Contrast grows steadily on the way to the extreme: the smallest step that reaches it.
    for (int step = 1; step <= 20; ++step) {
        const QColor moved = MixedToward(rgb, extreme, step / 20.0);
        if (ContrastRatio(moved, background) >= ratio)
            return moved;
    }
    return extreme;
}

} // namespace relata
