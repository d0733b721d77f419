#include "platform/TextMeasurer.h"

#include "platform/Cp1252.h"

#include <QFontMetrics>
#include <QImage>

#include <cmath>

namespace relata {
namespace {

constexpr int kScreenPixelsPerInch = 96;

QFontMetrics metricsFor(const CanvasFont& font)
{
    // A 1 x 1 image at 96 dots per inch stands in for the screen.
    thread_local QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return QFontMetrics(ToQFont(font, kScreenPixelsPerInch), &device);
}

} // namespace

QFont ToQFont(const CanvasFont& font, int devicePixelsPerInch)
{
    QFont result(fromCp1252(font.name));
    const int ppi = devicePixelsPerInch > 0 ? devicePixelsPerInch : kScreenPixelsPerInch;
    int pixels = static_cast<int>(std::lround(static_cast<double>(font.size) * ppi / 72.0));
    if (font.size == 0 && font.height != 0)
        pixels = std::abs(font.height);
    result.setPixelSize(std::max(1, pixels));
    result.setBold(font.style & fsBold);
    result.setItalic(font.style & fsItalic);
    result.setUnderline(font.style & fsUnderline);
    result.setStrikeOut(font.style & fsStrikeOut);
    if (font.pitch == FontPitch::Fixed)
        result.setFixedPitch(true);
    result.setKerning(false); // the platform measured text without kerning
    // Whole-pixel advances per character, as the platform measured them.
    result.setHintingPreference(QFont::PreferFullHinting);
    return result;
}

int MeasureTextWidth(const CanvasFont& font, std::string_view text)
{
    return metricsFor(font).horizontalAdvance(fromCp1252(text));
}

int MeasureTextHeight(const CanvasFont& font, std::string_view text)
{
    (void)text; // a single line: every text of a font is as high as the font
    return metricsFor(font).height();
}

} // namespace relata
