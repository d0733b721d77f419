#pragma once
// The objects a page is made of: one per drawing call the report made, in the
// page's own device-independent pixels (1/96 inch, y downwards). Eleven kinds,
// each with its kind code as stored in a page record.
//
// Objects live on a page: Create(page) makes one and appends it to the page,
// which owns it; Clone(page) copies one onto any page. The operations are
// virtual, in this order: SaveToStream, LoadFromStream, PaintTo, Assign,
// Offset, Scale. Drawing (PaintTo) lives apart in GraphicObjectsPainting.cpp.

#include "pagemodel/MetaRecords.h"
#include "core/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>

namespace relata {

class ByteReader;
class ByteWriter;
class Canvas;
class TRLGraphicSurface;

enum class ObjectKind : std::uint8_t {
    Pixel = 1, Line, Rectangle, Text, FillRect, Ellipse, Polygon, Polyline, Image, SetClipRect, ResetClipRect,
};

// The name of a kind for messages ("Text"), or "unknown".
const char* ObjectKindName(std::uint8_t kind);

// The process-wide group counter: a new object takes its current value as
// GroupId; the report engine advances it before each drawing step so that all
// objects of one step share an id. Starts at 0.
std::int32_t NewGroupId();     // advances the counter and returns the new value
std::int32_t CurrentGroupId();

// Only TRLGraphicObject can make one, so objects are made through Create().
class ObjectKey {
    friend class TRLGraphicObject;
    ObjectKey() = default;
};

class TRLGraphicObject {
public:
    virtual ~TRLGraphicObject() = default;
    TRLGraphicObject(const TRLGraphicObject&) = delete;
    TRLGraphicObject& operator=(const TRLGraphicObject&) = delete;

    // A new object of the kind with this code on surface; nullptr for a code
    // outside 1-11.
    static TRLGraphicObject* CreateOfKind(std::uint8_t kind, TRLGraphicSurface& surface);

    virtual ObjectKind Kind() const = 0;
    TRLGraphicSurface& Surface() const { return *surface_; }

    // 1: the body of the object's entry in a page record (no kind, no size).
    virtual void SaveToStream(ByteWriter& writer) const;
    // 2: reads what SaveToStream wrote; GroupId and Tag come from the body.
    virtual void LoadFromStream(ByteReader& reader);
    // 3: draws the object at (origin + coordinate x scale) on canvas.
    virtual void PaintTo(Canvas& canvas, int originX, int originY, double scaleX, double scaleY) = 0;
    // 4: copies BoundsRect, GroupId, Tag and, from an object of the same
    // kind, its own fields; never FilterTag.
    virtual void Assign(const TRLGraphicObject& source);
    // 5: moves the object by (dx, dy).
    virtual void Offset(std::int32_t dx, std::int32_t dy);
    // 6: scales coordinates (and pen widths, font size) by (scaleX, scaleY).
    virtual void Scale(double scaleX, double scaleY);

    // An object of the same kind on surface (appended there) with this one's fields.
    TRLGraphicObject& Clone(TRLGraphicSurface& surface) const;

    Rect BoundsRect;
    std::int32_t GroupId = 0;
    std::int32_t Tag = 0;       // saved, loaded and copied; nothing sets it otherwise
    std::int32_t FilterTag = 0; // a writer's scratch value: never saved nor copied

protected:
    explicit TRLGraphicObject(TRLGraphicSurface& surface);

    // Packs the fields SaveToStream writes first (see RecordPacker.h), for
    // the kinds to pack their own after them.
    char* PackBase(char* at) const;

    template <class T>
    static T& CreateOn(TRLGraphicSurface& surface);

private:
    TRLGraphicSurface* surface_;
};

class TRLPixelObject : public TRLGraphicObject {
public:
    TRLPixelObject(ObjectKey, TRLGraphicSurface& surface) : TRLGraphicObject(surface) {}
    static TRLPixelObject& Create(TRLGraphicSurface& surface);
    ObjectKind Kind() const override { return ObjectKind::Pixel; }
    void SaveToStream(ByteWriter& writer) const override;
    void LoadFromStream(ByteReader& reader) override;
    void PaintTo(Canvas& canvas, int originX, int originY, double scaleX, double scaleY) override;
    void Assign(const TRLGraphicObject& source) override;

