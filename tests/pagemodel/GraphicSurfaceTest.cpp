/*
 * Checks the page model through its public operations: drawing calls record objects on a page, the
 * page is written to bytes and read back, and clips, macros, font names, page cuts and page copies
 * are compared with literal results. Helpers build records by hand from the header, counts and
 * entries, so that single bytes can be damaged and the loader's message compared word for word.
 * Most tests run a table of cases on fresh pages and print the case name on failure. Tests that
 * reuse one page depend on their order of calls, since the drawing state, clip stack and font name
 * table carry over between calls.
 */
#include "PageModelTestSupport.h"

#include "pagemodel/GraphicStorage.h"
#include "pagemodel/MetaConversions.h"
#include "pagemodel/PageModelErrors.h"

#include <gtest/gtest.h>

namespace relata {
namespace {

using testing::loadPageRecord;
using testing::pageRecord;

// The header is 18 bytes: 17 characters, with the digit at index 16, and the closing 0x1A at index
// 17. Offsets used in the tests below count from this length.
const std::string kPageHeader("RLGraphicSurface3\x1A", 18);

// Goes through ByteWriter, the same writer the objects are saved with, so hand-made records agree
// with it on byte order and width.
std::string int32Bytes(std::int32_t value)
{
    ByteWriter writer;
    writer.writeInt32(value);
    return writer.take();
}

// A page record with no macros and no fonts holding the given raw entries.
std::string recordWithEntries(const std::vector<std::string>& entries)
{
    // The fields after the header are width 10, height 20, macro count, font name count and object
    // count. The object count therefore starts at 18 + 4 * 4 = 34 and the first entry at 38; the
    // damaged-record cases cut at these offsets and must move with any change to the layout.
    std::string record = kPageHeader + int32Bytes(10) + int32Bytes(20) + int32Bytes(0) + int32Bytes(0)
        + int32Bytes(static_cast<std::int32_t>(entries.size()));
    for (const std::string& entry : entries)
        record += entry;
    return record;
}

// An entry is a kind byte, the body size and the body, so it adds 5 bytes to the body. The size is
// taken from the body given, which keeps the entry consistent in itself; cases that need a lying
// size build or cut the bytes themselves.
std::string entry(std::uint8_t kind, const std::string& body)
{
    return std::string(1, static_cast<char>(kind)) + int32Bytes(static_cast<std::int32_t>(body.size())) + body;
}

// Lets a real object save itself, so the body follows the stored field order without repeating it
// here. The result has neither kind nor size, which entry() adds. The left edge serves as a mark
// that tells one loaded rectangle from another.
std::string fillRectBody(std::int32_t left)
{
    TRLGraphicSurface page;
    auto& fill = TRLFillRectObject::Create(page);
    fill.BoundsRect = {left, 0, left + 5, 5};
    ByteWriter writer;
    fill.SaveToStream(writer);
    return writer.take();
}

// Turns the outcome into text, so that good and bad records can be compared in one table. Only
// PageFileError is caught; another type of exception leaves the function and fails the test.
std::string loadError(const std::string& record)
{
    TRLGraphicSurface page;
    try {
        loadPageRecord(page, record);
    } catch (const PageFileError& error) {
        return error.what();
    }
    return "no error";
}

// Each object takes the drawing state's brush and font as they are when it is
// made, whatever came before; a cleared page finds its font names afresh.
TEST(GraphicSurface, ObjectsTakeTheBrushAndFontOfTheirMoment)
{
    CanvasFont arial;
    CanvasFont verdana = arial;
    verdana.name = "Verdana";
    verdana.style = fsBold;
    CanvasFont arialRed = arial;
    arialRed.color = clRed;
    const CanvasBrush white{clWhite, BrushStyle::Solid};
    const CanvasBrush clear{clWhite, BrushStyle::Clear};
    const CanvasBrush grey{clGray, BrushStyle::Solid};
    struct Step {
        CanvasFont font;
        CanvasBrush brush;
        int nameIndex;
    };
    // The steps change font and brush together, one without the other, and neither. The fourth
    // differs from the first font in colour alone and must still get name index 0, because the
    // index belongs to the name and not to the whole font.
    const Step steps[] = {{arial, white, 0}, {arial, white, 0}, {verdana, clear, 1},
                          {arialRed, clear, 0}, {arial, grey, 0}, {verdana, grey, 1}};
    TRLGraphicSurface page;
    for (int round = 0; round < 2; ++round) {
        for (const Step& step : steps) {
            page.SetFont(step.font);
            page.SetBrush(step.brush);
            // The reference is still read after FillRect has added another object, so objects must
            // stay where they are while the page grows. Clear ends the life of both references,
            // which is why they are made anew in each step.
            const auto& text = page.TextRectEx({0, 0, 10, 10}, 0, 0, "x", 1, 1, 5);
            const auto& fill = page.FillRect({0, 0, 10, 10});
            // The conversion looks the name up in this page's own table. The object has already
            // entered it there, so the look-up finds that entry; the literal nameIndex then guards
            // against both sides being wrong in the same way.
            TRLMetaFont expected = FromCanvasFont(step.font, page);
            EXPECT_EQ(expected.NameIndex, step.nameIndex) << step.font.name << ", round " << round;
            EXPECT_EQ(text.Font, expected) << step.font.name << ", round " << round;
            EXPECT_EQ(text.Brush, FromCanvasBrush(step.brush)) << "round " << round;
            EXPECT_EQ(fill.Brush, FromCanvasBrush(step.brush)) << "round " << round;
        }
        page.Clear();
        page.SetFont(verdana); // after Clear the first name found is index 0 again
        EXPECT_EQ(page.TextRectEx({0, 0, 10, 10}, 0, 0, "x", 1, 1, 5).Font.NameIndex, 0);
        // Drops the Verdana entry made just above, so that the second round again finds Arial at 0
        // and Verdana at 1.
        page.Clear();
    }
}

TEST(GraphicSurface, EmptyPageIsA38ByteRecord)
{
    TRLGraphicSurface page;
    page.SetWidth(794);
    page.SetHeight(1123);
    // Five 4-byte numbers follow the 18-byte header: width, height and three zero counts, 18 + 5 *
    // 4 = 38.
    const std::string expected = kPageHeader + int32Bytes(794) + int32Bytes(1123) + int32Bytes(0) + int32Bytes(0)
        + int32Bytes(0);
    EXPECT_EQ(pageRecord(page), expected);
    EXPECT_EQ(expected.size(), 38u);
}

TEST(GraphicSurface, RecordHoldsMacrosFontNamesAndSizedEntries)
{
    TRLGraphicSurface page;
    page.SetMacro("Orientation", "2");
    page.SetFont(CanvasFont{});
    page.FillRect({1, 2, 3, 4});
    page.TextRectEx({0, 0, 10, 10}, 1, 1, "x", 1, 1, 5);
    const std::string record = pageRecord(page);
    ByteReader reader(record);
    // Steps over the header, the width and the height to reach the macro count.
    reader.skip(18 + 8);
    EXPECT_EQ(reader.readInt32(), 1);
    EXPECT_EQ(reader.readCountedString(), "Orientation=2");
    EXPECT_EQ(reader.readInt32(), 1);
    EXPECT_EQ(reader.readCountedString(), "Arial");
    EXPECT_EQ(reader.readInt32(), 2);
    // Kind 5 is the filled rectangle and kind 4 the text, stored in the order they were drawn. The
    // sizes 28 and 67 count the body alone, without the 5 bytes of kind and size. The text's 67
    // holds for the one-character text used here.
    EXPECT_EQ(reader.readUInt8(), 5);
    EXPECT_EQ(reader.readInt32(), 28);
    reader.skip(28);
    EXPECT_EQ(reader.readUInt8(), 4);
    EXPECT_EQ(reader.readInt32(), 67);
    reader.skip(67);
    // Nothing may follow the last entry.
    EXPECT_TRUE(reader.atEnd());
}

TEST(GraphicSurface, WrongHeaderIsFileIsCorrupted)
{
    const std::string good = recordWithEntries({});
    struct Case {
        const char* name;
        std::string record;
    };
    std::string lastDigit = good;
    lastDigit[16] = '2';
    std::string firstLetter = good;
    firstLetter[0] = 'r';
    // Each record breaks the header in another way: a changed character, no end mark, a cut, no
    // bytes, or a mark after nine characters. All must give the same message, whatever else
    // follows the header.
    const Case cases[] = {
        {"digit 2 for 3", lastDigit},
        {"lower-case first letter", firstLetter},
        {"no 0x1A in the first 20 bytes", std::string(30, 'A')},
        {"header cut short", kPageHeader.substr(0, 10)},
        {"empty", std::string()},
        {"0x1A too early", std::string("RLGraphic\x1A", 10) + good.substr(18)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loadError(c.record), "File is corrupted!") << c.name;
    // The unaltered record loads, so the failures above come from the change made to each copy.
    EXPECT_EQ(loadError(good), "no error");
}

TEST(GraphicSurface, UnknownKindsAreSkipped)
{
    // Kinds 0 and 12 are not known to the loader. It gets past them by their stored size of 5;
    // were it off by a byte, the last rectangle would not come back with its left edge at 2. The
    // record counts four entries, yet the page ends up with two objects.
    const std::string record = recordWithEntries({entry(5, fillRectBody(1)), entry(0, "abcde"),
                                                  entry(12, "vwxyz"), entry(5, fillRectBody(2))});
    TRLGraphicSurface page;
    loadPageRecord(page, record);
    ASSERT_EQ(page.ObjectCount(), 2);
    EXPECT_EQ(page.Objects(0).BoundsRect.left, 1);
    EXPECT_EQ(page.Objects(1).BoundsRect.left, 2);
    EXPECT_EQ(page.Width(), 10);
    EXPECT_EQ(page.Height(), 20);
}

TEST(GraphicSurface, DamagedRecordsNameTheDamagedPart)
{
    const std::string fill = entry(5, fillRectBody(1));
    // The cut is made before entry() measures the body, so the size says 20 and is true. The
    // failure then comes from the fields running past the end of the body, not from a size that
    // exceeds the record.
    std::string bodyTooShort = entry(5, fillRectBody(1).substr(0, 20));
    struct Case {
        const char* name;
        std::string record;
        std::string message;
    };
    // Messages number objects and macros from 1 and give the bytes left at the point of failure.
    // In the first case 48 bytes are kept: 38 up to the first entry, 5 for kind and size, and 5 of
    // the 28 body bytes. A count of 0x7FFFFFFF is not refused as such; loading stops at the first
    // object that has no kind byte. A point count is checked against the bytes left in the body,
    // so 0x10000000 points are refused by their number.
    const Case cases[] = {
        {"entry longer than the record", recordWithEntries({fill}).substr(0, 38 + 10),
         "object 1 (FillRect) claims 28 bytes but 5 remain"},
        {"more objects than entries", recordWithEntries({fill}).substr(0, 34) + int32Bytes(3) + fill,
         "object 2 needs 1 byte but 0 remain"},
        {"body shorter than its kind's fields", recordWithEntries({bodyTooShort}),
         "object 1 (FillRect) needs 4 bytes but 0 remain"},
        {"negative size", recordWithEntries({std::string("\x05", 1) + int32Bytes(-4)}), "object 1 (FillRect) claims -4 bytes"},
        {"macro longer than the record", kPageHeader + int32Bytes(1) + int32Bytes(1) + int32Bytes(1) + int32Bytes(90) + "ab",
         "macro 1 claims 90 bytes but 2 remain"},
        {"width cut short", kPageHeader + "\x01\x02", "the page width needs 4 bytes but 2 remain"},
        {"huge object count", recordWithEntries({}).substr(0, 34) + int32Bytes(0x7FFFFFFF),
         "object 1 needs 1 byte but 0 remain"},
        {"huge point count",
         recordWithEntries({entry(8, std::string(24, '\0') + std::string(9, '\0') + int32Bytes(0x10000000))}),
         "object 1 (Polyline) claims 268435456 points but 0 bytes remain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loadError(c.record), c.message) << c.name;
}

TEST(GraphicSurface, DrawingOperationsRecordTheDrawingState)
{
    TRLGraphicSurface page;
    page.SetWidth(100);
    page.SetHeight(200);
    CanvasPen pen;
    pen.color = clRed;
    pen.style = PenStyle::Dot;
    pen.width = 3;
    page.SetPen(pen);
    page.SetBrush({clWindow, BrushStyle::Cross});
    CanvasFont font;
    font.name = "Verdana";
    // The bits 0x30 are not kept: the recorded style below is plain bold.
    font.style = fsBold | 0x30;
    page.SetFont(font);

    auto& rectangle = page.Rectangle(1, 2, 3, 4);
    // No call opened the page; the first drawing operation did so, and the clip then covers the
    // whole page of 100 by 200.
    EXPECT_TRUE(page.Opened());
    EXPECT_TRUE(page.Modified());
    EXPECT_EQ(page.ClipRect(), (Rect{0, 0, 100, 200}));
    EXPECT_EQ(rectangle.BoundsRect, (Rect{1, 2, 3, 4}));
    EXPECT_EQ(rectangle.Pen, (TRLMetaPen{{255, 0, 0}, 5, 3, 3}));
    // The system colour clWindow is stored as plain red, green and blue values, here white.
    EXPECT_EQ(rectangle.Brush, (TRLMetaBrush{{255, 255, 255}, 7}));

    auto& text = page.TextRectEx({5, 6, 7, 8}, 9, 10, "abc", MetaTextAlignmentRight, MetaTextLayoutCenter, 4);
    EXPECT_EQ(text.Origin, (Point{9, 10}));
    EXPECT_EQ(text.Text, "abc");
    EXPECT_EQ(text.Alignment, 2);
    EXPECT_EQ(text.Layout, 3);
    EXPECT_EQ(text.TextFlags, 4);
    EXPECT_EQ(text.FontName(), "Verdana");
    EXPECT_EQ(text.Font.Style, fsBold);
    EXPECT_EQ(text.Font.Size, 8);
    // The height follows from the size: 8 points at 96 pixels an inch are 8 * 96 / 72 = 10.67,
    // rounded to 11 and stored as negative.
    EXPECT_EQ(text.Font.Height, -11);
    EXPECT_EQ(text.Font.PixelsPerInch, 96);

    auto& polygon = page.Polygon({{29, 22}, {766, 22}, {766, 77}, {29, 77}});
    // The bounds reach beyond the points by half the pen width in whole pixels: a pen of 3 gives
    // 1, so 29 becomes 28 and 766 becomes 767.
    EXPECT_EQ(polygon.BoundsRect, (Rect{28, 21, 767, 78}));
    EXPECT_EQ(polygon.Points.size(), 4u);

    // Draw takes a position and a size, not a second corner: 10 + 30 = 40 and 20 + 40 = 60.
    EXPECT_EQ(page.Draw(10, 20, "NIL", 30, 40, true).BoundsRect, (Rect{10, 20, 40, 60}));
    auto& stretched = page.StretchDraw({1, 1, 2, 2}, "BMPxyz", false);
    EXPECT_EQ(stretched.Data, "BMPxyz");
    EXPECT_FALSE(stretched.IntegralWidth);
    // Setting the pen, brush or font adds no object; only the five drawing calls do.
    EXPECT_EQ(page.ObjectCount(), 5);
}

TEST(GraphicSurface, ClipRectsNestAndRecordWhatTheyDrop)
{
    TRLGraphicSurface page;
    page.SetWidth(100);
    page.SetHeight(100);
    page.SetClipRect({10, 10, 50, 50});
    page.SetClipRect({20, 20, 30, 30});
    EXPECT_EQ(page.ClipRect(), (Rect{20, 20, 30, 30}));
    // The recorded object carries the clip being dropped, while the page returns to the one
    // beneath it. With the stack empty, the clip is the whole page again.
    auto& inner = page.ResetClipRect();
    EXPECT_EQ(inner.BoundsRect, (Rect{20, 20, 30, 30}));
    EXPECT_EQ(page.ClipRect(), (Rect{10, 10, 50, 50}));
    EXPECT_EQ(page.ResetClipRect().BoundsRect, (Rect{10, 10, 50, 50}));
    EXPECT_EQ(page.ClipRect(), (Rect{0, 0, 100, 100}));
    Rect saved;
    EXPECT_FALSE(page.PopClipRect(saved)) << "nothing left on the clip stack";
    // Two sets and two resets were recorded; the failed pop added nothing.
    EXPECT_EQ(page.ObjectCount(), 4);
}

TEST(GraphicSurface, MacroSubstitution)
{
    auto storage = TRLGraphicStorage::Create();
    storage->SetLastPageNumber(12);
    storage->SetTitle("Lista");
    // The value looks like a macro itself. Expansion is a single pass, so {Loop} gives the braces
    // and name as they stand, and values that name each other cannot run on without end.
    storage->SetProperty("Loop", "{LastPageNumber}");
    auto page = std::make_shared<TRLGraphicSurface>();
    page->SetStorage(storage);
    // The storage has a Title too; the page's own value is looked up first and wins.
    page->SetMacro("Title", "Page's own");
    page->SetMacro("", "empty name");

    struct Case {
        const char* text;
        const char* expected;
    };
    // A name runs from an opening brace to the next closing one and is matched without regard to
    // case. An unknown name stays in the text with its braces, and the scan goes on behind it, so
    // {Foo}{Title} still expands its second part. A brace that is not closed is ordinary text.
    const Case cases[] = {
        {"Page {LastPageNumber} of {Foo}", "Page 12 of {Foo}"},
        {"{lastpagenumber}", "12"},
        {"{Title}", "Page's own"},
        {"no braces", "no braces"},
        {"{", "{"},
        {"abc{def", "abc{def"},
        {"{}", "empty name"},
        {"{Loop}", "{LastPageNumber}"},
        {"{Foo}{Title}", "{Foo}Page's own"},
        {"{{Title}}", "{{Title}}"}, // the name is "{Title", found nowhere
        {"}{Title", "}{Title"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(page->ExpandMacros(c.text), c.expected) << c.text;

    auto& text = page->TextRectEx({}, 0, 0, "{LastPageNumber}", 1, 1, 5);
    EXPECT_EQ(text.DisplayText(), "12");
    EXPECT_EQ(text.Text, "{LastPageNumber}");

    // Without a storage only the page's own values count.
    page->SetStorage(nullptr);
    // The display text is worked out at each call, so the object already drawn follows the change
    // of storage.
    EXPECT_EQ(text.DisplayText(), "{LastPageNumber}");
}

// A text's macros may add at most what the page can show: one character a
// page pixel, and never less than 1 MiB. Beyond that the page is damaged;
// the text's display names the page and the object.
TEST(GraphicSurface, MacrosGrowATextByWhatThePageCanShowAtMost)
{
    struct Case {
        const char* name;
        int width;
        int height;
        int uses;
        std::int64_t most;
        bool refused;
    };
    // Each use adds 65536 characters. Sixteen make exactly 1048576, the least limit, and are still
    // allowed; A4 has only 794 * 1123 = 891662 pixels. The poster allows 12000000: 180 uses come
    // to 11796480, 184 to 12058624. The last page claims far more pixels than the upper limit of 1
    // << 26, which 1024 uses would fill, so the 1025th is refused.
    const Case cases[] = {
        {"A4: the least", 794, 1123, 16, 1 << 20, false},
        {"A4: one use more", 794, 1123, 17, 1 << 20, true},
        {"a poster page", 4000, 3000, 180, 12000000, false},
        {"a poster page: over", 4000, 3000, 184, 12000000, true},
        {"a page claiming any size", 2000000000, 2000000000, 1025, std::int64_t(1) << 26, true},
    };
    const std::string value(65536, 'v');
    for (const Case& c : cases) {
        TRLGraphicSurface page;
        page.SetWidth(c.width);
        page.SetHeight(c.height);
        page.SetMacro("V", value);
        EXPECT_EQ(page.MostMacroCharacters(), c.most) << c.name;
        // Takes the first place, so that the message must say object 2 and cannot pass with a
        // fixed number.
        page.TextRectEx({}, 0, 0, "first", 1, 1, 5);
        std::string text = "<";
        for (int i = 0; i < c.uses; ++i)
            text += "{v}";
        const auto& object = page.TextRectEx({}, 0, 0, text + ">", 1, 1, 5);
        try {
            const std::string shown = object.DisplayText();
            EXPECT_FALSE(c.refused) << c.name;
            // The 2 stands for the angle brackets around the uses, which show that the text beside
            // the macros survives.
            EXPECT_EQ(shown.size(), 2 + std::size_t(c.uses) * value.size()) << c.name;
        } catch (const PageFileError& error) {
            EXPECT_TRUE(c.refused) << c.name << ": " << error.what();
            EXPECT_EQ(std::string(error.what()), "Page 0, object 2: the macros of a text come to more than "
                                                     + std::to_string(c.most)
                                                     + " characters, more than the page can show. The page file is "
                                                       "damaged; make it again from the report.")
                << c.name;
        }
    }
}

// Names are found through a hash of their folded form: the first line of a
// name wins, a line without "=" names nothing, and a removed line gives way
// to the next one of the same name.
TEST(GraphicSurface, MacroNamesAreFoundWhateverTheirCaseAndNumber)
{
    NameValueList list;
    // "b=x=y" is split at its first equals sign, and a line that begins with one has the empty
    // name. The bytes 0xC9 and 0xE9 fold to each other, so case is ignored beyond ASCII too.
    for (const char* line : {"Nome", "a=1", "A=2", "\xC9t\xE9=summer", "b=x=y", "=empty name"})
        list.addLine(line);
    struct Case {
        const char* name;
        std::optional<std::string> value;
    };
    const Case before[] = {
        {"nome", std::nullopt}, {"a", "1"}, {"A", "1"}, {"\xE9T\xC9", "summer"}, {"B", "x=y"}, {"", "empty name"},
        {"c", std::nullopt},
    };
    for (const Case& c : before)
        EXPECT_EQ(list.find(c.name), c.value) << c.name;
    // Setting an empty value removes the line, which uncovers "A=2" behind it.
    list.setValue("a", "");
    EXPECT_EQ(list.find("a"), "2");
    list.setValue("a", "3");
    // That uncovered line has moved up to index 1 and is replaced in place, taking the spelling of
    // the new name. A name not yet in the list goes to the end, as the next check shows.
    EXPECT_EQ(list.lines()[1], "a=3");
    list.setValue("new", "4");
    EXPECT_EQ(list.indexOfName("NEW"), list.count() - 1);
    list.clear();
    EXPECT_EQ(list.find("b"), std::nullopt);

    // a page file with many macros and as many uses: one look-up each
    TRLGraphicSurface page;
    std::string text;
    // The number of macros is large so that a search through all lines for each use would show in
    // the running time: it would take some five billion comparisons.
    for (int i = 0; i < 100000; ++i) {
        page.SetMacro("m" + std::to_string(i), "v");
        text += "{M" + std::to_string(i) + "}";
    }
    EXPECT_EQ(page.ExpandMacros(text), std::string(100000, 'v'));
}

TEST(GraphicSurface, FindPageCutStopsAboveKeepWholeTexts)
{
    struct Text {
        int top;
        int bottom;
        std::uint16_t flags;
    };
    struct Case {
        const char* name;
        std::vector<Text> texts;
        int y;
        bool found;
        int cutY;
    };
    // A text holds the cut when the cut falls strictly between its top and bottom; touching an
    // edge does not count. In the chain, 100 lies inside 90 to 110 and moves to 90, which lies
    // inside 80 to 95 and moves to 80. The reversed order needs the first text looked at again
    // after the second has moved the cut. Flags 4 and 5 hold the text together, 1 does not.
    const Case cases[] = {
        {"chain of texts", {{90, 110, 4}, {80, 95, 4}}, 100, true, 80},
        {"text from the top", {{0, 120, 4}}, 100, false, 0},
        {"touching at its top", {{100, 120, 4}}, 100, true, 100},
        {"touching at its bottom", {{80, 100, 4}}, 100, true, 100},
        {"not keep-whole", {{90, 110, 1}}, 100, true, 100},
        {"order does not matter", {{80, 95, 5}, {90, 110, 5}}, 100, true, 80},
        {"cut at 0", {}, 0, false, 0},
    };
    for (const Case& c : cases) {
        TRLGraphicSurface page;
        for (const Text& t : c.texts)
            page.TextRectEx({0, t.top, 10, t.bottom}, 0, t.top, "x", 1, 1, t.flags);
        page.FillRect({0, 50, 10, 150}); // only texts hold a cut back
        // Starts at a value no case expects, so the result must be written even when no cut is
        // found; it is then 0.
        int cutY = -1;
        EXPECT_EQ(page.FindPageCut(c.y, cutY), c.found) << c.name;
        EXPECT_EQ(cutY, c.cutY) << c.name;
    }
}

TEST(GraphicSurface, CopyRectTwiceFromOneSourceLeavesItUnchanged)
{
    TRLGraphicSurface band;
    band.SetWidth(200);
    band.SetHeight(200);
    band.SetPen(CanvasPen{clBlack, PenMode::Copy, PenStyle::Solid, 2});
    // Reaches from 10 to 130 and so touches both slices, while the text below lies in the second
    // alone.
    band.Polygon({{10, 10}, {20, 10}, {20, 130}});
    band.TextRectEx({10, 150, 60, 170}, 12, 150, "slice two", 1, 1, 4);
    band.FillRect({0, 0, 0, 0}); // empty bounds: never copied
    const std::string before = pageRecord(band);

    TRLGraphicSurface page;
    page.SetWidth(400);
    page.SetHeight(400);
    // The source of 100 by 100 goes into 200 by 200, a scale of 2: x = 100 + 2 * 10 = 120 and y =
    // 100 + 2 * 130 = 360. The pen width is scaled as well, from 2 to 4, which puts the bounds 2
    // pixels outside the points.
    page.CopyRect({100, 100, 300, 300}, band, {0, 0, 100, 100});
    page.CopyRect({0, 0, 100, 100}, band, {0, 100, 100, 200});
    // Scaling must work on copies. If it changed the band's own objects, the second slice would
    // start from points already doubled.
    EXPECT_EQ(pageRecord(band), before);

    // First slice, doubled: clip, the polygon, reset.
    ASSERT_EQ(page.ObjectCount(), 7);
    EXPECT_EQ(page.Objects(0).Kind(), ObjectKind::SetClipRect);
    EXPECT_EQ(page.Objects(0).BoundsRect, (Rect{100, 100, 300, 300}));
    const auto& polygon = static_cast<const TRLPolygonObject&>(page.Objects(1));
    EXPECT_EQ(polygon.Points, (TRLMetaPointArray{{120, 120}, {140, 120}, {140, 360}}));
    EXPECT_EQ(polygon.BoundsRect, (Rect{118, 118, 142, 362}));
    EXPECT_EQ(polygon.Pen.Width, 4);
    EXPECT_EQ(page.Objects(2).Kind(), ObjectKind::ResetClipRect);
    EXPECT_EQ(page.Objects(2).BoundsRect, (Rect{100, 100, 300, 300}));
    // Second slice, same scale, moved up by 100: the polygon again and the text.
    EXPECT_EQ(page.Objects(3).BoundsRect, (Rect{0, 0, 100, 100}));
    const auto& second = static_cast<const TRLPolygonObject&>(page.Objects(4));
    // The points outside the target, such as y = 10 - 100 = -90, are kept. Objects are copied
    // whole, and the clip around them cuts off the rest.
    EXPECT_EQ(second.Points, (TRLMetaPointArray{{10, -90}, {20, -90}, {20, 30}}));
    const auto& text = static_cast<const TRLTextObject&>(page.Objects(5));
    EXPECT_EQ(text.BoundsRect, (Rect{10, 50, 60, 70}));
    EXPECT_EQ(text.Origin, (Point{12, 50}));
    EXPECT_EQ(text.FontName(), "Arial");
    EXPECT_EQ(page.ClipRect(), (Rect{0, 0, 400, 400}));

    // An empty source rect copies nothing.
    page.CopyRect({0, 0, 10, 10}, band, {5, 5, 5, 50});
    // Not even a clip and its reset are added. The source is 0 wide, so there would be no scale to
    // work with.
    EXPECT_EQ(page.ObjectCount(), 7);
}

TEST(GraphicSurface, MergeSurfaceClonesAndMovesEveryObject)
{
    TRLGraphicSurface source;
    testing::fillWithEveryKind(source);
    TRLGraphicSurface page;
    page.MergeSurface(5, 7, source);
    ASSERT_EQ(page.ObjectCount(), source.ObjectCount());
    for (int i = 0; i < page.ObjectCount(); ++i) {
        const Rect& a = source.Objects(i).BoundsRect;
        EXPECT_EQ(page.Objects(i).BoundsRect, (Rect{a.left + 5, a.top + 7, a.right + 5, a.bottom + 7})) << i;
    }
    // Merging a page into itself copies what it had once.
    page.MergeSurface(0, 0, page);
    // The object count must be taken before the first copy is added, or the loop would chase its
    // own additions.
    EXPECT_EQ(page.ObjectCount(), 2 * source.ObjectCount());
}

TEST(GraphicSurface, PageValuesUseTheStoredTextForms)
{
    TRLGraphicSurface page;
    // With no macro set, the orientation reads as 1 and the paper width as 0.
    EXPECT_EQ(page.Orientation(), 1);
    EXPECT_EQ(page.PaperWidth(), 0);
    page.SetOrientation(2);
    page.SetPaperWidth(215.9);
    page.SetPaperHeight(-3);
    // The values live among the page's macros as text, sizes with four decimals. A height of -3 is
    // stored as -1, and reads back as that.
    EXPECT_EQ(page.Macros().lines(),
              (std::vector<std::string>{"Orientation=2", "PaperWidth=215.9000", "PaperHeight=-1.0000"}));
    EXPECT_EQ(page.Orientation(), 2);
    EXPECT_DOUBLE_EQ(page.PaperWidth(), 215.9);
    EXPECT_EQ(page.PaperHeight(), -1);
}

TEST(GraphicSurface, ClearEmptiesObjectsNamesAndMacros)
{
    TRLGraphicSurface page;
    testing::fillWithEveryKind(page);
    // Filling the page has marked it modified; resetting the mark shows that Clear sets it by
    // itself.
    page.SetModified(false);
    page.Clear();
    EXPECT_EQ(page.ObjectCount(), 0);
    EXPECT_TRUE(page.FontNames().empty());
    EXPECT_EQ(page.Macros().count(), 0);
    EXPECT_TRUE(page.Modified());
}

// A name is found without regard to case at its first entry, asked for
// again or not, and a cleared page or one read back starts its table anew.
TEST(GraphicSurface, FontNamesAreFoundAtTheirFirstEntryAndClearedWithThePage)
{
    struct Case {
        const char* name;
        int index;
    };
    TRLGraphicSurface page;
    // Repeated and alternating names, in differing case, make sure that a look-up answered from
    // the previous one gives the same index as a full search.
    for (const Case& c : {Case{"Arial", 0}, Case{"Arial", 0}, Case{"Verdana", 1}, Case{"ARIAL", 0}, Case{"ARIAL", 0},
                          Case{"verdana", 1}, Case{"Times New Roman", 2}, Case{"Arial", 0}})
        EXPECT_EQ(page.FontNameIndex(c.name), c.index) << c.name;
    EXPECT_EQ(page.FontNames(), (std::vector<std::string>{"Arial", "Verdana", "Times New Roman"}));
    page.Clear();
    EXPECT_EQ(page.FontNameIndex("Verdana"), 0);
    EXPECT_EQ(page.FontNameIndex("Arial"), 1);

    TRLGraphicSurface other;
    other.FontNameIndex("Arial");
    other.FontNameIndex("Courier New");
    const std::string record = pageRecord(other);
    ByteReader reader(record);
    // Before loading, Verdana was at 0 and Arial at 1. The record holds Arial and Courier New, so
    // Arial must now be 0, and Verdana, no longer in the table, is added behind them at 2.
    page.LoadFromStream(reader);
    EXPECT_EQ(page.FontNameIndex("Arial"), 0) << "the table read back, not the one asked before";
    EXPECT_EQ(page.FontNameIndex("Verdana"), 2);
}

TEST(GraphicSurface, MeasuresTextInPagePixels)
{
    TRLGraphicSurface page;
    CanvasFont font;
    font.setSize(10);
    page.SetFont(font);
    const int one = page.TextWidth("M");
    EXPECT_GT(one, 0);
    // The limits are loose because the exact widths depend on the font metrics: four letters need
    // only be wider than three times one.
    EXPECT_GT(page.TextWidth("MMMM"), 3 * one);
    EXPECT_GT(page.TextHeight("x"), 10);
    EXPECT_EQ(page.TextWidth(""), 0);
}

} // namespace
} // namespace relata
