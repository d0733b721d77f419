#include "platform/TextMeasurer.h"

#include <QFontInfo>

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

} // namespace
} // namespace relata