    TRLMetaColor Color;
};

class TRLLineObject : public TRLGraphicObject {
public:
    TRLLineObject(ObjectKey, TRLGraphicSurface& surface) : TRLGraphicObject(surface) {}
    static TRLLineObject& Create(TRLGraphicSurface& surface);
    ObjectKind Kind() const override { return ObjectKind::Line; }
    void SaveToStream(ByteWriter& writer) const override;
    void LoadFromStream(ByteReader& reader) override;
    void PaintTo(Canvas& canvas, int originX, int originY, double scaleX, double scaleY) override;
    void Assign(const TRLGraphicObject& source) override;
    void Offset(std::int32_t dx, std::int32_t dy) override;
    void Scale(double scaleX, double scaleY) override;

    Point FromPoint;
    Point ToPoint;
    TRLMetaPen Pen;
    TRLMetaBrush Brush; // fills nothing; shows in the gaps of a wide dashed line
};

class TRLRectangleObject : public TRLGraphicObject {
public:
    TRLRectangleObject(ObjectKey, TRLGraphicSurface& surface) : TRLGraphicObject(surface) {}
    static TRLRectangleObject& Create(TRLGraphicSurface& surface);
    ObjectKind Kind() const override { return ObjectKind::Rectangle; }
    void SaveToStream(ByteWriter& writer) const override;
    void LoadFromStream(ByteReader& reader) override;
    void PaintTo(Canvas& canvas, int originX, int originY, double scaleX, double scaleY) override;
    void Assign(const TRLGraphicObject& source) override;
    void Scale(double scaleX, double scaleY) override;

    TRLMetaPen Pen;
    TRLMetaBrush Brush;
};

class TRLTextObject : public TRLGraphicObject {
public:
    TRLTextObject(ObjectKey, TRLGraphicSurface& surface) : TRLGraphicObject(surface) {}
    static TRLTextObject& Create(TRLGraphicSurface& surface);
    ObjectKind Kind() const override { return ObjectKind::Text; }
    void SaveToStream(ByteWriter& writer) const override;
    void LoadFromStream(ByteReader& reader) override;
    void PaintTo(Canvas& canvas, int originX, int originY, double scaleX, double scaleY) override;
    void Assign(const TRLGraphicObject& source) override;
    void Offset(std::int32_t dx, std::int32_t dy) override;
    void Scale(double scaleX, double scaleY) override;
    // Copies a font that belongs to fontPage: every field, the face name
    // through FontName so that it is found (or added) in this object's page.
    void SetFont(const TRLMetaFont& font, const TRLGraphicSurface& fontPage);

    // The face name: FontNames[Font.NameIndex] of this object's page. Throws
    // ListIndexError when the index is outside the list.
    std::string FontName() const;
    // Looks name up in the page's FontNames (without regard to case),
    // appending it when missing, and stores its index.
    void SetFontName(const std::string& name);

    // Text with its macros replaced by the values of the page and its
    // storage: what every consumer shows or exports.
    std::string DisplayText() const;

    TRLMetaBrush Brush;
    TRLMetaFont Font;
    std::string Text; // Windows-1252; may hold macros: a name in braces
    Point Origin;
    std::uint8_t Alignment = MetaTextAlignmentLeft;
    std::uint8_t Layout = MetaTextLayoutTop;
    std::uint16_t TextFlags = TextFlagsDefault;
};

class TRLFillRectObject : public TRLGraphicObject {
public:
    TRLFillRectObject(ObjectKey, TRLGraphicSurface& surface) : TRLGraphicObject(surface) {}
    static TRLFillRectObject& Create(TRLGraphicSurface& surface);
    ObjectKind Kind() const override { return ObjectKind::FillRect; }
    void SaveToStream(ByteWriter& writer) const override;
    void LoadFromStream(ByteReader& reader) override;
    void PaintTo(Canvas& canvas, int originX, int originY, double scaleX, double scaleY) override;
    void Assign(const TRLGraphicObject& source) override;

