/*
 * Checks the graphic objects a page holds: the bytes they write, their defaults, and what scaling,
 * offsetting, cloning and assigning do to their fields. Most tests build a TRLGraphicSurface, put
 * objects on it through each kind's Create or through fillWithEveryKind, act on them and compare
 * fields or bytes. Tests that start from fillWithEveryKind find an object by its position, which
 * is its kind number minus one, so the order in which that helper adds objects is part of what
 * they rely on. Fonts refer to names by index into their page's table, which is why the tests that
 * move objects between pages look closely at names and indexes.
 */
#include "PageModelTestSupport.h"

#include "pagemodel/PageModelErrors.h"

#include <gtest/gtest.h>

#include <functional>

namespace relata {
namespace {

using testing::fillWithEveryKind;
using testing::pageRecord;
using testing::sameObject;

// Gives the object's own bytes as SaveToStream writes them, without the page record around them,
// so sizes and layouts can be checked for one object alone.
std::string bodyOf(const TRLGraphicObject& object)
{
    ByteWriter writer;
    object.SaveToStream(writer);
    return writer.take();
}

TEST(GraphicObjects, EveryKindSurvivesWriteAndReadWithEveryField)
{
    TRLGraphicSurface page;
    fillWithEveryKind(page);
    // Must stop the test on a mismatch: the loop below indexes eleven objects on both pages.
    ASSERT_EQ(page.ObjectCount(), 11);

    TRLGraphicSurface copy;
    testing::loadPageRecord(copy, pageRecord(page));
    ASSERT_EQ(copy.ObjectCount(), 11);
    for (int i = 0; i < 11; ++i) {
        // Kinds are numbered from 1 and positions from 0, so the object at position 3, the text,
        // has kind 4.
        EXPECT_EQ(static_cast<int>(copy.Objects(i).Kind()), i + 1);
        EXPECT_TRUE(sameObject(page.Objects(i), copy.Objects(i))) << "object " << i;
        EXPECT_EQ(copy.Objects(i).FilterTag, 0) << "FilterTag is never saved";
    }
    EXPECT_EQ(copy.FontNames(), page.FontNames());
    EXPECT_TRUE(testing::samePage(page, copy));
    // Loading fills the page with objects, yet must not leave it marked as changed.
    EXPECT_FALSE(copy.Modified());
}

TEST(GraphicObjects, BodySizesFollowTheRecordTable)
{
    // Each case makes one object on the page it is given and returns a reference to it, so the
    // page has to outlive the measurement.
    struct Case {
        const char* name;
        std::function<TRLGraphicObject&(TRLGraphicSurface&)> make;
        std::size_t size;
    };
    // Every body starts with 24 bytes: bounds (16), group id (4) and tag (4). The clip rect kinds
    // have nothing more. Variable parts add to the empty size: 5 text bytes make 66 into 71, three
    // points of 8 bytes make 41 into 65, and two make 37 into 53.
    const Case cases[] = {
        {"pixel", [](auto& p) -> TRLGraphicObject& { return TRLPixelObject::Create(p); }, 27},
        {"line", [](auto& p) -> TRLGraphicObject& { return TRLLineObject::Create(p); }, 53},
        {"rectangle", [](auto& p) -> TRLGraphicObject& { return TRLRectangleObject::Create(p); }, 37},
        {"text, empty", [](auto& p) -> TRLGraphicObject& { return TRLTextObject::Create(p); }, 66},
        {"text of 5 bytes",
         [](auto& p) -> TRLGraphicObject& {
             auto& t = TRLTextObject::Create(p);
             t.Text = "12345";
             return t;
         },
         71},
        {"fill rect", [](auto& p) -> TRLGraphicObject& { return TRLFillRectObject::Create(p); }, 28},
        {"ellipse", [](auto& p) -> TRLGraphicObject& { return TRLEllipseObject::Create(p); }, 37},
        {"polygon without points", [](auto& p) -> TRLGraphicObject& { return TRLPolygonObject::Create(p); }, 41},
        {"polygon of 3 points",
         [](auto& p) -> TRLGraphicObject& {
             auto& o = TRLPolygonObject::Create(p);
             o.Points = {{1, 1}, {2, 2}, {3, 3}};
             return o;
         },
         65},
        {"polyline without points", [](auto& p) -> TRLGraphicObject& { return TRLPolylineObject::Create(p); }, 37},
        {"polyline of 2 points",
         [](auto& p) -> TRLGraphicObject& {
             auto& o = TRLPolylineObject::Create(p);
             o.Points = {{1, 1}, {2, 2}};
             return o;
         },
         53},
        {"image of no picture",
         [](auto& p) -> TRLGraphicObject& {
             auto& o = TRLImageObject::Create(p);
             o.Data = "NIL";
             return o;
         },
         32},
        {"set clip rect", [](auto& p) -> TRLGraphicObject& { return TRLSetClipRectObject::Create(p); }, 24},
        {"reset clip rect", [](auto& p) -> TRLGraphicObject& { return TRLResetClipRectObject::Create(p); }, 24},
    };
    for (const Case& c : cases) {
        TRLGraphicSurface page;
        EXPECT_EQ(bodyOf(c.make(page)).size(), c.size) << c.name;
    }
}

TEST(GraphicObjects, TextBodyStoresFieldsInItsOwnOrder)
{
    TRLGraphicSurface page;
    page.FontNameIndex("Arial");
    auto& text = TRLTextObject::Create(page);
    // The fields get differing values, so that two of them written in the wrong order would change
    // the bytes.
    text.BoundsRect = {1, 2, 3, 4};
    text.GroupId = 5;
    text.Tag = 6;
    text.Alignment = MetaTextAlignmentRight;
    text.Layout = MetaTextLayoutCenter;
    text.Origin = {7, 8};
    text.TextFlags = TextFlagKeepWhole;
    text.Text = "Ab";
    text.Brush = {{0x11, 0x22, 0x33}, MetaBrushStyleClear};
    text.Font = {96, 1, {0x44, 0x55, 0x66}, -11, 0, 2, 8, MetaFontStyleItalic};
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    // "Ab" is a separate literal because A and b are hex digits and would otherwise be read as
    // part of the preceding \x00 escape. Integers are little-endian, so -11 appears as F5 FF FF
    // FF. The total is 24 + 2 + 8 + 2 + 4 + 2 + 4 + 22 = 68.
    const std::string expected(
        "\x01\x00\x00\x00\x02\x00\x00\x00\x03\x00\x00\x00\x04\x00\x00\x00" // bounds
        "\x05\x00\x00\x00\x06\x00\x00\x00"                                 // group id, tag
        "\x02\x03"                                                         // alignment, layout
        "\x07\x00\x00\x00\x08\x00\x00\x00"                                 // origin
        "\x04\x00"                                                         // flags
        "\x02\x00\x00\x00"
        "Ab"                                                               // text
        "\x11\x22\x33\x02"                                                 // brush
        "\x60\x00\x00\x00\x01\x44\x55\x66\xF5\xFF\xFF\xFF\x00\x00\x00\x00\x02\x08\x00\x00\x00\x02", // font
        68);
    EXPECT_EQ(bodyOf(text), expected);
}

TEST(GraphicObjects, NewObjectsCarryTheDefaults)
{
    TRLGraphicSurface page;
    // Objects created after this call share its id until the next call.
    const std::int32_t group = NewGroupId();
    auto& text = TRLTextObject::Create(page);
    auto& line = TRLLineObject::Create(page);
    EXPECT_EQ(text.GroupId, group);
    EXPECT_EQ(line.GroupId, group);
    // This check itself starts the next group, so the pixel created below belongs to group + 1.
    EXPECT_EQ(NewGroupId(), group + 1);
    EXPECT_EQ(TRLPixelObject::Create(page).GroupId, group + 1);

    EXPECT_EQ(text.Tag, 0);
    EXPECT_EQ(text.FilterTag, 0);
    EXPECT_EQ(text.Alignment, 1);
    EXPECT_EQ(text.Layout, 1);
    EXPECT_EQ(text.TextFlags, 5);
    EXPECT_EQ(text.Font, (TRLMetaFont{72, 0, {}, 0, 0, 1, 0, 0}));
    EXPECT_EQ(line.Pen, (TRLMetaPen{{0, 0, 0}, 5, 1, 0}));
    EXPECT_EQ(line.Brush, (TRLMetaBrush{{0, 0, 0}, 1}));
    EXPECT_EQ(TRLImageObject::Create(page).Data, "");
    EXPECT_EQ(&text.Surface(), &page);
    // Counts the pixel and the image created inside the checks above as well as the text and the
    // line.
    EXPECT_EQ(page.ObjectCount(), 4);
}

TEST(GraphicObjects, ScalingKeepsPenWidthsVisible)
{
    struct Case {
        int width;
        double scaleX;
        int expected;
    };
    // Halves round to even: 5 * 0.5 = 2.5 gives 2, and 7 * 0.5 = 3.5 gives 4. A width of 3 scaled
    // by 0.1 would round to 0 and is held at 1, while a width that was already 0 stays 0. The last
    // case keeps 4 although the vertical factor is 0.5: only the horizontal factor counts for
    // pens.
    const Case cases[] = {{1, 2, 2}, {0, 2, 0}, {3, 0.1, 1}, {5, 0.5, 2}, {7, 0.5, 4}, {4, 1, 4}};
    for (const Case& c : cases) {
        TRLGraphicSurface page;
        // These references are used after further objects have been created, so objects must stay
        // where they are in memory while the page grows.
        auto& line = TRLLineObject::Create(page);
        auto& rectangle = TRLRectangleObject::Create(page);
        auto& ellipse = TRLEllipseObject::Create(page);
        auto& polygon = TRLPolygonObject::Create(page);
        auto& polyline = TRLPolylineObject::Create(page);
        line.Pen.Width = rectangle.Pen.Width = ellipse.Pen.Width = polygon.Pen.Width = polyline.Pen.Width = c.width;
        for (int i = 0; i < page.ObjectCount(); ++i)
            page.Objects(i).Scale(c.scaleX, 0.5);
        for (const TRLMetaPen* pen : {&line.Pen, &rectangle.Pen, &ellipse.Pen, &polygon.Pen, &polyline.Pen})
            EXPECT_EQ(pen->Width, c.expected) << "width " << c.width << " scaled by " << c.scaleX;
    }
}

TEST(GraphicObjects, ScaleRoundsHalvesToEvenAndMovesEveryCoordinate)
{
    TRLGraphicSurface page;
    fillWithEveryKind(page);
    // The cast is unchecked; position 3 has to be the text, as 1 is the line and 6 the polygon
    // further down.
    auto& text = static_cast<TRLTextObject&>(page.Objects(3));
    text.BoundsRect = {5, 7, 9, 11};
    text.Origin = {3, 5};
    text.Font.Size = 9;
    text.Scale(0.5, 0.5);
    EXPECT_EQ(text.BoundsRect, (Rect{2, 4, 4, 6})); // 2.5 -> 2, 3.5 -> 4, 4.5 -> 4, 5.5 -> 6
    // 1.5 and 2.5 both round to 2.
    EXPECT_EQ(text.Origin, (Point{2, 2}));
    EXPECT_EQ(text.Font.Size, 4);

    auto& line = static_cast<TRLLineObject&>(page.Objects(1));
    line.Scale(2, 3);
    // The line ran from (-5, 6) to (70, -80); x is doubled and y tripled, and negative coordinates
    // scale like the others.
    EXPECT_EQ(line.FromPoint, (Point{-10, 18}));
    EXPECT_EQ(line.ToPoint, (Point{140, -240}));
    auto& polygon = static_cast<TRLPolygonObject&>(page.Objects(6));
    polygon.Scale(2, 3);
    EXPECT_EQ(polygon.Points, (TRLMetaPointArray{{2, 6}, {6, 12}, {-10, 18}}));
}

TEST(GraphicObjects, OffsetMovesBoundsAndEveryPoint)
{
    TRLGraphicSurface page;
    fillWithEveryKind(page);
    for (int i = 0; i < page.ObjectCount(); ++i) {
        TRLGraphicObject& object = page.Objects(i);
        // A copy, since Offset changes the object's bounds in place.
        const Rect before = object.BoundsRect;
        object.Offset(10, -20);
        EXPECT_EQ(object.BoundsRect, (Rect{before.left + 10, before.top - 20, before.right + 10, before.bottom - 20}))
            << ObjectKindName(static_cast<std::uint8_t>(object.Kind()));
    }
    // From (-5, 6), moved by (10, -20). Points are held apart from the bounds, so each kind that
    // has them must move them too.
    EXPECT_EQ(static_cast<TRLLineObject&>(page.Objects(1)).FromPoint, (Point{5, -14}));
    EXPECT_EQ(static_cast<TRLLineObject&>(page.Objects(1)).ToPoint, (Point{80, -100}));
    EXPECT_EQ(static_cast<TRLTextObject&>(page.Objects(3)).Origin, (Point{54, 35}));
    EXPECT_EQ(static_cast<TRLPolygonObject&>(page.Objects(6)).Points,
              (TRLMetaPointArray{{11, -18}, {13, -16}, {5, -14}}));
    EXPECT_EQ(static_cast<TRLPolylineObject&>(page.Objects(7)).Points, (TRLMetaPointArray{{20, 0}, {40, 20}}));
}

TEST(GraphicObjects, CloneOntoAnotherPageCopiesEverythingButFilterTag)
{
    TRLGraphicSurface source;
    fillWithEveryKind(source);
    TRLGraphicSurface target;
    // Takes index 0 in the target's table, which forces the cloned text's font name to another
    // place.
    target.FontNameIndex("Times New Roman");
    // Clone appends to the target, so clones stand at the same positions as their originals.
    for (int i = 0; i < source.ObjectCount(); ++i) {
        TRLGraphicObject& copy = source.Objects(i).Clone(target);
        EXPECT_EQ(&copy.Surface(), &target);
        EXPECT_TRUE(sameObject(source.Objects(i), copy)) << "object " << i;
        EXPECT_EQ(copy.FilterTag, 0);
    }
    // The font found its name on the other page, at another index.
    const auto& text = static_cast<TRLTextObject&>(target.Objects(3));
    EXPECT_EQ(text.FontName(), "Courier New");
    EXPECT_EQ(text.Font.NameIndex, 1);
    EXPECT_EQ(target.FontNames(), (std::vector<std::string>{"Times New Roman", "Courier New"}));

    // The clone's points are its own.
    auto& polygonCopy = static_cast<TRLPolygonObject&>(target.Objects(6));
    // Changes the clone only; had the two shared one point array, the source's points checked
    // below would have moved.
    polygonCopy.Scale(3, 3);
    polygonCopy.Offset(100, 100);
    EXPECT_EQ(static_cast<TRLPolygonObject&>(source.Objects(6)).Points, (TRLMetaPointArray{{1, 2}, {3, 4}, {-5, 6}}));
}

TEST(GraphicObjects, FontCopiedAcrossPagesFindsAnExistingNameWithoutRegardToCase)
{
    TRLGraphicSurface source;
    auto& text = TRLTextObject::Create(source);
    text.SetFontName("Arial");
    text.Font.Size = 10;
    TRLGraphicSurface target;
    target.FontNameIndex("Verdana");
    target.FontNameIndex("ARIAL");
    auto& copy = TRLTextObject::Create(target);
    // A font carries only an index, so the source page is needed to turn it into a name. Index 0
    // means "Arial" there but "Verdana" here; the lookup matches "ARIAL" at index 1 and adds no
    // third name.
    copy.SetFont(text.Font, source);
    EXPECT_EQ(copy.Font.NameIndex, 1);
    EXPECT_EQ(copy.Font.Size, 10);
    EXPECT_EQ(target.FontNames().size(), 2u);
}

TEST(GraphicObjects, AssignBetweenKindsCopiesOnlyTheCommonFields)
{
    TRLGraphicSurface page;
    fillWithEveryKind(page);
    // Appended behind the eleven existing objects, so the line is still at position 1.
    auto& pixel = TRLPixelObject::Create(page);
    pixel.Assign(page.Objects(1)); // a line
    EXPECT_EQ(pixel.BoundsRect, page.Objects(1).BoundsRect);
    EXPECT_EQ(pixel.GroupId, page.Objects(1).GroupId);
    EXPECT_EQ(pixel.Tag, page.Objects(1).Tag);
    // Still the default: the pixel takes no colour from the line.
    EXPECT_EQ(pixel.Color, TRLMetaColor{});
}

TEST(GraphicObjects, FontNameOutsideThePageTableIsAListIndexError)
{
    TRLGraphicSurface page;
    auto& text = TRLTextObject::Create(page);
    // Storing an index the page does not have is accepted; the error comes when the name is asked
    // for.
    text.Font.NameIndex = 3;
    try {
        (void)text.FontName();
        // Leaves the test without throwing, so the handler below sees only what FontName throws.
        FAIL() << "no error";
    } catch (const ListIndexError& error) {
        EXPECT_STREQ(error.what(), "List index out of bounds (3)");
    }
}

} // namespace
} // namespace relata
