/*
 * Checks text measuring against Qt itself. Requested font names must resolve to the expected
 * installed faces, and MeasureTextWidth must return what QFontMetrics gives for the whole text on
 * a 96 dpi device, whether a width is measured for the first time or asked for again. The results
 * depend on the fonts and the fontconfig rules of the machine.
 */
#include "platform/TextMeasurer.h"

#include "core/Cp1252.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace relata {
namespace {

TEST(TextMeasurer, FacesResolveThroughFontconfig)
{
    struct Case {
        const char* requested;
        const char* resolved;
    };
    const Case cases[] = {{"Arial", "Liberation Sans"}, {"Verdana", "DejaVu Sans"}, {"Courier New", "Liberation Mono"}};
    for (const Case& c : cases) {
        CanvasFont font;
        font.name = c.requested;
        // QFontInfo reports the face that was really matched, while QFont::family would only
        // repeat the requested name.
        EXPECT_EQ(QFontInfo(ToQFont(font, 96)).family().toStdString(), c.resolved) << c.requested;
    }
}

TEST(TextMeasurer, MeasuresInScreenPixels)
{
    CanvasFont font;
    font.setSize(10);
    // 10 points at 96 dots per inch are 10 x 96 / 72 = 13.3 pixels, kept as a negative whole
    // number.
    EXPECT_EQ(font.height, -13);
    const int one = MeasureTextWidth(font, "M");
    EXPECT_GT(one, 5);
    EXPECT_LT(one, 20);
    EXPECT_EQ(MeasureTextWidth(font, "MMMM"), 4 * one);
    EXPECT_EQ(MeasureTextWidth(font, ""), 0);
    EXPECT_GE(MeasureTextHeight(font, "x"), 13);
    EXPECT_LE(MeasureTextHeight(font, "x"), 17);
    font.setSize(20);
    // Twice the size doubles each advance, so four letters are as wide as eight were at size 10.
    EXPECT_EQ(MeasureTextWidth(font, "MMMM"), 8 * one);
}

// Widths are kept once measured; each font that measures differently must
// still get its own width, and a full table must not change any answer.
TEST(TextMeasurer, RemembersWidthsPerFontAndText)
{
    // 3780 dots per metre are 96 dots per inch, the resolution passed to ToQFont. Metrics made for
    // this image therefore do not depend on the screen of the machine.
    QImage screen(1, 1, QImage::Format_RGB32);
    screen.setDotsPerMeterX(3780);
    screen.setDotsPerMeterY(3780);
    const auto shaped = [&](const CanvasFont& font, const char* text) {
        return QFontMetrics(ToQFont(font, 96), &screen).horizontalAdvance(QString::fromLatin1(text));
    };
    // The other three fonts each differ from this one in a single property, style, size or face,
    // so a remembered width that ignored that property would be handed to the wrong font.
    CanvasFont plain;
    plain.name = "Verdana";
    plain.setSize(8);
    CanvasFont bold = plain;
    bold.style = fsBold;
    CanvasFont larger = plain;
    larger.setSize(12);
    CanvasFont arial = plain;
    arial.name = "Arial";
    const char* text = "Pre\xe7o Venda 1.234,56 ";
    // The first round measures and the second asks for the same widths again, with the four fonts
    // taking turns on the same text.
    for (int round = 0; round < 2; ++round) {
        for (const CanvasFont* font : {&plain, &bold, &larger, &arial})
            EXPECT_EQ(MeasureTextWidth(*font, text), shaped(*font, text)) << font->name << " round " << round;
    }
    EXPECT_NE(MeasureTextWidth(plain, text), MeasureTextWidth(bold, text));
    // These are 70000 different texts in one font, enough entries to put the table under pressure
    // before earlier answers are asked for again.
    for (int i = 0; i < 70000; ++i)
        MeasureTextWidth(plain, std::to_string(i));
    EXPECT_EQ(MeasureTextWidth(plain, "12345"), shaped(plain, "12345"));
    EXPECT_EQ(MeasureTextWidth(bold, text), shaped(bold, text));
}

// Widths come from the characters' advances where shaping would give the
// same; ligatures, tabs and every other case shaping decides must still give
// exactly what shaping the whole text gives.
TEST(TextMeasurer, AdvancesAgreeWithShapingTheWholeText)
{
    QImage screen(1, 1, QImage::Format_RGB32);
    screen.setDotsPerMeterX(3780);
    screen.setDotsPerMeterY(3780);
    std::vector<CanvasFont> fonts;
    for (const char* name : {"Verdana", "Arial", "Courier New", "Times New Roman"}) {
        for (const int size : {7, 8, 10, 16}) {
            // The braces give the zero the same type as the style constants; a plain 0 would be an
            // int, and a braced list of mixed types does not compile in a range for.
            for (const std::uint8_t style : {std::uint8_t{0}, fsBold, fsItalic}) {
                CanvasFont font;
                font.name = name;
                font.setSize(size);
                font.style = style;
                fonts.push_back(font);
            }
        }
    }
    std::vector<std::string> texts = {"office fifty fluffy affluent ", "ffi ffl fi fl ", "AV Wa To Ty 7. ",
                                      "Feij\xe3o A\xe7\xfa" "car 1.234,56 ", "a\tb\tc", "co\xadop\xa0x ",
                                      "\x93quoted\x94 \x80 5,00 ", "", " "};
    std::string everyByte;
    for (int byte = 0x20; byte < 0x100; ++byte)
        everyByte += static_cast<char>(byte);
    texts.push_back(everyByte);
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(16);
    std::uniform_int_distribution<int> printable(0x20, 0xff);
    for (int i = 0; i < 200; ++i) {
        // Lengths run from 1 to 30 and start over: i = 29 gives 30 characters, i = 30 gives 1
        // again.
        std::string text(static_cast<std::size_t>(1 + i % 30), ' ');
        for (char& c : text)
            c = static_cast<char>(printable(random));
        texts.push_back(text);
    }
    for (const CanvasFont& font : fonts) {
        const QFontMetrics metrics(ToQFont(font, 96), &screen);
        for (const std::string& text : texts) {
            // ASSERT stops at the first difference, as 48 fonts times 210 texts could otherwise
            // report thousands. The text goes through fromCp1252 because bytes 0x80 to 0x9F, such
            // as the euro sign at 0x80, mean something else in Latin-1.
            ASSERT_EQ(MeasureTextWidth(font, text), metrics.horizontalAdvance(fromCp1252(text)))
                << font.name << " " << font.size << " style " << int(font.style) << ": \"" << text << "\"";
        }
    }
}

} // namespace
} // namespace relata
