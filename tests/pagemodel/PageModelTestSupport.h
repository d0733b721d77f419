/*
 * Supplies the page model tests with a known page, ways to turn a page into record bytes and back,
 * and comparisons that name what differs. A round-trip test can fill a page, save it, load the
 * bytes into another page and compare the two. Seeds make the objects differ from one another, so
 * a value that lands in the wrong object is noticed. The comparisons return an AssertionResult,
 * which lets EXPECT_TRUE print the reason for a failure.
 */
#pragma once
// Shared pieces of the page model tests: a private temporary folder for cache
// files, a page with one object of every kind and every field set away from
// its default, and a field-by-field comparison of objects.

#include "core/ByteStream.h"
#include "pagemodel/GraphicObjects.h"
#include "pagemodel/GraphicSurface.h"
#include "tests/support/TempFolderTest.h"

#include <gtest/gtest.h>

#include <string>

namespace relata::testing {

// The seed moves the values apart: seed 4 gives bounds {4, 5, 104, 54}, group 1004 and tag -4. The
// negative tag also tests that the sign survives saving.
inline void setCommon(TRLGraphicObject& object, int seed)
{
    object.BoundsRect = {seed, seed + 1, seed + 100, seed + 50};
    object.GroupId = 1000 + seed;
    object.Tag = -seed;
    // Since this value is not saved, sameObject leaves it out of the comparison.
    object.FilterTag = 77; // never saved
}

// Seed 2 gives {{2, 2, 3}, 15, 4, 4}. The cast is required because braces do not allow narrowing
// an int to a byte.
inline TRLMetaPen somePen(int seed)
{
    return {{static_cast<std::uint8_t>(seed), 2, 3}, 15, 4, seed + 2};
}

// The seed goes into the middle colour byte, not the first as in somePen, so a pen and brush
// colour that get swapped do not compare equal.
inline TRLMetaBrush someBrush(int seed)
{
    return {{9, static_cast<std::uint8_t>(seed), 7}, 6};
}

// One object of each of the eleven kinds, in kind order, every field set.
inline void fillWithEveryKind(TRLGraphicSurface& page)
{
    // This is A4 at 96 pixels per inch: 210 / 25.4 x 96 is about 794 and 297 / 25.4 x 96 about
    // 1123.
    page.SetWidth(794);
    page.SetHeight(1123);
    page.SetMacro("Orientation", "1");
    page.SetMacro("PaperWidth", "210.0000");

    // Create places the object on the page and returns a reference to it, so the fields are filled
    // in place and nothing has to be added afterwards.
    auto& pixel = TRLPixelObject::Create(page);
    setCommon(pixel, 1);
    pixel.Color = {10, 20, 30};

    auto& line = TRLLineObject::Create(page);
    setCommon(line, 2);
    // Negative coordinates make sure that signed values come through.
    line.FromPoint = {-5, 6};
    line.ToPoint = {70, -80};
    line.Pen = somePen(2);
    line.Brush = someBrush(2);

    auto& rectangle = TRLRectangleObject::Create(page);
    setCommon(rectangle, 3);
    rectangle.Pen = somePen(3);
    rectangle.Brush = someBrush(3);

    auto& text = TRLTextObject::Create(page);
    setCommon(text, 4);
    text.Brush = someBrush(4);
    // The name goes in through the object, which ties the font to the page's name list. The lines
    // below set the other font fields one by one, leaving the name index alone.
    text.SetFontName("Courier New");
    text.Font.PixelsPerInch = 96;
    text.Font.Charset = 238;
    text.Font.Color = {1, 2, 250};
    // Agrees with the size and resolution set here: 12 x 96 / 72 = 16, negative as in stored
    // fonts.
    text.Font.Height = -16;
    text.Font.Pitch = 3;
    text.Font.Size = 12;
    text.Font.Style = MetaFontStyleBold | MetaFontStyleUnderline;
    // The byte 0xE7 makes this text invalid as UTF-8, so it only survives if it is treated as
    // plain bytes.
    text.Text = "Pre\xE7o {LastPageNumber}";
    text.Origin = {44, 55};
    text.Alignment = MetaTextAlignmentCenter;
    text.Layout = MetaTextLayoutBottom;
    text.TextFlags = 0x1234;

    auto& fill = TRLFillRectObject::Create(page);
    setCommon(fill, 5);
    fill.Brush = someBrush(5);

    auto& ellipse = TRLEllipseObject::Create(page);
    setCommon(ellipse, 6);
    ellipse.Pen = somePen(6);
    ellipse.Brush = someBrush(6);

    auto& polygon = TRLPolygonObject::Create(page);
    setCommon(polygon, 7);
    polygon.Pen = somePen(7);
    polygon.Brush = someBrush(7);
    polygon.Points = {{1, 2}, {3, 4}, {-5, 6}};

    auto& polyline = TRLPolylineObject::Create(page);
    setCommon(polyline, 8);
    polyline.Pen = somePen(8);
    polyline.Points = {{10, 20}, {30, 40}};

    auto& image = TRLImageObject::Create(page);
    setCommon(image, 9);
    // The length is given because the data contains a zero byte; without it the string would stop
    // after "BMP".
    image.Data = std::string("BMP\0\x01\x02", 6);
    image.IntegralWidth = true;

    // The two clipping objects get only the common fields.
    setCommon(TRLSetClipRectObject::Create(page), 10);
    setCommon(TRLResetClipRectObject::Create(page), 11);
}

// Every saved field of two objects, the font through its name since the two
// may sit on different pages. Returns a description of the first difference.
inline ::testing::AssertionResult sameObject(const TRLGraphicObject& a, const TRLGraphicObject& b)
{
    auto differ = [&](const char* field) {
        return ::testing::AssertionFailure() << ObjectKindName(static_cast<std::uint8_t>(a.Kind())) << " differs in "
                                             << field;
    };
    // Must come first: the branches below find the type of a with dynamic_cast and then use
    // static_cast on b, which is valid only when both are of the same kind.
    if (a.Kind() != b.Kind())
        return ::testing::AssertionFailure() << "kinds differ";
    if (!(a.BoundsRect == b.BoundsRect))
        return differ("BoundsRect");
    if (a.GroupId != b.GroupId)
        return differ("GroupId");
    if (a.Tag != b.Tag)
        return differ("Tag");
    // Kinds without a branch, such as the clipping objects, are equal once the common fields
    // match. A new kind with fields of its own needs a branch here, or its differences go
    // unnoticed.
    if (const auto* x = dynamic_cast<const TRLPixelObject*>(&a)) {
        if (!(x->Color == static_cast<const TRLPixelObject&>(b).Color))
            return differ("Color");
    } else if (const auto* x = dynamic_cast<const TRLLineObject*>(&a)) {
        const auto& y = static_cast<const TRLLineObject&>(b);
        if (!(x->FromPoint == y.FromPoint) || !(x->ToPoint == y.ToPoint))
            return differ("points");
        if (!(x->Pen == y.Pen) || !(x->Brush == y.Brush))
            return differ("Pen or Brush");
    } else if (const auto* x = dynamic_cast<const TRLRectangleObject*>(&a)) {
        const auto& y = static_cast<const TRLRectangleObject&>(b);
        if (!(x->Pen == y.Pen) || !(x->Brush == y.Brush))
            return differ("Pen or Brush");
    } else if (const auto* x = dynamic_cast<const TRLTextObject*>(&a)) {
        const auto& y = static_cast<const TRLTextObject&>(b);
        // Copies, because the name index has to be blanked and the objects are const. One name may
        // be at index 0 on one page and 2 on another.
        auto fontA = x->Font;
        auto fontB = y.Font;
        fontA.NameIndex = fontB.NameIndex = 0;
        if (!(fontA == fontB) || x->FontName() != y.FontName())
            return differ("Font");
        if (!(x->Brush == y.Brush))
            return differ("Brush");
        if (x->Text != y.Text || !(x->Origin == y.Origin) || x->Alignment != y.Alignment || x->Layout != y.Layout
            || x->TextFlags != y.TextFlags)
            return differ("text fields");
    } else if (const auto* x = dynamic_cast<const TRLFillRectObject*>(&a)) {
        if (!(x->Brush == static_cast<const TRLFillRectObject&>(b).Brush))
            return differ("Brush");
    } else if (const auto* x = dynamic_cast<const TRLEllipseObject*>(&a)) {
        const auto& y = static_cast<const TRLEllipseObject&>(b);
        if (!(x->Pen == y.Pen) || !(x->Brush == y.Brush))
            return differ("Pen or Brush");
    } else if (const auto* x = dynamic_cast<const TRLPolygonObject*>(&a)) {
        const auto& y = static_cast<const TRLPolygonObject&>(b);
        if (!(x->Pen == y.Pen) || !(x->Brush == y.Brush) || x->Points != y.Points)
            return differ("Pen, Brush or Points");
    } else if (const auto* x = dynamic_cast<const TRLPolylineObject*>(&a)) {
        const auto& y = static_cast<const TRLPolylineObject&>(b);
        if (!(x->Pen == y.Pen) || x->Points != y.Points)
            return differ("Pen or Points");
    } else if (const auto* x = dynamic_cast<const TRLImageObject*>(&a)) {
        // std::string compares by length, so bytes after a zero in the image data count too.
        const auto& y = static_cast<const TRLImageObject&>(b);
        if (x->Data != y.Data || x->IntegralWidth != y.IntegralWidth)
            return differ("Data or IntegralWidth");
    }
    return ::testing::AssertionSuccess();
}

// Objects are compared by position, so the same objects in another order count as a difference.
inline ::testing::AssertionResult samePage(const TRLGraphicSurface& a, const TRLGraphicSurface& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return ::testing::AssertionFailure() << "page sizes differ";
    if (a.Macros() != b.Macros())
        return ::testing::AssertionFailure() << "macros differ";
    // Equal counts are needed before the loop, which uses a's count to index b as well.
    if (a.ObjectCount() != b.ObjectCount())
        return ::testing::AssertionFailure() << "object counts differ: " << a.ObjectCount() << " and "
                                             << b.ObjectCount();
    for (int i = 0; i < a.ObjectCount(); ++i) {
        auto result = sameObject(a.Objects(i), b.Objects(i));
        // A failed result converts to false; the object's index is added to the message sameObject
        // already made.
        if (!result)
            return result << " (object " << i << ")";
    }
    return ::testing::AssertionSuccess();
}

// Returns the bare record. The length field found in cache and page files is not part of it and is
// added by the callers that need it.
inline std::string pageRecord(const TRLGraphicSurface& page)
{
    ByteWriter writer;
    page.SaveToStream(writer);
    return writer.take();
}

// Takes bytes as pageRecord returns them; a length field in front would be read as page data.
inline void loadPageRecord(TRLGraphicSurface& page, const std::string& record)
{
    ByteReader reader(record);
    page.LoadFromStream(reader);
}

} // namespace relata::testing
