#include "platform/Canvas.h"

#include "core/Cp1252.h"
#include "platform/Graphic.h"
#include "platform/TextMeasurer.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace relata {
namespace {

QColor toQColor(Color color)
{
    const Color rgb = ColorToRGB(color);
    return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>((rgb >> 16) & 0xFF));
}

Color fromQRgb(QRgb rgb)
{
    return static_cast<Color>(qRed(rgb)) | static_cast<Color>(qGreen(rgb)) << 8 | static_cast<Color>(qBlue(rgb)) << 16;
}

// Inclusive pixel bounds to the QRect that covers exactly them.
QRect pixelRect(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// How the pen mode combines the pen and brush colours with the device.
struct Mix {
    bool draws = true;
    QPainter::CompositionMode composition = QPainter::CompositionMode_SourceOver;
    std::optional<Color> color; // replaces the pen or brush colour
};

Mix mixFor(PenMode mode, bool rasterOps)
{
    using CM = QPainter::CompositionMode;
    const auto op = [rasterOps](CM composition) {
        return Mix{true, rasterOps ? composition : QPainter::CompositionMode_SourceOver, std::nullopt};
    };
    switch (mode) {
    case PenMode::Black: return Mix{true, QPainter::CompositionMode_SourceOver, clBlack};
    case PenMode::White: return Mix{true, QPainter::CompositionMode_SourceOver, clWhite};
    case PenMode::Nop: return Mix{false, QPainter::CompositionMode_SourceOver, std::nullopt};
    case PenMode::Not: return op(QPainter::RasterOp_NotDestination);
    case PenMode::Copy: return Mix{};
    case PenMode::NotCopy: return op(QPainter::RasterOp_NotSource);
    case PenMode::MergePenNot: return op(QPainter::RasterOp_SourceOrNotDestination);
    case PenMode::MaskPenNot: return op(QPainter::RasterOp_SourceAndNotDestination);
    case PenMode::MergeNotPen: return op(QPainter::RasterOp_NotSourceOrDestination);
    case PenMode::MaskNotPen: return op(QPainter::RasterOp_NotSourceAndDestination);
    case PenMode::Merge: return op(QPainter::RasterOp_SourceOrDestination);
    case PenMode::NotMerge: return op(QPainter::RasterOp_NotSourceAndNotDestination);
    case PenMode::Mask: return op(QPainter::RasterOp_SourceAndDestination);
    case PenMode::NotMask: return op(QPainter::RasterOp_NotSourceOrNotDestination);
    case PenMode::Xor: return op(QPainter::RasterOp_SourceXorDestination);
    case PenMode::NotXor: return op(QPainter::RasterOp_NotSourceXorDestination);
    }
    return Mix{};
}

// The dash pattern of a thin styled pen, in pixels, starting with a dash.
QList<qreal> thinDashPattern(PenStyle style)
{
    switch (style) {
    case PenStyle::Dash: return {18, 6};
    case PenStyle::Dot: return {3, 3};
    case PenStyle::DashDot: return {9, 6, 3, 6};
    case PenStyle::DashDotDot: return {9, 3, 3, 3, 3, 3};
    default: return {};
    }
}

// The pattern drawing exactly the gaps of pattern: every length moves one
// place left, so dashes and gaps swap, and the line starts in the gap that
// stands for the first dash.
std::pair<QList<qreal>, qreal> gapPattern(const QList<qreal>& pattern)
{
    QList<qreal> gaps(pattern.begin() + 1, pattern.end());
    gaps.append(pattern.front());
    qreal total = 0;
    for (qreal length : pattern)
        total += length;
    return {gaps, total - pattern.front()};
}

Qt::BrushStyle qtBrushStyle(BrushStyle style)
{
    switch (style) {
    case BrushStyle::Solid: return Qt::SolidPattern;
    case BrushStyle::Clear: return Qt::NoBrush;
    case BrushStyle::Horizontal: return Qt::HorPattern;
    case BrushStyle::Vertical: return Qt::VerPattern;
    case BrushStyle::FDiagonal: return Qt::FDiagPattern;
    case BrushStyle::BDiagonal: return Qt::BDiagPattern;
    case BrushStyle::Cross: return Qt::CrossPattern;
    case BrushStyle::DiagCross: return Qt::DiagCrossPattern;
    }
    return Qt::SolidPattern;
}

// Axis-aligned boxes keep their visible part when their corners are pulled in
// to this range, and their sizes then fit in an int.
constexpr int kFarAway = 1 << 29;

int near(int coordinate)
{
    return std::clamp(coordinate, -kFarAway, kFarAway);
}

// A box's corners brought into range and put in order, left above right and
// top above bottom, as the platform takes a rectangle either way round.
void orderedBox(int& left, int& top, int& right, int& bottom)
{
    left = near(left);
    top = near(top);
    right = near(right);
    bottom = near(bottom);
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

bool isThin(const CanvasPen& pen)
{
    return pen.width <= 1;
}

int strokeWidth(const CanvasPen& pen)
{
    return std::max(1, pen.width);
}

} // namespace

struct Canvas::Impl {
    explicit Impl(QPaintDevice& paintDevice)
        : device(paintDevice)
        , image(paintDevice.devType() == QInternal::Image ? static_cast<QImage*>(&paintDevice) : nullptr)
        , painter(&paintDevice)
    {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        rasterOps = painter.paintEngine() != nullptr && painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
        outlineText = paintDevice.devType() == QInternal::Printer
            || (painter.paintEngine() != nullptr && painter.paintEngine()->type() == QPaintEngine::Pdf);
    }

    QPaintDevice& device;
    const QImage* image;
    QPainter painter;
    bool rasterOps = false;
    // A printer puts each glyph's outline where the font places it, so the
    // ink of a text is known from its font; a screen or image also rounds
    // glyphs to its pixels, which may reach past their outlines.
    bool outlineText = false;

    // Where the ink of each Windows-1252 character of a font lies, from its
    // pen position on the baseline, and how far kerning may move a
    // character: what tells whether a text's ink stays inside a box.
    struct GlyphInk {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        int advance = 0;
    };
    struct FontInk {
        CanvasFont font;
        int pixelsPerInch = 0;
        int kerningLeft = 0;  // how far kerning may move a character to the left
        int kerningRight = 0; // and to the right
        int margin = 0;
        std::array<GlyphInk, 256> glyphs;
    };
    std::vector<FontInk> inks; // the fonts asked for last, a few

    const FontInk& fontInk(const CanvasFont& font, int pixelsPerInch, const QFontMetrics& fontMetrics)
    {
        for (const FontInk& ink : inks) {
            if (ink.pixelsPerInch == pixelsPerInch && ink.font == font)
                return ink;
        }
        if (inks.size() >= 8)
            inks.erase(inks.begin());
        FontInk& ink = inks.emplace_back();
        ink.font = font;
        ink.pixelsPerInch = pixelsPerInch;
        // No kerning pair of a text font moves a character left by a fifth
        // of the font's height, and pairs that move one right, if a font has
        // any, move it by far less than a twentieth; a sixteenth keeps the
        // clip's edge off the ink.
        ink.kerningLeft = std::max(1, fontMetrics.height() / 5);
        ink.kerningRight = std::max(1, fontMetrics.height() / 20);
        ink.margin = std::max(1, fontMetrics.height() / 16);
        for (int code = 0x20; code < 256; ++code) {
            const char byte = static_cast<char>(code);
            const QString character = fromCp1252(std::string_view(&byte, 1));
            const QRect box = fontMetrics.boundingRect(character.front());
            ink.glyphs[static_cast<std::size_t>(code)] = {box.left(), box.top(), box.right(), box.bottom(),
                                                          fontMetrics.horizontalAdvance(character.front())};
        }
        return ink;
    }
    // The canvas's clip, and the one the painter has now. A clip change costs
    // a printer's drawing surface a new graphics state in the job, so the
    // painter takes the clip only when something is drawn under it: a text's
    // own clip stays until a drawing needs another, and a clip replaced
    // before anything is drawn never reaches it.
    std::optional<QRect> clip;
    std::optional<QRect> painterClip;
    bool painterClipKnown = true;

    void usePainterClip(const std::optional<QRect>& wanted)
    {
        if (painterClipKnown && painterClip == wanted)
            return;
        if (wanted)
            painter.setClipRect(*wanted, Qt::ReplaceClip);
        else
            painter.setClipping(false);
        painterClip = wanted;
        painterClipKnown = true;
    }
    void useCanvasClip() { usePainterClip(clip); }
    // Before drawing what covers box: a box wholly inside the canvas's clip
    // is drawn the same under any clip that holds the whole box, so the
    // painter keeps the one it has when that one does. Otherwise it takes
    // the box itself, often the clip of the text drawn next in it, or, on a
    // printer, whose texts mostly need no clip of their own, the canvas's.
    void clipForBox(const QRect& box)
    {
        if (clip && !clip->contains(box)) {
            useCanvasClip();
            return;
        }
        if (painterClipKnown && (!painterClip || painterClip->contains(box)))
            return;
        if (outlineText)
            useCanvasClip();
        else
            usePainterClip(box);
    }

    // The Qt font and its metrics for the last canvas font asked for.
    std::optional<CanvasFont> cachedFont;
    int cachedPixelsPerInch = 0;
    QFont qfont;
    std::optional<QFontMetrics> metrics;
    // The advance of a space in that font, which every aligned text asks for.
    std::optional<int> spaceWidth;

    const QFontMetrics& fontMetrics(const CanvasFont& font, int pixelsPerInch)
    {
        if (!cachedFont || *cachedFont != font || cachedPixelsPerInch != pixelsPerInch) {
            cachedFont = font;
            cachedPixelsPerInch = pixelsPerInch;
            qfont = ToQFont(font, pixelsPerInch);
            metrics.emplace(qfont, &device);
            spaceWidth.reset();
        }
        return *metrics;
    }

    void setMix(const Mix& mix) { painter.setCompositionMode(mix.composition); }

    QBrush fillBrush(const CanvasBrush& brush, const Mix& mix) const
    {
        return QBrush(toQColor(mix.color.value_or(brush.color)), qtBrushStyle(brush.style));
    }

    // Fills the inclusive pixel box with the brush under the pen mode.
    void fillBox(const QRect& box, const QBrush& qbrush)
    {
        if (qbrush.style() != Qt::NoBrush && box.isValid())
            painter.fillRect(box, qbrush);
    }

    // Strokes a shape with the pen: draw(painter) draws its outline with the
    // painter's current pen and no brush. Thin styled pens first lay the brush
    // colour into their gaps when the brush is solid.
    template <typename DrawOutline>
    void stroke(const CanvasPen& pen, const CanvasBrush& brush, const Mix& mix, DrawOutline draw)
    {
        painter.setBrush(Qt::NoBrush);
        const QColor color = toQColor(mix.color.value_or(pen.color));
        if (!isThin(pen)) {
            QPen qpen(QBrush(color), strokeWidth(pen), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            painter.setPen(qpen);
            draw(painter);
            return;
        }
        QPen qpen(QBrush(color), 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        const QList<qreal> pattern = thinDashPattern(pen.style);
        if (!pattern.isEmpty()) {
            if (brush.style == BrushStyle::Solid) {
                const auto [gaps, offset] = gapPattern(pattern);
                QPen gapPen = qpen;
                gapPen.setColor(toQColor(mix.color.value_or(brush.color)));
                gapPen.setDashPattern(gaps);
                gapPen.setDashOffset(offset);
                painter.setPen(gapPen);
                draw(painter);
            }
            qpen.setDashPattern(pattern);
        }
        painter.setPen(qpen);
        draw(painter);
    }
};

Canvas::Canvas(QPaintDevice& device, int pixelsPerInch)
    : impl_(std::make_unique<Impl>(device)), pixelsPerInch_(pixelsPerInch > 0 ? pixelsPerInch : 96)
{
}

Canvas::~Canvas() = default;

void Canvas::MoveTo(int x, int y)
{
    penPos_ = Point{x, y};
}

void Canvas::LineTo(int x, int y)
{
    const Mix mix = mixFor(pen.mode, impl_->rasterOps);
    if (pen.style != PenStyle::Clear && mix.draws) {
        impl_->useCanvasClip();
        impl_->setMix(mix);
        const QPoint from(penPos_.x, penPos_.y);
        const QPoint to(x, y);
        impl_->stroke(pen, brush, mix, [&](QPainter& p) { p.drawLine(from, to); });
    }
    penPos_ = Point{x, y};
}

void Canvas::Rectangle(int left, int top, int right, int bottom)
{
    orderedBox(left, top, right, bottom);
    const Mix mix = mixFor(pen.mode, impl_->rasterOps);
    if (left == right || top == bottom || !mix.draws)
        return;
    impl_->useCanvasClip();
    impl_->setMix(mix);
    const QBrush fill = impl_->fillBrush(brush, mix);
    if (pen.style == PenStyle::Clear) {
        impl_->fillBox(pixelRect(left, top, right - 1, bottom - 1), fill);
        return;
    }
    const bool styled = !thinDashPattern(pen.style).isEmpty();
    if (isThin(pen) && styled && right - left > 2 && bottom - top > 2) {
        impl_->fillBox(pixelRect(left + 1, top + 1, right - 2, bottom - 2), fill);
        const QRect outline(left, top, right - left - 1, bottom - top - 1);
        impl_->stroke(pen, brush, mix, [&](QPainter& p) { p.drawRect(outline); });
        return;
    }
    // A solid outline band, w pixels thick, centred on the outline pixels or
    // inside them for InsideFrame; drawn as four boxes that never overlap so
    // that raster operations touch every pixel once.
    const int w = strokeWidth(pen);
    const int outward = pen.style == PenStyle::InsideFrame ? 0 : w / 2;
    const int outerLeft = left - outward;
    const int outerTop = top - outward;
    const int outerRight = pen.style == PenStyle::InsideFrame ? right - 1 : right - 1 - outward + w - 1;
    const int outerBottom = pen.style == PenStyle::InsideFrame ? bottom - 1 : bottom - 1 - outward + w - 1;
    const QBrush band(toQColor(mix.color.value_or(pen.color)));
    if (outerRight - outerLeft + 1 <= 2 * w || outerBottom - outerTop + 1 <= 2 * w) {
        impl_->fillBox(pixelRect(outerLeft, outerTop, outerRight, outerBottom), band);
        return;
    }
    impl_->fillBox(pixelRect(outerLeft + w, outerTop + w, outerRight - w, outerBottom - w), fill);
    impl_->fillBox(pixelRect(outerLeft, outerTop, outerRight, outerTop + w - 1), band);
    impl_->fillBox(pixelRect(outerLeft, outerBottom - w + 1, outerRight, outerBottom), band);
    impl_->fillBox(pixelRect(outerLeft, outerTop + w, outerLeft + w - 1, outerBottom - w), band);
    impl_->fillBox(pixelRect(outerRight - w + 1, outerTop + w, outerRight, outerBottom - w), band);
}

void Canvas::Ellipse(int left, int top, int right, int bottom)
{
    orderedBox(left, top, right, bottom);
    const Mix mix = mixFor(pen.mode, impl_->rasterOps);
    if (left == right || top == bottom || !mix.draws)
        return;
    impl_->useCanvasClip();
    impl_->setMix(mix);
    QPainter& p = impl_->painter;
    const QBrush fill = impl_->fillBrush(brush, mix);
    if (fill.style() != Qt::NoBrush) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(QRectF(left, top, right - left, bottom - top));
    }
    if (pen.style == PenStyle::Clear)
        return;
    if (isThin(pen)) {
        const QRect outline(left, top, right - left - 1, bottom - top - 1);
        impl_->stroke(pen, brush, mix, [&](QPainter& painter) { painter.drawEllipse(outline); });
        return;
    }
    const qreal inset = pen.style == PenStyle::InsideFrame ? strokeWidth(pen) / 2.0 : 0.0;
    const QRectF path = QRectF(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1).adjusted(inset, inset, -inset, -inset);
    impl_->stroke(pen, brush, mix, [&](QPainter& painter) { painter.drawEllipse(path); });
}

void Canvas::Polygon(const std::vector<Point>& points)
{
    const Mix mix = mixFor(pen.mode, impl_->rasterOps);
    if (points.size() < 2 || !mix.draws)
        return;
    QPolygon polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const Point& point : points)
        polygon.append(QPoint(point.x, point.y));
    impl_->useCanvasClip();
    impl_->setMix(mix);
    QPainter& p = impl_->painter;
    const QBrush fill = impl_->fillBrush(brush, mix);
    if (fill.style() != Qt::NoBrush) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPolygon(polygon, Qt::OddEvenFill);
    }
    if (pen.style != PenStyle::Clear)
        impl_->stroke(pen, brush, mix, [&](QPainter& painter) { painter.drawPolygon(polygon, Qt::OddEvenFill); });
}

