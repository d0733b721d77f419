/*
 * Implements what the page objects share and what each kind adds: creation on a page, the stored
 * body, copying, moving and scaling. Each override first runs or packs the base part (bounds,
 * group, tag) and then handles its own fields, so a body starts the same way for every kind.
 * Saving and loading have to name the fields in the same order, because the body carries no field
 * markers. Creation goes through the surface, which owns the object, and cloning is creation by
 * kind code followed by the virtual Assign. Text objects also depend on their page for font names
 * and macro values.
 */
#include "pagemodel/GraphicObjects.h"

#include "core/ByteStream.h"
#include "pagemodel/GraphicSurface.h"
#include "pagemodel/RecordPacker.h"
#include "pagemodel/PageModelErrors.h"
#include "pagemodel/Units.h"

#include <atomic>

namespace relata {
namespace {

// Advanced by the report engine on its thread, read by whatever thread makes
// or loads objects: atomic so that a background reader never races with it.
std::atomic<std::int32_t> groupCounter{0};

// Each axis has its own factor. The result is rounded to whole units, so scaling down and back up
// need not restore the point.
Point scaled(const Point& point, double scaleX, double scaleY)
{
    return {RoundToInt32(point.x * scaleX), RoundToInt32(point.y * scaleY)};
}

Point offset(const Point& point, std::int32_t dx, std::int32_t dy)
{
    return {WrappingAdd(point.x, dx), WrappingAdd(point.y, dy)};
}

void offsetAll(TRLMetaPointArray& points, std::int32_t dx, std::int32_t dy)
{
    for (Point& point : points)
        point = offset(point, dx, dy);
}

void scaleAll(TRLMetaPointArray& points, double scaleX, double scaleY)
{
    for (Point& point : points)
        point = scaled(point, scaleX, scaleY);
}

} // namespace

const char* ObjectKindName(std::uint8_t kind)
{
    static const char* const names[] = {"Pixel", "Line", "Rectangle", "Text", "FillRect", "Ellipse",
                                        "Polygon", "Polyline", "Image", "SetClipRect", "ResetClipRect"};
    // The table is in the order of the kind codes, so code 1 reads entry 0 and code 11 reads entry
    // 10. The range check keeps 0 and codes above 11 from indexing outside it; a new kind needs
    // both a new entry and a new upper bound.
    return kind >= 1 && kind <= 11 ? names[kind - 1] : "unknown";
}

std::int32_t NewGroupId()
{
    // The increment is one atomic step that yields the new value, so two threads calling at once
    // get different ids. A separate load afterwards could return the other thread's value.
    return ++groupCounter;
}

std::int32_t CurrentGroupId()
{
    return groupCounter.load();
}

// --- base ---------------------------------------------------------------

TRLGraphicObject::TRLGraphicObject(TRLGraphicSurface& surface) : GroupId(CurrentGroupId()), surface_(&surface) {}

// Makes the object inside the surface's own list and returns a reference to it, which the caller
// does not own. The ObjectKey argument can be made only by this base class, so the public
// constructors of the kinds cannot be called directly from elsewhere. The template is defined
// here, ahead of the Create functions that instantiate it.
template <class T>
T& TRLGraphicObject::CreateOn(TRLGraphicSurface& surface)
{
    return surface.appendNew<T>(ObjectKey{});
}

TRLGraphicObject* TRLGraphicObject::CreateOfKind(std::uint8_t kind, TRLGraphicSurface& surface)
{
    // ObjectKind has a fixed underlying type, so casting any byte to it is well defined; a code
    // without a case falls through to the nullptr below, and nothing has been added to the
    // surface. A new kind needs a case here, or loading by code and Clone cannot make it.
    switch (static_cast<ObjectKind>(kind)) {
    case ObjectKind::Pixel: return &TRLPixelObject::Create(surface);
    case ObjectKind::Line: return &TRLLineObject::Create(surface);
    case ObjectKind::Rectangle: return &TRLRectangleObject::Create(surface);
    case ObjectKind::Text: return &TRLTextObject::Create(surface);
    case ObjectKind::FillRect: return &TRLFillRectObject::Create(surface);
    case ObjectKind::Ellipse: return &TRLEllipseObject::Create(surface);
    case ObjectKind::Polygon: return &TRLPolygonObject::Create(surface);
    case ObjectKind::Polyline: return &TRLPolylineObject::Create(surface);
    case ObjectKind::Image: return &TRLImageObject::Create(surface);
    case ObjectKind::SetClipRect: return &TRLSetClipRectObject::Create(surface);
    case ObjectKind::ResetClipRect: return &TRLResetClipRectObject::Create(surface);
    }
    return nullptr;
}

// Writes six 32-bit values from at onwards and returns the position behind them, where a kind
// continues with its own fields. LoadFromStream reads them in this same order, so a change in one
// has to be made in the other.
char* TRLGraphicObject::PackBase(char* at) const
{
    at = PackInt32(at, BoundsRect.left);
    at = PackInt32(at, BoundsRect.top);
    at = PackInt32(at, BoundsRect.right);
    at = PackInt32(at, BoundsRect.bottom);
    at = PackInt32(at, GroupId);
    return PackInt32(at, Tag);
}

void TRLGraphicObject::SaveToStream(ByteWriter& writer) const
{
    RecordPacker packer;
    packer.writeTo(writer, PackBase(packer.begin()));
}

void TRLGraphicObject::LoadFromStream(ByteReader& reader)
{
    BoundsRect.left = reader.readInt32();
    BoundsRect.top = reader.readInt32();
    BoundsRect.right = reader.readInt32();
    BoundsRect.bottom = reader.readInt32();
    // Replaces the group id the constructor took from the counter, so a loaded object keeps the
    // grouping it was saved with.
    GroupId = reader.readInt32();
    Tag = reader.readInt32();
}

// The surface is not copied: the object stays on its own page whatever page the source is on.
void TRLGraphicObject::Assign(const TRLGraphicObject& source)
{
    BoundsRect = source.BoundsRect;
    GroupId = source.GroupId;
    Tag = source.Tag;
}

void TRLGraphicObject::Offset(std::int32_t dx, std::int32_t dy)
{
    BoundsRect.left = WrappingAdd(BoundsRect.left, dx);
    BoundsRect.right = WrappingAdd(BoundsRect.right, dx);
    BoundsRect.top = WrappingAdd(BoundsRect.top, dy);
    BoundsRect.bottom = WrappingAdd(BoundsRect.bottom, dy);
}

void TRLGraphicObject::Scale(double scaleX, double scaleY)
{
    // Each edge is scaled by itself, not as a position plus a width, so two objects that share an
    // edge still share it after rounding.
    BoundsRect.left = RoundToInt32(BoundsRect.left * scaleX);
    BoundsRect.right = RoundToInt32(BoundsRect.right * scaleX);
    BoundsRect.top = RoundToInt32(BoundsRect.top * scaleY);
    BoundsRect.bottom = RoundToInt32(BoundsRect.bottom * scaleY);
}

TRLGraphicObject& TRLGraphicObject::Clone(TRLGraphicSurface& surface) const
{
    // Kind() gives one of the eleven known codes, so CreateOfKind does not return nullptr here.
    // Assign is virtual and both objects are of the same kind, so the kind's own fields are copied
    // as well.
    TRLGraphicObject& copy = *CreateOfKind(static_cast<std::uint8_t>(Kind()), surface);
    copy.Assign(*this);
    return copy;
}

// --- pixel --------------------------------------------------------------

TRLPixelObject& TRLPixelObject::Create(TRLGraphicSurface& surface)
{
    return CreateOn<TRLPixelObject>(surface);
}

void TRLPixelObject::SaveToStream(ByteWriter& writer) const
{
    RecordPacker packer;
    char* at = PackBase(packer.begin());
    at = PackMetaColor(at, Color);
    packer.writeTo(writer, at);
}

void TRLPixelObject::LoadFromStream(ByteReader& reader)
{
    TRLGraphicObject::LoadFromStream(reader);
    Color = LoadMetaColor(reader);
}

void TRLPixelObject::Assign(const TRLGraphicObject& source)
{
    TRLGraphicObject::Assign(source);
    // The cast yields nullptr for a source of another kind; then only the base fields are taken
    // and Color keeps its value. The other kinds' Assign work the same way.
    if (const auto* pixel = dynamic_cast<const TRLPixelObject*>(&source))
        Color = pixel->Color;
}

// --- line ---------------------------------------------------------------

TRLLineObject& TRLLineObject::Create(TRLGraphicSurface& surface)
{
    return CreateOn<TRLLineObject>(surface);
}

void TRLLineObject::SaveToStream(ByteWriter& writer) const
{
    RecordPacker packer;
    char* at = PackBase(packer.begin());
    at = PackMetaPoint(at, FromPoint);
    at = PackMetaPoint(at, ToPoint);
    at = PackMetaPen(at, Pen);
    at = PackMetaBrush(at, Brush);
    packer.writeTo(writer, at);
}

void TRLLineObject::LoadFromStream(ByteReader& reader)
{
    TRLGraphicObject::LoadFromStream(reader);
    FromPoint = LoadMetaPoint(reader);
    ToPoint = LoadMetaPoint(reader);
    Pen = LoadMetaPen(reader);
    Brush = LoadMetaBrush(reader);
}

void TRLLineObject::Assign(const TRLGraphicObject& source)
{
    TRLGraphicObject::Assign(source);
    if (const auto* line = dynamic_cast<const TRLLineObject*>(&source)) {
        FromPoint = line->FromPoint;
        ToPoint = line->ToPoint;
        Pen = line->Pen;
        Brush = line->Brush;
    }
}

void TRLLineObject::Offset(std::int32_t dx, std::int32_t dy)
{
    TRLGraphicObject::Offset(dx, dy);
    // The end points are page coordinates of their own, not relative to BoundsRect, so they have
    // to move along with it.
    FromPoint = offset(FromPoint, dx, dy);
    ToPoint = offset(ToPoint, dx, dy);
}

void TRLLineObject::Scale(double scaleX, double scaleY)
{
    TRLGraphicObject::Scale(scaleX, scaleY);
    FromPoint = scaled(FromPoint, scaleX, scaleY);
    ToPoint = scaled(ToPoint, scaleX, scaleY);
    // A pen has one width but there are two factors; the horizontal one is used, here and in the
    // other kinds with a pen.
    Pen.ScaleWidth(scaleX);
}

// --- rectangle ----------------------------------------------------------

TRLRectangleObject& TRLRectangleObject::Create(TRLGraphicSurface& surface)
{
    return CreateOn<TRLRectangleObject>(surface);
}

void TRLRectangleObject::SaveToStream(ByteWriter& writer) const
{
    RecordPacker packer;
    char* at = PackBase(packer.begin());
    at = PackMetaPen(at, Pen);
    at = PackMetaBrush(at, Brush);
    packer.writeTo(writer, at);
}

void TRLRectangleObject::LoadFromStream(ByteReader& reader)
{
    TRLGraphicObject::LoadFromStream(reader);
    Pen = LoadMetaPen(reader);
    Brush = LoadMetaBrush(reader);
}

void TRLRectangleObject::Assign(const TRLGraphicObject& source)
{
    TRLGraphicObject::Assign(source);
    if (const auto* rectangle = dynamic_cast<const TRLRectangleObject*>(&source)) {
        Pen = rectangle->Pen;
        Brush = rectangle->Brush;
    }
}

void TRLRectangleObject::Scale(double scaleX, double scaleY)
{
    TRLGraphicObject::Scale(scaleX, scaleY);
    // The shape is BoundsRect itself, which the base has scaled, so only the pen is left. For the
    // same reason this kind needs no Offset of its own.
    Pen.ScaleWidth(scaleX);
}

// --- text ---------------------------------------------------------------

TRLTextObject& TRLTextObject::Create(TRLGraphicSurface& surface)
{
    return CreateOn<TRLTextObject>(surface);
}

// The body stores alignment and layout before the origin, the flags before
// the text, and brush and font last.
void TRLTextObject::SaveToStream(ByteWriter& writer) const
{
    RecordPacker packer;
    char* at = PackBase(packer.begin());
    at = PackUInt8(at, Alignment);
    at = PackUInt8(at, Layout);
    at = PackMetaPoint(at, Origin);
    at = PackUInt16(at, TextFlags);
    // The packed part has to be written out before the text, which goes straight to the writer;
    // otherwise the text would come ahead of the fields that precede it in the body. The packer is
    // then started again from begin() for brush and font.
    packer.writeTo(writer, at);
    writer.writeCountedString(Text);
    at = PackMetaBrush(packer.begin(), Brush);
    at = PackMetaFont(at, Font);
    packer.writeTo(writer, at);
}

void TRLTextObject::LoadFromStream(ByteReader& reader)
{
    TRLGraphicObject::LoadFromStream(reader);
    Alignment = reader.readUInt8();
    Layout = reader.readUInt8();
    Origin = LoadMetaPoint(reader);
    TextFlags = reader.readUInt16();
    Text = reader.readCountedString();
    Brush = LoadMetaBrush(reader);
    Font = LoadMetaFont(reader);
}

void TRLTextObject::Assign(const TRLGraphicObject& source)
{
    TRLGraphicObject::Assign(source);
    if (const auto* text = dynamic_cast<const TRLTextObject*>(&source)) {
        Brush = text->Brush;
        // A font's NameIndex counts in the list of the page it belongs to, so the source's page is
        // passed along to turn it into a name. Copying Font directly would leave an index that may
        // mean another face on this page.
        SetFont(text->Font, text->Surface());
        Text = text->Text;
        Origin = text->Origin;
        Alignment = text->Alignment;
        Layout = text->Layout;
        TextFlags = text->TextFlags;
    }
}

void TRLTextObject::Offset(std::int32_t dx, std::int32_t dy)
{
    TRLGraphicObject::Offset(dx, dy);
    Origin = offset(Origin, dx, dy);
}

void TRLTextObject::Scale(double scaleX, double scaleY)
{
    TRLGraphicObject::Scale(scaleX, scaleY);
    Origin = scaled(Origin, scaleX, scaleY);
    // The size follows the vertical factor alone, so unequal factors change the height of the text
    // but do not stretch its letters sideways.
    Font.Size = RoundToInt32(Font.Size * scaleY);
}

void TRLTextObject::SetFont(const TRLMetaFont& font, const TRLGraphicSurface& fontPage)
{
    std::string name;
    const int index = font.NameIndex;
    // Checked before anything is changed: with a bad index the exception leaves this object's Font
    // as it was.
    if (index < 0 || index >= static_cast<int>(fontPage.FontNames().size()))
        throw ListIndexError("List index out of bounds (" + std::to_string(index) + ")");
    // The name is copied out, so it does not depend on the list any more when SetFontName adds to
    // a page's names.
    name = fontPage.FontNames()[static_cast<std::size_t>(index)];
    Font = font;
    // Has to follow the assignment above, which also brought in the other page's index. A face at
    // index 5 there may be at index 2 here, and this call stores the 2.
    SetFontName(name);
}

std::string TRLTextObject::FontName() const
{
    const auto& names = Surface().FontNames();
    if (Font.NameIndex < 0 || Font.NameIndex >= static_cast<int>(names.size()))
        throw ListIndexError("List index out of bounds (" + std::to_string(Font.NameIndex) + ")");
    return names[static_cast<std::size_t>(Font.NameIndex)];
}

void TRLTextObject::SetFontName(const std::string& name)
{
    Font.NameIndex = Surface().FontNameIndex(name);
}

std::string TRLTextObject::DisplayText() const
{
    try {
        return Surface().ExpandMacros(Text);
    } catch (const PageFileError&) {
        // say which object, found only now that it failed
        const TRLGraphicSurface& page = Surface();
        // An object does not know its own position, so it is found by comparing addresses. This
        // linear search costs nothing in the normal case, as it runs only after a failure.
        for (int i = 0; i < page.ObjectCount(); ++i) {
            if (&page.Objects(i) == this)
                throw PageFileError(page.MacroLimitMessage(i));
        }
        // Reached when the object is not among the page's objects; the original exception then
        // goes on unchanged.
        throw;
    }
}

// --- fill rect ----------------------------------------------------------

TRLFillRectObject& TRLFillRectObject::Create(TRLGraphicSurface& surface)
{
    return CreateOn<TRLFillRectObject>(surface);
}

void TRLFillRectObject::SaveToStream(ByteWriter& writer) const
{
    RecordPacker packer;
    char* at = PackBase(packer.begin());
    at = PackMetaBrush(at, Brush);
    packer.writeTo(writer, at);
}

void TRLFillRectObject::LoadFromStream(ByteReader& reader)
{
    TRLGraphicObject::LoadFromStream(reader);
    Brush = LoadMetaBrush(reader);
}

void TRLFillRectObject::Assign(const TRLGraphicObject& source)
{
    TRLGraphicObject::Assign(source);
    if (const auto* fill = dynamic_cast<const TRLFillRectObject*>(&source))
        Brush = fill->Brush;
}

// --- ellipse ------------------------------------------------------------

TRLEllipseObject& TRLEllipseObject::Create(TRLGraphicSurface& surface)
{
    return CreateOn<TRLEllipseObject>(surface);
}

void TRLEllipseObject::SaveToStream(ByteWriter& writer) const
{
    RecordPacker packer;
    char* at = PackBase(packer.begin());
    at = PackMetaPen(at, Pen);
    at = PackMetaBrush(at, Brush);
    packer.writeTo(writer, at);
}

void TRLEllipseObject::LoadFromStream(ByteReader& reader)
{
    TRLGraphicObject::LoadFromStream(reader);
    Pen = LoadMetaPen(reader);
    Brush = LoadMetaBrush(reader);
}

void TRLEllipseObject::Assign(const TRLGraphicObject& source)
{
    TRLGraphicObject::Assign(source);
    if (const auto* ellipse = dynamic_cast<const TRLEllipseObject*>(&source)) {
        Pen = ellipse->Pen;
        Brush = ellipse->Brush;
    }
}

void TRLEllipseObject::Scale(double scaleX, double scaleY)
{
    TRLGraphicObject::Scale(scaleX, scaleY);
    Pen.ScaleWidth(scaleX);
}

// --- polygon ------------------------------------------------------------

TRLPolygonObject& TRLPolygonObject::Create(TRLGraphicSurface& surface)
{
    return CreateOn<TRLPolygonObject>(surface);
}

void TRLPolygonObject::SaveToStream(ByteWriter& writer) const
{
    RecordPacker packer;
    char* at = PackBase(packer.begin());
    at = PackMetaPen(at, Pen);
    at = PackMetaBrush(at, Brush);
    packer.writeTo(writer, at);
    // The array varies in length, so it goes directly to the writer, after the packed fields have
    // been written out. Loading expects it last.
    SaveMetaPointArray(writer, Points);
}

void TRLPolygonObject::LoadFromStream(ByteReader& reader)
{
    TRLGraphicObject::LoadFromStream(reader);
    Pen = LoadMetaPen(reader);
    Brush = LoadMetaBrush(reader);
    Points = LoadMetaPointArray(reader);
}

void TRLPolygonObject::Assign(const TRLGraphicObject& source)
{
    TRLGraphicObject::Assign(source);
    if (const auto* polygon = dynamic_cast<const TRLPolygonObject*>(&source)) {
        Pen = polygon->Pen;
        Brush = polygon->Brush;
        Points = polygon->Points;
    }
}

void TRLPolygonObject::Offset(std::int32_t dx, std::int32_t dy)
{
    TRLGraphicObject::Offset(dx, dy);
    // The points are absolute, like BoundsRect, so both are moved by the same amount; moving only
    // one would part the outline from its bounds.
    offsetAll(Points, dx, dy);
}

void TRLPolygonObject::Scale(double scaleX, double scaleY)
{
    TRLGraphicObject::Scale(scaleX, scaleY);
    scaleAll(Points, scaleX, scaleY);
    Pen.ScaleWidth(scaleX);
}

// --- polyline -----------------------------------------------------------

TRLPolylineObject& TRLPolylineObject::Create(TRLGraphicSurface& surface)
{
    return CreateOn<TRLPolylineObject>(surface);
}

void TRLPolylineObject::SaveToStream(ByteWriter& writer) const
{
    RecordPacker packer;
    char* at = PackBase(packer.begin());
    // No brush is stored for this kind, unlike the polygon, so the two bodies are not
    // interchangeable even though both end in a point array.
    at = PackMetaPen(at, Pen);
    packer.writeTo(writer, at);
    SaveMetaPointArray(writer, Points);
}

void TRLPolylineObject::LoadFromStream(ByteReader& reader)
{
    TRLGraphicObject::LoadFromStream(reader);
    Pen = LoadMetaPen(reader);
    Points = LoadMetaPointArray(reader);
}

void TRLPolylineObject::Assign(const TRLGraphicObject& source)
{
    TRLGraphicObject::Assign(source);
    if (const auto* polyline = dynamic_cast<const TRLPolylineObject*>(&source)) {
        Pen = polyline->Pen;
        Points = polyline->Points;
    }
}

void TRLPolylineObject::Offset(std::int32_t dx, std::int32_t dy)
{
    TRLGraphicObject::Offset(dx, dy);
    offsetAll(Points, dx, dy);
}

void TRLPolylineObject::Scale(double scaleX, double scaleY)
{
    TRLGraphicObject::Scale(scaleX, scaleY);
    scaleAll(Points, scaleX, scaleY);
    Pen.ScaleWidth(scaleX);
}

// --- image --------------------------------------------------------------

TRLImageObject& TRLImageObject::Create(TRLGraphicSurface& surface)
{
    return CreateOn<TRLImageObject>(surface);
}

void TRLImageObject::SaveToStream(ByteWriter& writer) const
{
    // The whole base body is written at once instead of through PackBase, as the picture data that
    // follows can be of any length. The bytes come out in the same order either way.
    TRLGraphicObject::SaveToStream(writer);
    writer.writeCountedString(Data);
    writer.writeUInt8(IntegralWidth ? 1 : 0);
}

void TRLImageObject::LoadFromStream(ByteReader& reader)
{
    TRLGraphicObject::LoadFromStream(reader);
    Data = reader.readCountedString();
    // Any non-zero byte counts as true, while saving writes 1, so another value becomes 1 when the
    // object is saved again.
    IntegralWidth = reader.readUInt8() != 0;
}

void TRLImageObject::Assign(const TRLGraphicObject& source)
{
    TRLGraphicObject::Assign(source);
    if (const auto* image = dynamic_cast<const TRLImageObject*>(&source)) {
        Data = image->Data;
        IntegralWidth = image->IntegralWidth;
    }
}

// --- clip rects ---------------------------------------------------------

TRLSetClipRectObject& TRLSetClipRectObject::Create(TRLGraphicSurface& surface)
{
    // This kind and the next add no fields, so they inherit saving, loading, Assign, Offset and
    // Scale from the base, and their stored body is just the base part. The kind code alone tells
    // them apart.
    return CreateOn<TRLSetClipRectObject>(surface);
}

TRLResetClipRectObject& TRLResetClipRectObject::Create(TRLGraphicSurface& surface)
{
    return CreateOn<TRLResetClipRectObject>(surface);
}

} // namespace relata