    TRLMetaBrush Brush;
};

// An ellipse inscribed in BoundsRect.
class TRLEllipseObject : public TRLGraphicObject {
public:
    TRLEllipseObject(ObjectKey, TRLGraphicSurface& surface) : TRLGraphicObject(surface) {}
    static TRLEllipseObject& Create(TRLGraphicSurface& surface);
    ObjectKind Kind() const override { return ObjectKind::Ellipse; }
    void SaveToStream(ByteWriter& writer) const override;
    void LoadFromStream(ByteReader& reader) override;
    void PaintTo(Canvas& canvas, int originX, int originY, double scaleX, double scaleY) override;
    void Assign(const TRLGraphicObject& source) override;
    void Scale(double scaleX, double scaleY) override;

    TRLMetaPen Pen;
    TRLMetaBrush Brush;
};

class TRLPolygonObject : public TRLGraphicObject {
public:
    TRLPolygonObject(ObjectKey, TRLGraphicSurface& surface) : TRLGraphicObject(surface) {}
    static TRLPolygonObject& Create(TRLGraphicSurface& surface);
    ObjectKind Kind() const override { return ObjectKind::Polygon; }
    void SaveToStream(ByteWriter& writer) const override;
    void LoadFromStream(ByteReader& reader) override;
    void PaintTo(Canvas& canvas, int originX, int originY, double scaleX, double scaleY) override;
    void Assign(const TRLGraphicObject& source) override;
    void Offset(std::int32_t dx, std::int32_t dy) override;
    void Scale(double scaleX, double scaleY) override;

    TRLMetaPen Pen;
    TRLMetaBrush Brush;
    TRLMetaPointArray Points;
};

class TRLPolylineObject : public TRLGraphicObject {
public:
    TRLPolylineObject(ObjectKey, TRLGraphicSurface& surface) : TRLGraphicObject(surface) {}
    static TRLPolylineObject& Create(TRLGraphicSurface& surface);
    ObjectKind Kind() const override { return ObjectKind::Polyline; }
    void SaveToStream(ByteWriter& writer) const override;
    void LoadFromStream(ByteReader& reader) override;
    void PaintTo(Canvas& canvas, int originX, int originY, double scaleX, double scaleY) override;
    void Assign(const TRLGraphicObject& source) override;
    void Offset(std::int32_t dx, std::int32_t dy) override;
    void Scale(double scaleX, double scaleY) override;

    TRLMetaPen Pen;
    TRLMetaPointArray Points;
};

class TRLImageObject : public TRLGraphicObject {
public:
    TRLImageObject(ObjectKey, TRLGraphicSurface& surface) : TRLGraphicObject(surface) {}
    static TRLImageObject& Create(TRLGraphicSurface& surface);
    ObjectKind Kind() const override { return ObjectKind::Image; }
    void SaveToStream(ByteWriter& writer) const override;
    void LoadFromStream(ByteReader& reader) override;
    void PaintTo(Canvas& canvas, int originX, int originY, double scaleX, double scaleY) override;
    void Assign(const TRLGraphicObject& source) override;

    std::string Data; // the picture in tagged form: "NIL", "BMP" + bitmap file, "ICO" + icon file
    bool IntegralWidth = false;
};

// BoundsRect is the new clip rect.
class TRLSetClipRectObject : public TRLGraphicObject {
public:
    TRLSetClipRectObject(ObjectKey, TRLGraphicSurface& surface) : TRLGraphicObject(surface) {}
    static TRLSetClipRectObject& Create(TRLGraphicSurface& surface);
    ObjectKind Kind() const override { return ObjectKind::SetClipRect; }
    void PaintTo(Canvas& canvas, int originX, int originY, double scaleX, double scaleY) override;
};

// BoundsRect is the clip rect being dropped.
class TRLResetClipRectObject : public TRLGraphicObject {
public:
    TRLResetClipRectObject(ObjectKey, TRLGraphicSurface& surface) : TRLGraphicObject(surface) {}
    static TRLResetClipRectObject& Create(TRLGraphicSurface& surface);
    ObjectKind Kind() const override { return ObjectKind::ResetClipRect; }
    void PaintTo(Canvas& canvas, int originX, int originY, double scaleX, double scaleY) override;
};

} // namespace relata