void Canvas::Polyline(const std::vector<Point>& points)
{
    const Mix mix = mixFor(pen.mode, impl_->rasterOps);
    if (points.size() < 2 || !mix.draws || pen.style == PenStyle::Clear)
        return;
    QPolygon polyline;
    polyline.reserve(static_cast<qsizetype>(points.size()));
    for (const Point& point : points)
        polyline.append(QPoint(point.x, point.y));
    impl_->useCanvasClip();
    impl_->setMix(mix);
    impl_->stroke(pen, brush, mix, [&](QPainter& painter) { painter.drawPolyline(polyline); });
}

void Canvas::FillRect(const Rect& rect)
{
    if (rect.isEmpty() || brush.style == BrushStyle::Clear)
        return;
    const QRect box = pixelRect(near(rect.left), near(rect.top), near(rect.right) - 1, near(rect.bottom) - 1);
    impl_->clipForBox(box);
    impl_->setMix(Mix{});
    impl_->fillBox(box, QBrush(toQColor(brush.color), qtBrushStyle(brush.style)));
}

void Canvas::SetTextScale(double scaleX, double scaleY)
{
    pageText_ = true;
    textScaleX_ = scaleX > 0 ? scaleX : 1.0;
    textScaleY_ = scaleY > 0 ? scaleY : 1.0;
}

