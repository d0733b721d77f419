// One page: a block of the page's size holding one line per page object.

#include "filters/html/HTMLFilter.h"

#include "filters/BufferedOutput.h"
#include "filters/html/HTMLFormat.h"
#include "pagemodel/GraphicObjects.h"
#include "pagemodel/GraphicSurface.h"
#include "pagemodel/MetaConversions.h"
#include "pagemodel/PictureLimits.h"
#include "core/ProgramMessages.h"
#include "core/SafeFileSet.h"
#include "core/TextUtils.h"
#include "platform/Bitmap.h"
#include "core/ByteStream.h"
#include "platform/Canvas.h"
#include "core/Exception.h"
#include "platform/Graphic.h"

#include <QFileInfo>

namespace relata {
namespace {

// Turns the drawing objects of a page into absolutely positioned HTML elements inside one block.
// DrawPage opens the block and hands the objects in their order to writeObject, which picks the
// writer for each kind. The writers put their element together in the shared line_ and pass it to
// writeWorkLine. clipRect_ is shared too: clip objects change it and later objects are cut to it,
// so objects cannot be reordered. Shapes and pictures go through storePicture, which yields the
// file name their element points at, and fonts become numbered classes gathered in fontClasses_.
constexpr std::size_t kMostShapesKept = 10000;
// Bounds the lookup map fontClassOf_ only; the classes themselves stay in fontClasses_ without a
// limit.
constexpr std::size_t kMostFontClassesKept = 10000;

// One style bit of a font with the tags that switch it on and off around the text.
struct StyleTag {
    std::uint8_t bit;
    const char* open;
    const char* close;
};
// writeText walks this table forwards to open and backwards to close, so the tags nest properly:
// bold italic text gives <b><i>text</i></b>. A new style needs only a row here.
constexpr StyleTag kStyleTags[] = {
    {MetaFontStyleBold, "<b>", "</b>"},
    {MetaFontStyleItalic, "<i>", "</i>"},
    {MetaFontStyleUnderline, "<u>", "</u>"},
    {MetaFontStyleStrikeOut, "<strike>", "</strike>"},
};

// Stored codes 1 to 3 stand one above the enumerators' values, so code 2 becomes the enumerator
// with value 1. Zero and codes above 3 fall back to Default rather than being cast to a value out
// of range.
FontPitch canvasPitch(std::uint8_t code)
{
    return code >= 1 && code <= 3 ? static_cast<FontPitch>(code - 1) : FontPitch::Default;
}

// Points in the coordinates of a bitmap of box.
std::vector<Point> movedInto(const Rect& box, const TRLMetaPointArray& points)
{
    // With a box at left 100 and top 50, the point (130, 70) becomes (30, 20).
    std::vector<Point> result;
    result.reserve(points.size());
    for (const Point& point : points)
        result.push_back(Point{point.x - box.left, point.y - box.top});
    return result;
}

// Everything a shape's bitmap is drawn from: its kind, size, pen, brush and
// points within the bitmap.
std::string shapeKey(const TRLGraphicObject& object)
{
    const Rect& box = object.BoundsRect;
    ByteWriter key;
    key.writeUInt8(static_cast<std::uint8_t>(object.Kind()));
    // The size goes into the key but the position does not, so the same shape elsewhere on a page
    // finds the same bitmap. Whatever drawShape comes to use must be added here as well, or
    // different shapes would share one file.
    key.writeInt32(box.width());
    key.writeInt32(box.height());
    switch (object.Kind()) {
    case ObjectKind::Ellipse: {
        const auto& ellipse = static_cast<const TRLEllipseObject&>(object);
        SaveMetaPen(key, ellipse.Pen);
        SaveMetaBrush(key, ellipse.Brush);
        break;
    }
    case ObjectKind::Polygon: {
        const auto& polygon = static_cast<const TRLPolygonObject&>(object);
        SaveMetaPen(key, polygon.Pen);
        SaveMetaBrush(key, polygon.Brush);
        SaveMetaPointArray(key, movedInto(box, polygon.Points));
        break;
    }
    // Stands for polylines, the one other kind writeObject sends to writeShape; the cast relies on
    // that. The brush is left out because drawShape sets none for a polyline.
    default: {
        const auto& polyline = static_cast<const TRLPolylineObject&>(object);
        SaveMetaPen(key, polyline.Pen);
        SaveMetaPointArray(key, movedInto(box, polyline.Points));
        break;
    }
    }
    return key.take();
}

// An empty result means there is no file form to write here; storePicture then depends on
// OnSaveGraphic to store the graphic.
const char* pictureExtension(const Graphic& graphic)
{
    switch (graphic.kind()) {
    case Graphic::Kind::Bitmap: return "bmp";
    case Graphic::Kind::Icon: return "ico";
    case Graphic::Kind::Picture: break;
    }
    return "";
}

} // namespace

// Once set here, pageSize_ also serves the following pages, as later calls find it above zero.
// Width and height are filled in separately, so a storage naming just one of them keeps that one.
void TRLHTMLFilter::DrawPage(TRLGraphicSurface& page)
{
    // Pages from a storage that names no paper size take the size of the
    // first page, so that their objects are not clipped away.
    if (pageSize_.width <= 0)
        pageSize_.width = page.Width();
    if (pageSize_.height <= 0)
        pageSize_.height = page.Height();
    line_ = "<div style=\"position:relative;width:";
    AppendHtmlInteger(line_, pageSize_.width);
    line_ += "px;height:";
    AppendHtmlInteger(line_, pageSize_.height);
    line_ += "px;background-color:#FFFFFF;\">";
    writeWorkLine(line_);
    // Each page starts with the whole page visible; a clip rectangle left set by the page before
    // must not carry over.
    clipRect_ = Rect{0, 0, pageSize_.width, pageSize_.height};
    // Needed for its canvas alone, on which text is measured. measuringCanvas dereferences it
    // without a check, so it has to exist for as long as objects are being written.
    measuringBitmap_ = std::make_unique<Bitmap>(1, 1);
    for (int i = 0; i < page.ObjectCount(); ++i)
        writeObject(page.Objects(i), i, page);
    measuringBitmap_.reset();
    writeWorkLine("</div>");
}

// index counts from zero and serves the error messages, which add one to it.
void TRLHTMLFilter::writeObject(const TRLGraphicObject& object, int index, const TRLGraphicSurface& page)
{
    switch (object.Kind()) {
    case ObjectKind::Pixel: writePixel(static_cast<const TRLPixelObject&>(object)); break;
    case ObjectKind::Line: writeRule(object, static_cast<const TRLLineObject&>(object).Pen.Color); break;
    case ObjectKind::Rectangle: writeRule(object, static_cast<const TRLRectangleObject&>(object).Brush.Color); break;
    case ObjectKind::Text: writeText(static_cast<const TRLTextObject&>(object)); break;
    case ObjectKind::FillRect: writeFillRect(static_cast<const TRLFillRectObject&>(object)); break;
    case ObjectKind::Ellipse:
    case ObjectKind::Polygon:
    case ObjectKind::Polyline: writeShape(object, index, page); break;
    case ObjectKind::Image: writeImage(static_cast<const TRLImageObject&>(object), index, page); break;
    // A new clip rectangle replaces the current one and is not intersected with it; nothing is
    // written to the page for it.
    case ObjectKind::SetClipRect: clipRect_ = object.BoundsRect; break;
    case ObjectKind::ResetClipRect: clipRect_ = Rect{0, 0, pageSize_.width, pageSize_.height}; break;
    }
}

// The element is one pixel in size whatever the bounds say; the bounds give its place and its
// clipping.
void TRLHTMLFilter::writePixel(const TRLPixelObject& pixel)
{
    const Rect& box = pixel.BoundsRect;
    line_ = "<hr style=\"position:absolute;left:";
    AppendHtmlInteger(line_, box.left);
    line_ += "px;top:";
    AppendHtmlInteger(line_, box.top);
    line_ += "px;width:1px;height:1px;";
    AppendClipText(line_, box, clipRect_);
    line_ += ";color:#";
    AppendHtmlColor(line_, pixel.Color);
    line_ += ";\">";
    writeWorkLine(line_);
}

// Lines, and rectangles with their brush colour, as horizontal rules.
void TRLHTMLFilter::writeRule(const TRLGraphicObject& object, const TRLMetaColor& color)
{
    line_ = "<hr style=\"";
    AppendPositionPart(line_, object.BoundsRect, clipRect_);
    line_ += ";color:#";
    AppendHtmlColor(line_, color);
    line_ += ";\">";
    writeWorkLine(line_);
}

void TRLHTMLFilter::writeFillRect(const TRLFillRectObject& fillRect)
{
    // A clear brush paints nothing, so no element is written at all.
    if (fillRect.Brush.Style == MetaBrushStyleClear)
        return;
    line_ = "<div style=\"";
    AppendPositionPart(line_, fillRect.BoundsRect, clipRect_);
    line_ += ";background-color:#";
    AppendHtmlColor(line_, fillRect.Brush.Color);
    line_ += "\"></div>";
    writeWorkLine(line_);
}

// --- texts -----------------------------------------------------------------------

void TRLHTMLFilter::writeText(const TRLTextObject& text)
{
    const std::string displayText = text.DisplayText();
    const std::string fontName = text.FontName();
    // The background block, if the brush is not clear, comes first so that the text lies over it.
    // The line is cleared here because appendTextAnchor only appends to it.
    line_.clear();
    if (text.Brush.Style != MetaBrushStyleClear) {
        line_ += "<div style=\"";
        AppendPositionPart(line_, text.BoundsRect, clipRect_);
        line_ += ";background-color:#";
        AppendHtmlColor(line_, text.Brush.Color);
        line_ += ";\"></div>";
    }
    // Opens the block that the "</div>" at the end of this line closes.
    appendTextAnchor(text, fontName, displayText);
    line_ += "<font class=\"f";
    AppendHtmlInteger(line_, fontClass(fontName, text));
    line_ += "\">";
    for (const StyleTag& tag : kStyleTags) {
        if (text.Font.Style & tag.bit)
            line_ += tag.open;
    }
    AppendEscapedHtml(line_, displayText);
    for (auto tag = std::rbegin(kStyleTags); tag != std::rend(kStyleTags); ++tag) {
        if (text.Font.Style & tag->bit)
            line_ += tag->close;
    }
    line_ += "</font></div>";
    writeWorkLine(line_);
}

// Justified text is not spread. A text laid out at the bottom or centre of
// its box stands there, as on the page, not at its origin.
void TRLHTMLFilter::appendTextAnchor(const TRLTextObject& text, const std::string& fontName,
                                     const std::string& displayText)
{
    const Rect& box = text.BoundsRect;
    // Kept in 64 bits, as are the sums below, so that adding or subtracting coordinates near the
    // 32-bit limits cannot overflow.
    std::int64_t x = text.Origin.x;
    Rect clipBox = box;
    // Unclipped text may run past its box, so its clip box reaches from the origin to the right
    // and bottom edges of the current clip rectangle. It keeps its origin's x whatever its
    // alignment, as this branch comes first.
    if (text.TextFlags & TextFlagUnclipped) {
        clipBox = Rect{text.Origin.x, text.Origin.y, clipRect_.right, clipRect_.bottom};
    } else if (text.Alignment == MetaTextAlignmentRight) {
        // With the right edge at 300 and a text 80 wide, x is 220. A text wider than its box
        // starts left of it.
        x = std::int64_t{box.right} - textWidth(fontName, text, displayText);
    } else if (text.Alignment == MetaTextAlignmentCenter) {
        // A box from 100 to 300 and a text 80 wide give (400 - 80) / 2 = 160.
        x = (std::int64_t{box.left} + box.right - textWidth(fontName, text, displayText)) / 2;
    }
    line_ += "<div style=\"position:absolute;left:";
    AppendHtmlInteger(line_, x);
    line_ += "px;top:";
    AppendHtmlInteger(line_, textTop(fontName, text));
    line_ += "px;";
    AppendClipText(line_, clipBox, clipRect_);
    line_ += "\">";
}

std::int64_t TRLHTMLFilter::textTop(const std::string& fontName, const TRLTextObject& text)
{
    const Rect& box = text.BoundsRect;
    // Other layouts stand at their origin and need no measuring.
    if (text.Layout != MetaTextLayoutBottom && text.Layout != MetaTextLayoutCenter)
        return text.Origin.y;
    Canvas& canvas = measuringCanvas(fontName, text);
    const int height = canvas.TextHeight(text.DisplayText());
    if (text.Layout == MetaTextLayoutBottom)
        return std::int64_t{box.bottom} - height;
    // A box from 40 to 100 and a height of 20 give (140 - 20) / 2 = 60.
    return (std::int64_t{box.top} + box.bottom - height) / 2;
}

// Sets up the one shared canvas with the text's font and returns it. The next call changes that
// font again, so measure before calling it for another text. Usable only while DrawPage holds
// measuringBitmap_.
Canvas& TRLHTMLFilter::measuringCanvas(const std::string& fontName, const TRLTextObject& text)
{
    Canvas& canvas = measuringBitmap_->canvas();
    canvas.font.name = fontName;
    canvas.font.pitch = canvasPitch(text.Font.Pitch);
    canvas.font.style = text.Font.Style & MetaFontStyleMask;
    canvas.font.setSize(text.Font.Size);
    return canvas;
}

int TRLHTMLFilter::textWidth(const std::string& fontName, const TRLTextObject& text, const std::string& displayText)
{
    // The canvas measures from each font's advances, which it keeps itself.
    return measuringCanvas(fontName, text).TextWidth(displayText);
}

// The class of a font is looked up by its exact name, size and colour
// first: texts of a list share a handful of fonts, and the class found for
// one such key never changes, as classes are only ever added.
int TRLHTMLFilter::fontClass(const std::string& fontName, const TRLTextObject& text)
{
    // The zero byte ends the name, so the bytes of size and colour after it cannot be taken for
    // part of it. Style is absent because writeText expresses it with tags, so bold and plain text
    // of one font share a class.
    std::string key = fontName;
    key += '\0';
    key.append(reinterpret_cast<const char*>(&text.Font.Size), sizeof text.Font.Size);
    key += static_cast<char>(text.Font.Color.Red);
    key += static_cast<char>(text.Font.Color.Green);
    key += static_cast<char>(text.Font.Color.Blue);
    if (const auto found = fontClassOf_.find(key); found != fontClassOf_.end())
        return found->second;
    const int index = findFontClass(fontName, text);
    // Emptying the map loses no class: the next lookup goes through findFontClass, which finds the
    // entry still in fontClasses_ and returns the same number.
    if (fontClassOf_.size() >= kMostFontClassesKept)
        fontClassOf_.clear();
    fontClassOf_.emplace(std::move(key), index);
    return index;
}

// Searches the classes in order and appends a new one if none matches. The number is the position
// in fontClasses_, so with three classes present a new one gets 3. Entries must not be removed or
// reordered, since lines already written name them by number.
int TRLHTMLFilter::findFontClass(const std::string& fontName, const TRLTextObject& text)
{
    std::string entry = fontName;
    entry += '|';
    entry += std::to_string(text.Font.Size);
    entry += '|';
    AppendHtmlColor(entry, text.Font.Color);
    for (std::size_t i = 0; i < fontClasses_.size(); ++i) {
        if (SameText(fontClasses_[i], entry))
            return static_cast<int>(i);
    }
    fontClasses_.push_back(std::move(entry));
    return static_cast<int>(fontClasses_.size()) - 1;
}

// --- shapes and pictures -----------------------------------------------------------

// Ellipses, polygons and polylines are drawn into a bitmap of their bounds.
// Bounds of no area draw nothing, as on the page.
void TRLHTMLFilter::writeShape(const TRLGraphicObject& object, int index, const TRLGraphicSurface& page)
{
    const Rect& box = object.BoundsRect;
    if (box.isEmpty())
        return;
    // Taken in 64 bits and checked against the page's limit before drawShape creates a bitmap of
    // this size.
    const std::int64_t width = std::int64_t{box.right} - box.left;
    const std::int64_t height = std::int64_t{box.bottom} - box.top;
    if (!PictureFitsPage(page, width, height)) {
        throw GraphicError(Message(MessageKey::MsgShapeTooLarge,
                                   {fileLabel(), std::to_string(index + 1), std::to_string(page.PageIndex() + 1),
                                    std::to_string(width), std::to_string(height),
                                    std::to_string(MostPicturePixels(page))}));
    }
    // A shape repeated on every page (a frame, a logo drawn with lines) is
    // drawn, encoded and checksummed once: the same kind, size, pen, brush
    // and points draw the same bitmap, which storePicture would find among
    // the pictures already stored and point at the same file.
    std::string key = shapeKey(object);
    if (const auto found = shapeFiles_.find(key); found != shapeFiles_.end()) {
        writePictureElement(found->second, box);
        return;
    }
    QString fileName;
    // When the picture is not stored, no element is written and the key is not remembered, so the
    // next equal shape is drawn and offered again.
    if (!storePicture(*drawShape(object), fileName))
        return;
    // Forgetting the keys costs time, not files: a shape drawn again is recognised by storePicture
    // through its checksum and fingerprint.
    if (shapeFiles_.size() >= kMostShapesKept)
        shapeFiles_.clear();
    shapeFiles_.emplace(std::move(key), fileName);
    writePictureElement(fileName, box);
}

std::unique_ptr<Graphic> TRLHTMLFilter::drawShape(const TRLGraphicObject& object)
{
    const Rect& box = object.BoundsRect;
    // The bitmap covers just the bounds, hence the drawing at 0, 0 and the points passed through
    // movedInto.
    Bitmap bitmap(box.width(), box.height());
    Canvas& canvas = bitmap.canvas();
    switch (object.Kind()) {
    case ObjectKind::Ellipse: {
        const auto& ellipse = static_cast<const TRLEllipseObject&>(object);
        canvas.pen = ToCanvasPen(ellipse.Pen);
        canvas.brush = ToCanvasBrush(ellipse.Brush);
        canvas.Ellipse(0, 0, box.width(), box.height());
        break;
    }
    case ObjectKind::Polygon: {
        const auto& polygon = static_cast<const TRLPolygonObject&>(object);
        canvas.pen = ToCanvasPen(polygon.Pen);
        canvas.brush = ToCanvasBrush(polygon.Brush);
        canvas.Polygon(movedInto(box, polygon.Points));
        break;
    }
    default: {
        const auto& polyline = static_cast<const TRLPolylineObject&>(object);
        canvas.pen = ToCanvasPen(polyline.Pen);
        canvas.Polyline(movedInto(box, polyline.Points));
        break;
    }
    }
    return bitmap.ToGraphic();
}

void TRLHTMLFilter::writeImage(const TRLImageObject& image, int index, const TRLGraphicSurface& page)
{
    std::unique_ptr<Graphic> graphic;
    // The decoder's error is thrown again with the file, object and page added, so that the user
    // can find the picture; both numbers count from one.
    try {
        graphic = DecodeGraphic(image.Data);
    } catch (const GraphicError& error) {
        throw GraphicError(fileLabel() + ": the picture of object " + std::to_string(index + 1) + " on page "
                           + std::to_string(page.PageIndex() + 1) + " cannot be read: " + error.what());
    }
    // The limit applies to the picture's own size, not to the box it is shown in.
    if (graphic && !PictureFitsPage(page, graphic->width(), graphic->height())) {
        throw GraphicError(Message(MessageKey::MsgPictureTooLarge,
                                   {fileLabel(), std::to_string(index + 1), std::to_string(page.PageIndex() + 1),
                                    std::to_string(graphic->width()), std::to_string(graphic->height()),
                                    std::to_string(MostPicturePixels(page))}));
    }
    // Data that yields no graphic, or an empty one, leaves nothing on the page and is not an
    // error.
    if (graphic && !graphic->isEmpty())
        writePicture(*graphic, image.BoundsRect);
}

void TRLHTMLFilter::writePicture(const Graphic& graphic, const Rect& box)
{
    QString fileName;
    if (storePicture(graphic, fileName))
        writePictureElement(fileName, box);
}

// The width and height attributes come from the box, so the browser stretches the picture to it: a
// 50 by 50 bitmap in a box 200 wide is shown 200 wide.
void TRLHTMLFilter::writePictureElement(const QString& fileName, const Rect& box)
{
    line_ = "<div style=\"";
    AppendPositionPart(line_, box, clipRect_);
    line_ += "\"><img src=\"";
    line_ += HtmlLinkTarget(fileName);
    line_ += "\" width=";
    AppendHtmlInteger(line_, std::int64_t{box.right} - box.left);
    line_ += " height=";
    AppendHtmlInteger(line_, std::int64_t{box.bottom} - box.top);
    line_ += "></div>";
    writeWorkLine(line_);
}

// A picture met before in this document points at the file of its first use;
// pictures are told apart by checksum and fingerprint together, so that two
// whose checksums merely agree do not share a file.
bool TRLHTMLFilter::storePicture(const Graphic& graphic, QString& fileName)
{
    const std::string extension = pictureExtension(graphic);
    const std::string encoded = EncodeGraphic(&graphic);
    // A view into encoded, which must therefore outlive it. substr throws std::out_of_range if
    // there are fewer than three bytes.
    const std::string_view bytes = std::string_view(encoded).substr(3); // after the tag
    const std::uint16_t checksum = Crc16(bytes);
    const std::uint64_t fingerprint = Fingerprint64(bytes);
    for (const ImageFile& picture : pictures_) {
        if (picture.Checksum == checksum && picture.Fingerprint == fingerprint) {
            fileName = picture.FileName;
            return true;
        }
    }
    // Counted before the picture is stored, so a refused one leaves a gap in the numbers and its
    // name is not used again. For report.html the third picture is report-img3 with the graphic's
    // extension.
    ++pictureCount_;
    fileName = WithoutExtension(FileName) + QStringLiteral("-img") + QString::number(pictureCount_)
        + QLatin1Char('.') + QString::fromStdString(extension);
    if (OnSaveGraphic) {
        // Starts as true, so a handler that leaves it alone counts as having stored the picture.
        // With a handler set, no file is created here.
        bool saved = true;
        OnSaveGraphic(*this, graphic, fileName, saved);
        if (!saved)
            return false;
    } else if (extension.empty()) {
        // Without an extension or a handler the graphic is left out of the page.
        return false;
    } else {
        QIODevice& device = files_->Create(fileName);
        BufferedOutput output(device, QFileInfo(fileName).absoluteFilePath().toStdString());
        output.Write(bytes);
        output.Flush();
    }
    // Recorded only once the picture is stored; a refused or failed one must not be found later
    // and linked to.
    pictures_.push_back(ImageFile{fileName, checksum, fingerprint});
    return true;
}

} // namespace relata
