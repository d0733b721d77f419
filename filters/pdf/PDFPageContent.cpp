// What a page's content stream holds for each kind of page object. Points are
// written in points from the bottom-left corner, flipped against the
// storage's page height. The graphics state is not saved around shapes: each
// sets the width, cap, dash and colours it uses.

#include "filters/pdf/PDFFilter.h"

#include "filters/DisplayTextOf.h"
#include "filters/pdf/PDFFormat.h"
#include "filters/pdf/PDFObjectWriter.h"
#include "pagemodel/GraphicObjects.h"
#include "platform/TextMeasurer.h"

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace relata {
namespace {

constexpr int kEllipseSides = 36;

// The dash pattern of a pen style code; none for Clear, whose pattern would
// not show anyway. Codes outside the table draw solid.
const char* dashPattern(std::uint8_t style)
{
    switch (style) {
    case 2: return "[3] 0 d";
    case 3: return "[1] 0 d";
    case 4: return "[2 1] 0 d";
    case 5: return "[3 5] 6 d";
    case MetaPenStyleClear: return nullptr;
    default: return "[] 0 d";
    }
}

// A colour byte as a real from 0 to 1, FormatReal(byte / 255), from a table
// of fixed-size entries that are copied whole.
struct ColorComponent {
    std::array<char, 8> bytes{}; // "0.9176" at the most
    std::size_t length = 0;
};

const ColorComponent& colorComponent(std::uint8_t byte)
{
    static const std::array<ColorComponent, 256> components = [] {
        std::array<ColorComponent, 256> table;
        for (std::size_t i = 0; i < table.size(); ++i) {
            const std::string text = FormatReal(static_cast<double>(i) / 255.0);
            text.copy(table[i].bytes.data(), table[i].bytes.size());
            table[i].length = text.size();
        }
        return table;
    }();
    return components[byte];
}

void appendComponent(ByteBuffer& buffer, std::uint8_t byte)
{
    const ColorComponent& component = colorComponent(byte);
    char* out = buffer.Reserve(component.bytes.size());
    std::memcpy(out, component.bytes.data(), component.bytes.size());
    buffer.Commit(out + component.length);
}

bool paints(const TRLMetaPen& pen)
{
    return pen.Style != MetaPenStyleClear;
}

bool paints(const TRLMetaBrush& brush)
{
    return brush.Style != MetaBrushStyleClear;
}

// The operator that ends a closed path: filled and outlined ("b"), or only
// what the pen and the brush really draw, so that a Clear pen leaves no
// hairline and a Clear brush leaves what lies below visible.
const char* closedPathPaint(bool stroke, bool fill)
{
    if (stroke)
        return fill ? "b" : "s";
    return fill ? "f" : "n";
}

const char* openPathPaint(bool stroke)
{
    return stroke ? "S" : "n";
}

} // namespace

void TRLPDFFilter::appendPixels(double pixels)
{
    AppendReal(content_, PixelsToPoints(pixels));
}

void TRLPDFFilter::appendPixels(std::int64_t pixels)
{
    AppendWholePixelsAsPoints(content_, pixels);
}

void TRLPDFFilter::appendPoint(double x, double y)
{
    appendPixels(x);
    content_.Append(' ');
    appendPixels(pageSize_.height - y);
}

// The pieces of a point or a rectangle go straight into room reserved for
// all of them: each is a copy from the table of spellings.
void TRLPDFFilter::appendPoint(const Point& point)
{
    char* out = content_.Reserve(2 * kMaxRealLength + 1);
    out = WriteWholePixelsAsPoints(out, std::int64_t{point.x});
    *out++ = ' ';
    out = WriteWholePixelsAsPoints(out, std::int64_t{pageSize_.height} - point.y);
    content_.Commit(out);
}

void TRLPDFFilter::appendRect(const Rect& bounds)
{
    char* out = content_.Reserve(4 * kMaxRealLength + 3);
    out = WriteWholePixelsAsPoints(out, std::int64_t{bounds.left});
    *out++ = ' ';
    out = WriteWholePixelsAsPoints(out, std::int64_t{pageSize_.height} - bounds.bottom);
    *out++ = ' ';
    out = WriteWholePixelsAsPoints(out, std::int64_t{bounds.right} - bounds.left);
    *out++ = ' ';
    out = WriteWholePixelsAsPoints(out, std::int64_t{bounds.bottom} - bounds.top);
    content_.Commit(out);
}

// The objects of a page share a few colours, so the spellings of the last
// ones are kept.
void TRLPDFFilter::appendColor(const TRLMetaColor& color)
{
    for (const SpeltColor& spelt : speltColors_) {
        if (spelt.length > 0 && spelt.color == color) {
            char* out = content_.Reserve(spelt.text.size());
            std::memcpy(out, spelt.text.data(), spelt.text.size());
            content_.Commit(out + spelt.length);
            return;
        }
    }
    SpeltColor& spelt = speltColors_[nextSpeltColor_++ % speltColors_.size()];
    colorSpelling_.Clear();
    appendComponent(colorSpelling_, color.Red);
    colorSpelling_.Append(' ');
    appendComponent(colorSpelling_, color.Green);
    colorSpelling_.Append(' ');
    appendComponent(colorSpelling_, color.Blue);
    spelt.color = color;
    spelt.length = colorSpelling_.View().copy(spelt.text.data(), spelt.text.size());
    content_.Append(colorSpelling_.View());
}

void TRLPDFFilter::writeColorLine(const TRLMetaColor& color, std::string_view op)
{
    appendColor(color);
    contentLine(op);
}

void TRLPDFFilter::writeRectLine(const Rect& bounds, std::string_view op)
{
    appendRect(bounds);
    contentLine(op);
}

void TRLPDFFilter::writePenSetup(const TRLMetaPen& pen)
{
    appendPixels(std::int64_t{paints(pen) ? pen.Width : 0});
    contentLine(" w");
    contentLine("0 J");
    if (const char* dash = dashPattern(pen.Style))
        contentLine(dash);
    writeColorLine(pen.Color, " RG");
}

void TRLPDFFilter::writeObjectContent(const TRLGraphicObject& object, int imageNumber)
{
    switch (object.Kind()) {
    case ObjectKind::Pixel: writePixel(static_cast<const TRLPixelObject&>(object)); break;
    case ObjectKind::Line: writeLineObject(static_cast<const TRLLineObject&>(object)); break;
    case ObjectKind::Rectangle: writeRectangle(static_cast<const TRLRectangleObject&>(object)); break;
    case ObjectKind::Text: writeText(static_cast<const TRLTextObject&>(object)); break;
    case ObjectKind::FillRect: writeFillRect(static_cast<const TRLFillRectObject&>(object)); break;
    case ObjectKind::Ellipse: writeEllipse(static_cast<const TRLEllipseObject&>(object)); break;
    case ObjectKind::Polygon: writePolygon(static_cast<const TRLPolygonObject&>(object)); break;
    case ObjectKind::Polyline: writePolyline(static_cast<const TRLPolylineObject&>(object)); break;
    case ObjectKind::Image: writeImage(static_cast<const TRLImageObject&>(object), imageNumber); break;
    case ObjectKind::SetClipRect: writeSetClipRect(object); break;
    case ObjectKind::ResetClipRect: writeResetClipRect(); break;
    }
}

void TRLPDFFilter::writePixel(const TRLPixelObject& pixel)
{
    contentLine("0 w");
    contentLine("0 J");
    writeColorLine(pixel.Color, " rg");
    writeRectLine(pixel.BoundsRect, " re");
    contentLine("f");
}

void TRLPDFFilter::writeLineObject(const TRLLineObject& line)
{
    writePenSetup(line.Pen);
    appendPoint(line.FromPoint);
    contentLine(" m");
    appendPoint(line.ToPoint);
    contentLine(" l");
    contentLine(openPathPaint(paints(line.Pen)));
}

void TRLPDFFilter::writeRectangle(const TRLRectangleObject& rectangle)
{
    writePenSetup(rectangle.Pen);
    writeColorLine(rectangle.Brush.Color, " rg");
    writeRectLine(rectangle.BoundsRect, " re");
    contentLine(closedPathPaint(paints(rectangle.Pen), paints(rectangle.Brush)));
}

void TRLPDFFilter::writeFillRect(const TRLFillRectObject& fillRect)
{
    contentLine("0 w");
    writeColorLine(fillRect.Brush.Color, " rg");
    writeRectLine(fillRect.BoundsRect, " re");
    contentLine(closedPathPaint(false, paints(fillRect.Brush)));
}

void TRLPDFFilter::writeEllipse(const TRLEllipseObject& ellipse)
{
    writePenSetup(ellipse.Pen);
    writeColorLine(ellipse.Brush.Color, " rg");
    const Rect& bounds = ellipse.BoundsRect;
    const double cx = (static_cast<double>(bounds.left) + bounds.right) / 2;
    const double cy = (static_cast<double>(bounds.top) + bounds.bottom) / 2;
    const double rx = (static_cast<double>(bounds.right) - bounds.left) / 2;
    const double ry = (static_cast<double>(bounds.bottom) - bounds.top) / 2;
    for (int i = 0; i < kEllipseSides; ++i) {
        const double angle = i * 2 * std::numbers::pi / kEllipseSides;
        appendPoint(cx + rx * std::cos(angle), cy + ry * std::sin(angle));
        content_.Append(i == 0 ? " m " : " l ");
    }
    contentLine(closedPathPaint(paints(ellipse.Pen), paints(ellipse.Brush)));
}

void TRLPDFFilter::writePolygonPoints(const TRLMetaPointArray& points)
{
    for (std::size_t i = 0; i < points.size(); ++i) {
        appendPoint(points[i]);
        contentLine(i == 0 ? " m " : " l ");
    }
}

void TRLPDFFilter::writePolygon(const TRLPolygonObject& polygon)
{
    writePenSetup(polygon.Pen);
    writeColorLine(polygon.Brush.Color, " rg");
    writePolygonPoints(polygon.Points);
    contentLine(closedPathPaint(paints(polygon.Pen), paints(polygon.Brush)));
}

void TRLPDFFilter::writePolyline(const TRLPolylineObject& polyline)
{
    writePenSetup(polyline.Pen);
    writePolygonPoints(polyline.Points);
    contentLine(openPathPaint(paints(polyline.Pen)));
}

void TRLPDFFilter::writeImage(const TRLImageObject& image, int imageNumber)
{
    if (imageNumber == 0)
        return;
    const Rect& bounds = image.BoundsRect;
    contentLine("q");
    content_.Append("1 0 0 1 ");
    appendPoint(Point{bounds.left, bounds.bottom});
    contentLine(" cm");
    appendPixels(std::int64_t{bounds.right} - bounds.left);
    content_.Append(" 0 0 ");
    appendPixels(std::int64_t{bounds.bottom} - bounds.top);
    contentLine(" 0 0 cm");
    content_.Append("/Image");
    AppendInteger(content_, imageNumber);
    contentLine(" Do");
    contentLine("Q");
}

void TRLPDFFilter::writeSetClipRect(const TRLGraphicObject& clip)
{
    contentLine("q");
    writeRectLine(clip.BoundsRect, " re");
    contentLine("W n");
}

void TRLPDFFilter::writeResetClipRect()
{
    contentLine("Q");
}

// Justified text is written as left-aligned text, not spread.
void TRLPDFFilter::writeText(const TRLTextObject& text)
{
    const PageFont& font = pageFont(text);
    std::string expanded;
    const std::string_view displayText = DisplayTextOf(text, expanded);
    const Rect& bounds = text.BoundsRect;
    contentLine("q");
    writeColorLine(text.Font.Color, " rg");
    if ((text.TextFlags & TextFlagUnclipped) == 0) {
        writeRectLine(bounds, " re");
        contentLine("W n");
    }
    // 64-bit, so that a damaged page's far-out bounds cannot overflow the sum.
    std::int64_t x = text.Origin.x;
    if (text.Alignment == MetaTextAlignmentRight)
        x = std::int64_t{bounds.right} - textWidth(font.name, text.Font, displayText);
    else if (text.Alignment == MetaTextAlignmentCenter)
        x = (std::int64_t{bounds.left} + bounds.right - textWidth(font.name, text.Font, displayText)) / 2;
    const int k = font.resource;
    if (EmbedFonts) {
        std::bitset<256>& codes = fontCodes_.at(static_cast<std::size_t>(k) - 1);
        for (const char c : displayText)
            codes.set(static_cast<unsigned char>(c));
    }
    contentLine("BT");
    content_.Append("/F");
    AppendInteger(content_, k);
    content_.Append(' ');
    AppendInteger(content_, text.Font.Size);
    contentLine(" Tf");
    appendPixels(x);
    content_.Append(' ');
    appendPixels(pageSize_.height - textBaseline(text, k));
    contentLine(" Td");
    content_.Append('(');
    AppendEscapedPdfText(content_, displayText);
    contentLine(") Tj");
    contentLine("ET");
    contentLine("Q");
}

// Where the preview puts the baseline: the text's top at the origin (or at
// the bottom or centre of the bounds, by layout) and the baseline one ascent
// below it, so that descenders stay inside the bounds and their clip. The
// size is in whole pixels, as the preview's font has it. A font that cannot
// be measured sits on the bottom edge.
double TRLPDFFilter::textBaseline(const TRLTextObject& text, int k)
{
    const Rect& bounds = text.BoundsRect;
    const TRLMetaFontMetrics* metrics = fontMetrics(k);
    if (!metrics)
        return bounds.bottom;
    const double pixelSize = std::lround(text.Font.Size * 96.0 / 72.0);
    const double ascent = metrics->FontDescriptor.Ascent * pixelSize / 1000;
    const double height = ascent + metrics->FontDescriptor.Descent * pixelSize / 1000;
    double top = text.Origin.y;
    if (text.Layout == MetaTextLayoutBottom)
        top = bounds.bottom - height;
    else if (text.Layout == MetaTextLayoutCenter)
        top = (static_cast<double>(bounds.top) + bounds.bottom - height) / 2;
    return top + ascent;
}

int TRLPDFFilter::fontResource(const std::string& fontName, std::uint8_t style)
{
    if (const int k = fontTable_.Find(fontName, style))
        return k;
    fontMeasures_.emplace_back();
    fontCodes_.emplace_back();
    return fontTable_.Add(fontName, style, pdf_->NewObjectNumber());
}

const TRLMetaFontMetrics* TRLPDFFilter::fontMetrics(int k)
{
    FontMeasure& measure = fontMeasures_.at(static_cast<std::size_t>(k) - 1);
    if (!measure.tried) {
        measure.tried = true;
        const PDFFontTable::Entry& font = fontTable_.Entries().at(static_cast<std::size_t>(k) - 1);
        try {
            TRLMetaFontMetrics metrics;
            GetFontMetrics(font.Name, font.Style, metrics);
            measure.metrics = std::move(metrics);
        } catch (const FontMetricsError&) {
            // Left unmeasured; the font pass reports it for a font it must describe.
        }
    }
    return measure.metrics ? &*measure.metrics : nullptr;
}

// A page names its fonts by index into its own list; each (index, style)
// is looked up in the document's font table once per page.
const TRLPDFFilter::PageFont& TRLPDFFilter::pageFont(const TRLTextObject& text)
{
    for (const PageFont& font : pageFonts_) {
        if (font.nameIndex == text.Font.NameIndex && font.style == text.Font.Style)
            return font;
    }
    std::string name = text.FontName();
    const int k = fontResource(name, text.Font.Style);
    return pageFonts_.emplace_back(PageFont{text.Font.NameIndex, text.Font.Style, std::move(name), k});
}

// Measured as the page was laid out: at 96 pixels per inch, from the font's
// character advances, which the measuring code keeps per font and thread.
int TRLPDFFilter::textWidth(const std::string& fontName, const TRLMetaFont& font, std::string_view text)
{
    measureFont_.name = fontName;
    measureFont_.style = font.Style;
    measureFont_.setSize(font.Size);
    return MeasureTextWidth(measureFont_, text);
}

} // namespace relata