void Canvas::ResetTextScale()
{
    pageText_ = false;
    textScaleX_ = textScaleY_ = 1.0;
}

int Canvas::fontPixelsPerInch() const
{
    return pageText_ ? kPagePixelsPerInch : pixelsPerInch_;
}

int Canvas::scaledX(double width) const
{
    return static_cast<int>(std::lround(width * textScaleX_));
}

int Canvas::scaledY(double height) const
{
    return static_cast<int>(std::lround(height * textScaleY_));
}

void Canvas::drawText(int x, int y, const QString& text)
{
    const QFontMetrics& metrics = impl_->fontMetrics(font, fontPixelsPerInch());
    QPainter& p = impl_->painter;
    p.setFont(impl_->qfont);
    p.setPen(toQColor(font.color));
    if (textScaleX_ == 1.0 && textScaleY_ == 1.0) {
        p.drawText(QPoint(x, y + metrics.ascent()), text);
        return;
    }
    // The glyphs keep the places the page's own font gives them (its
    // whole-pixel advances) and the whole line is scaled. A hinted font would
    // snap each scaled place to a whole pixel, and letters would stand
    // unevenly ("pe ç a" at 85 %); drawn without hinting, they stand at their
    // exact scaled places, between pixels where these fall.
    p.save();
    p.translate(x, y);
    p.scale(textScaleX_, textScaleY_);
    QTextLayout layout(text, impl_->qfont, &impl_->device);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setNumColumns(static_cast<int>(text.size()));
    layout.endLayout();
    QFont unhinted = impl_->qfont;
    unhinted.setHintingPreference(QFont::PreferNoHinting);
    const QRawFont pageFont = QRawFont::fromFont(impl_->qfont);
    const QRawFont drawingFont = QRawFont::fromFont(unhinted);
    const QPointF baseline(0, metrics.ascent() - line.ascent());
    for (QGlyphRun run : layout.glyphRuns()) {
        // A character the font lacks comes from another font; it keeps its
        // own. The same font is the same font engine: names cannot tell, as a
        // font asked for under a name the system lacks may have none.
        if (run.rawFont() == pageFont)
            run.setRawFont(drawingFont);
        p.drawGlyphRun(baseline, run);
    }
    p.restore();
}

