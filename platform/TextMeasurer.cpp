#include "platform/TextMeasurer.h"

#include "core/Cp1252.h"

#include <QFontMetrics>
#include <QImage>

#include <array>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace relata {
namespace {

constexpr int kScreenPixelsPerInch = 96;

// A 1 x 1 image at 96 dots per inch stands in for the screen.
QImage* screenDevice()
{
    thread_local QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return &device;
}

QFontMetrics metricsFor(const CanvasFont& font)
{
    return QFontMetrics(ToQFont(font, kScreenPixelsPerInch), screenDevice());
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

// A line's width is the sum of its glyphs' advances (kerning is off), each a
// whole number of 1/64 pixels, rounded once at the end. So a text whose
// characters each stand for their own glyph measures as the sum of the
// characters' advances, without shaping it. What could change a glyph is the
// font's own substitutions (ligatures such as "fi"); every pair of
// neighbouring characters is therefore checked once, by shaping the pair, and
// a text holding a pair whose width is not the sum of its two characters is
// shaped whole, as before. Control characters (a tab's width depends on where
// it stands) are always shaped whole.
class FontAdvances {
public:
    explicit FontAdvances(const CanvasFont& font) : font_(font), metrics_(ToQFont(font, kScreenPixelsPerInch), screenDevice()) {}

    bool isFor(const CanvasFont& font) const
    {
        return font.size == font_.size && font.height == font_.height && font.style == font_.style
            && font.pitch == font_.pitch && font.name == font_.name;
    }

    int height()
    {
        if (!height_)
            height_ = metricsFor(font_).height();
        return *height_;
    }

    // The width in whole pixels, or nothing when the text must be shaped whole.
    std::optional<int> width(std::string_view text)
    {
        std::int64_t sum = 0;
        unsigned char previous = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if (byte < 0x20 || (i > 0 && !addsUp(previous, byte)))
                return std::nullopt;
            sum += advance(byte);
            previous = byte;
        }
        // Rounded as Qt rounds its fixed-point widths: halves up.
        return static_cast<int>((sum + 32) >> 6);
    }

private:
    enum PairState : std::uint8_t { Unknown, AddsUp, Differs };

    std::int64_t measured(std::string_view text) const
    {
        return std::llround(metrics_.horizontalAdvance(fromCp1252(text)) * 64);
    }

    std::int64_t advance(unsigned char byte)
    {
        if (!known_[byte]) {
            const char text[1] = {static_cast<char>(byte)};
            advances_[byte] = measured(std::string_view(text, 1));
            known_[byte] = true;
        }
        return advances_[byte];
    }

    bool addsUp(unsigned char first, unsigned char second)
    {
        PairState& state = pairs_[static_cast<std::size_t>(first) << 8 | second];
        if (state == Unknown) {
            const char text[2] = {static_cast<char>(first), static_cast<char>(second)};
            state = measured(std::string_view(text, 2)) == advance(first) + advance(second) ? AddsUp : Differs;
        }
        return state == AddsUp;
    }

    CanvasFont font_;
    QFontMetricsF metrics_;
    std::array<std::int64_t, 256> advances_{};
    std::bitset<256> known_;
    std::vector<PairState> pairs_ = std::vector<PairState>(256 * 256, Unknown);
    std::optional<int> height_;
};

class AdvanceTables {
public:
    FontAdvances& forFont(const CanvasFont& font)
    {
        if (last_ != nullptr && last_->isFor(font))
            return *last_;
        for (const auto& table : tables_) {
            if (table->isFor(font))
                return *(last_ = table.get());
        }
        if (tables_.size() >= kMaxFonts) {
            tables_.clear();
            last_ = nullptr;
        }
        return *(last_ = tables_.emplace_back(std::make_unique<FontAdvances>(font)).get());
    }

private:
    static constexpr std::size_t kMaxFonts = 64;
    std::vector<std::unique_ptr<FontAdvances>> tables_;
    FontAdvances* last_ = nullptr;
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

namespace {

AdvanceTables& advanceTables()
{
    thread_local AdvanceTables tables;
    return tables;
}

} // namespace

int MeasureTextWidth(const CanvasFont& font, std::string_view text)
{
    if (const std::optional<int> width = advanceTables().forFont(font).width(text))
        return *width;
    thread_local WidthCache cache;
    return cache.width(font, text);
}

int MeasureTextHeight(const CanvasFont& font, std::string_view text)
{
    (void)text; // a single line: every text of a font is as high as the font
    return advanceTables().forFont(font).height();
}

} // namespace relata
