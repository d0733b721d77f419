#include "platform/TextMeasurer.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>

#include <string>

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
        EXPECT_EQ(QFontInfo(ToQFont(font, 96)).family().toStdString(), c.resolved) << c.requested;
    }
}

TEST(TextMeasurer, MeasuresInScreenPixels)
{
    CanvasFont font;
    font.setSize(10);
    EXPECT_EQ(font.height, -13);
    const int one = MeasureTextWidth(font, "M");
    EXPECT_GT(one, 5);
    EXPECT_LT(one, 20);
    EXPECT_EQ(MeasureTextWidth(font, "MMMM"), 4 * one);
    EXPECT_EQ(MeasureTextWidth(font, ""), 0);
    EXPECT_GE(MeasureTextHeight(font, "x"), 13);
    EXPECT_LE(MeasureTextHeight(font, "x"), 17);
    font.setSize(20);
    EXPECT_EQ(MeasureTextWidth(font, "MMMM"), 8 * one);
}

// Widths are kept once measured; each font that measures differently must
// still get its own width, and a full table must not change any answer.
TEST(TextMeasurer, RemembersWidthsPerFontAndText)
{
    QImage screen(1, 1, QImage::Format_RGB32);
    screen.setDotsPerMeterX(3780);
    screen.setDotsPerMeterY(3780);
    const auto shaped = [&](const CanvasFont& font, const char* text) {
        return QFontMetrics(ToQFont(font, 96), &screen).horizontalAdvance(QString::fromLatin1(text));
    };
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
    for (int round = 0; round < 2; ++round) {
        for (const CanvasFont* font : {&plain, &bold, &larger, &arial})
            EXPECT_EQ(MeasureTextWidth(*font, text), shaped(*font, text)) << font->name << " round " << round;
    }
    EXPECT_NE(MeasureTextWidth(plain, text), MeasureTextWidth(bold, text));
    for (int i = 0; i < 70000; ++i)
        MeasureTextWidth(plain, std::to_string(i));
    EXPECT_EQ(MeasureTextWidth(plain, "12345"), shaped(plain, "12345"));
    EXPECT_EQ(MeasureTextWidth(bold, text), shaped(bold, text));
}

} // namespace
} // namespace relata