void Canvas::TextOut(int x, int y, std::string_view text)
{
    const QString unicode = fromCp1252(text);
    const int width = TextWidth(text);
    impl_->useCanvasClip();
    impl_->setMix(Mix{});
    if (brush.style != BrushStyle::Clear)
        impl_->fillBox(QRect(x, y, width, TextHeight(text)), QBrush(toQColor(brush.color)));
    drawText(x, y, unicode);
    // The platform's canvas leaves its pen position after the text.
    penPos_ = Point{near(x) + width, y};
}

void Canvas::TextRect(const Rect& rect, int x, int y, std::string_view text)
{
    impl_->setMix(Mix{});
    const QRect box = pixelRect(near(rect.left), near(rect.top), near(rect.right) - 1, near(rect.bottom) - 1);
    const bool fills = brush.style != BrushStyle::Clear && !rect.isEmpty();
    const QRect textClip = impl_->clip ? impl_->clip->intersected(box) : box;
    // A text whose ink stays inside its clip is drawn the same under any
    // clip that holds the ink.
    const std::optional<QRect> ink = rect.isEmpty() || textClip.isEmpty() ? std::nullopt : inkOf(x, y, text);
    const bool inkInside = ink && textClip.contains(*ink);
    if (fills) {
        // A box wholly inside the canvas's clip fills the same under the
        // text's clip, which is then the box itself: one clip for both.
        const bool boxInsideClip = !impl_->clip || impl_->clip->contains(box);
        if (boxInsideClip && inkInside)
            impl_->clipForBox(box);
        else if (boxInsideClip && !textClip.isEmpty())
            impl_->usePainterClip(textClip);
        else
            impl_->useCanvasClip();
        impl_->fillBox(box, QBrush(toQColor(brush.color)));
    }
    if (rect.isEmpty() || textClip.isEmpty() || text.empty())
        return; // nothing to draw, so no clip to set
    if (inkInside)
        impl_->clipForBox(*ink);
    else
        impl_->usePainterClip(textClip);
    drawText(x, y, fromCp1252(text));
}

