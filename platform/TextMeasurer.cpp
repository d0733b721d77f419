#include "platform/TextMeasurer.h"

#include "platform/Cp1252.h"

#include <QFontMetrics>
#include <QImage>

#include <cmath>
#include <string>
#include <unordered_map>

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

// What decides a measurement: everything of the font that reaches its Qt
// font, then the text.
std::string measureKey(const CanvasFont& font, std::string_view text)
{
    std::string key;
    key.reserve(font.name.size() + text.size() + 24);
    key += font.name;
    key += '\0';
    key += std::to_string(font.size);
    key += ' ';
    key += std::to_string(font.height);
    key += ' ';
    key += static_cast<char>('0' + (font.style & 0x0f));
    key += static_cast<char>('0' + static_cast<int>(font.pitch));
    key += '\0';
    key += text;
    return key;
}

// Shaping a text through Qt costs far more than looking it up, and a price
// list measures the same few thousand prices and captions again and again.
// The table is per thread, as Qt's font objects are, and starts afresh when
// it grows large, so memory stays bounded on lists of any length.
class WidthCache {
public:
    int width(const CanvasFont& font, std::string_view text)
    {
        std::string key = measureKey(font, text);
        if (const auto found = widths_.find(key); found != widths_.end())
            return found->second;
        if (widths_.size() >= kMaxEntries)
            widths_.clear();
        const int result = metricsFor(font).horizontalAdvance(fromCp1252(text));
        widths_.emplace(std::move(key), result);
        return result;
    }

private:
    static constexpr std::size_t kMaxEntries = 1 << 16;
    std::unordered_map<std::string, int> widths_;
};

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
    thread_local WidthCache cache;
    return cache.width(font, text);
}

int MeasureTextHeight(const CanvasFont& font, std::string_view text)
{
    (void)text; // a single line: every text of a font is as high as the font
    thread_local std::unordered_map<std::string, int> heights;
    std::string key = measureKey(font, {});
    if (const auto found = heights.find(key); found != heights.end())
        return found->second;
    if (heights.size() >= 256)
        heights.clear();
    const int height = metricsFor(font).height();
    heights.emplace(std::move(key), height);
    return height;
}

} // namespace relata