std::optional<QRect> Canvas::inkOf(int x, int y, std::string_view text) const
{
    // Only a printer's glyphs are their outlines; drawn at the device's own
    // font size; an underline or a strike-out line is not a glyph.
    if (!impl_->outlineText || pageText_ || textScaleX_ != 1.0 || textScaleY_ != 1.0
        || (font.style & (fsUnderline | fsStrikeOut)) != 0 || text.empty())
        return std::nullopt;
    const QFontMetrics& metrics = impl_->fontMetrics(font, fontPixelsPerInch());
    const Impl::FontInk& fontInk = impl_->fontInk(font, fontPixelsPerInch(), metrics);
    long long pen = 0;
    long long movedLeft = 0; // how far kerning may have moved the pen so far
    long long movedRight = 0;
    long long left = 0, right = 0, top = 0, bottom = 0;
    bool first = true;
    for (const char byte : text) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x20)
            return std::nullopt; // a control character: its drawing is Qt's to choose
        const Impl::GlyphInk& glyph = fontInk.glyphs[code];
        const long long glyphLeft = pen + glyph.left - movedLeft;
        const long long glyphRight = pen + glyph.right + movedRight;
        left = first ? glyphLeft : std::min(left, glyphLeft);
        right = first ? glyphRight : std::max(right, glyphRight);
        top = first ? glyph.top : std::min<long long>(top, glyph.top);
        bottom = first ? glyph.bottom : std::max<long long>(bottom, glyph.bottom);
        first = false;
        pen += glyph.advance;
        movedLeft += fontInk.kerningLeft;
        movedRight += fontInk.kerningRight;
    }
    const long long baseline = static_cast<long long>(y) + metrics.ascent();
    const long long margin = fontInk.margin;
    const long long inkLeft = x + left - margin;
    const long long inkTop = baseline + top - margin;
    const long long inkRight = x + right + margin;
    const long long inkBottom = baseline + bottom + margin;
    if (inkLeft < -kFarAway || inkTop < -kFarAway || inkRight > kFarAway || inkBottom > kFarAway)
        return std::nullopt;
    return pixelRect(static_cast<int>(inkLeft), static_cast<int>(inkTop), static_cast<int>(inkRight),
                     static_cast<int>(inkBottom));
}

int Canvas::TextWidth(std::string_view text) const
{
    // At the screen's 96 per inch a font measures as the page layout measured
    // it, which knows each font's advances and need not shape the text.
    const int ppi = fontPixelsPerInch();
    if (ppi == kPagePixelsPerInch)
        return scaledX(MeasureTextWidth(font, text));
    const QFontMetrics& metrics = impl_->fontMetrics(font, ppi);
    if (text == " ") {
        if (!impl_->spaceWidth)
            impl_->spaceWidth = metrics.horizontalAdvance(QStringLiteral(" "));
        return scaledX(*impl_->spaceWidth);
    }
    return scaledX(metrics.horizontalAdvance(fromCp1252(text)));
}

int Canvas::TextHeight(std::string_view text) const
{
    (void)text; // a single line: every text of a font is as high as the font
    return scaledY(impl_->fontMetrics(font, fontPixelsPerInch()).height());
}

void Canvas::StretchDraw(const Rect& rect, const Graphic& graphic)
{
    impl_->useCanvasClip();
    impl_->setMix(Mix{});
    const int left = near(rect.left);
    const int top = near(rect.top);
    graphic.Draw(impl_->painter, QRect(left, top, near(rect.right) - left, near(rect.bottom) - top));
}

void Canvas::RemoveClipping()
{
    impl_->clip.reset();
}

void Canvas::ClipToRect(const Rect& rect)
{
    const int left = near(std::min(rect.left, rect.right));
    const int right = near(std::max(rect.left, rect.right));
    const int top = near(std::min(rect.top, rect.bottom));
    const int bottom = near(std::max(rect.top, rect.bottom));
    // An empty rectangle still clips: to nothing.
    impl_->clip = left == right || top == bottom ? QRect() : pixelRect(left, top, right - 1, bottom - 1);
}

Color Canvas::Pixel(int x, int y) const
{
    const QImage* image = impl_->image;
    if (image == nullptr || !image->valid(x, y))
        return kInvalidPixel;
    return fromQRgb(image->pixel(x, y));
}

QPainter& Canvas::painter()
{
    // The caller draws under the canvas's clip, and may change the painter's.
    impl_->useCanvasClip();
    impl_->painterClipKnown = false;
    return impl_->painter;
}

} // namespace relata
