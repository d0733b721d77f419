#include "pagemodel/PaperInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace relata {
namespace {

// A filled table for each test, emptied again afterwards so that changes a
// test makes do not reach the next.
class PaperInfoTest : public ::testing::Test {
protected:
    void SetUp() override { InitializePaperInfo(); }
    void TearDown() override { ReleasePaperInfo(); }
};

TEST_F(PaperInfoTest, TableHoldsSizesAndCodes)
{
    EXPECT_EQ(static_cast<int>(fpEng_Imperial), 139);
    EXPECT_EQ(static_cast<int>(fpCustom), 140);
    EXPECT_EQ(static_cast<int>(fpDefault), 141);
    EXPECT_EQ(kPaperSizeCount, fpDefault + 1);

    struct Case {
        TRLPaperSize size;
        double width;
        double height;
        bool emulated;
        std::int32_t code; // checked only when not emulated
    };
    const Case cases[] = {
        {fpA0, 841, 1189, true, 0},
        {fpA2, 420, 594, false, 66},
        {fpA4, 210, 297, false, 9},
        {fpA4_Small, 210, 297, false, 10},
        {fpA3_Extra, 322.44, 445.2, false, 63},
        {fpB4_JIS, 250, 354, true, 0},
        {fpB6_JIS, 128, 182, false, 88},
        {fpEnv_B6, 176, 125, false, 35},
        {fpLetter, 215.9, 279.4, false, 1},
        {fpLedger, 431.8, 279, false, 4},
        {fpPEnv_10, 324, 458, false, 105},
        {fpJap_Postcard, 100, 148, false, 43},
        {fpEng_Imperial, 761, 559, true, 0},
        {fpCustom, 0, 0, false, 256},
        {fpDefault, -1, -1, false, -1},
    };
    for (const Case& c : cases) {
        const TRLPaperInfo& info = PaperInfo[c.size];
        EXPECT_EQ(info.Width, c.width) << "size " << int(c.size);
        EXPECT_EQ(info.Height, c.height) << "size " << int(c.size);
        EXPECT_EQ(info.Emulated, c.emulated) << "size " << int(c.size);
        if (!c.emulated) {
            EXPECT_EQ(info.PrinterPaperCode, c.code) << "size " << int(c.size);
        }
    }
}

TEST_F(PaperInfoTest, EveryEntryIsDescribed)
{
    int withCode = 0;
    for (int ordinal = 0; ordinal < kPaperSizeCount; ++ordinal) {
        const TRLPaperInfo& info = PaperInfo[static_cast<TRLPaperSize>(ordinal)];
        EXPECT_FALSE(info.Description.empty()) << "size " << ordinal;
        if (ordinal < fpCustom) {
            EXPECT_GT(info.Width, 0) << "size " << ordinal;
            EXPECT_GT(info.Height, 0) << "size " << ordinal;
        }
        withCode += info.Emulated ? 0 : 1;
    }
    EXPECT_EQ(withCode, 82);
    EXPECT_EQ(PaperInfo[fpA4].Description, "A4 (210 x 297 mm)");
    EXPECT_EQ(PaperInfo[fpLetter].Description, "Letter (215.9 x 279.4 mm)");
    EXPECT_EQ(PaperInfo[fpCustom].Description, "User Defined");
    EXPECT_EQ(PaperInfo[fpDefault].Description, "Printer Default");
}

TEST_F(PaperInfoTest, FindPaperSizeMatchesNamedSizesWithinTolerance)
{
    struct Case {
        double width;
        double height;
        TRLPaperSize expected;
    };
    const Case cases[] = {
        {210, 297, fpA4},                // before fpA4_Small and fpA4_Transverse of the same size
        {215.9, 279.4, fpLetter},
        {215.9, 355.6, fpLegal},
        {210.005, 297.004, fpA4},        // 0.009 away
        {209.996, 297.003, fpA4},        // 0.007 away, from both sides
        {210.02, 297, fpCustom},         // 0.02 away
        {210.006, 297.006, fpCustom},    // 0.012 away: the two differences add up
        {841, 1189, fpCustom},           // A0 has no printer code
        {297, 210, fpCustom},            // never turned
        {-1, 100, fpDefault},
        {100, -0.5, fpDefault},
        {-1, -1, fpDefault},
        {0, 0, fpCustom},                // the user-defined entry is never a match
        {250, 353, fpB4},                // before fpEnv_B4 (code 33)
        {176, 125, fpEnv_B6},            // the envelope is stored wide
        {304.8, 279.4, fp12x11},         // first of fp12x11, fpNote, fpLetter_Small
        {std::numeric_limits<double>::quiet_NaN(), 297, fpCustom},
        {std::numeric_limits<double>::infinity(), 297, fpCustom},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindPaperSize(c.width, c.height), c.expected) << c.width << " x " << c.height;
}

TEST_F(PaperInfoTest, FindPaperSizePrefersTheClosestOverTheFirst)
{
    // A later size 0.008 mm wider than A4, so that a request between them is
    // within reach of both.
    SetPaperInfo(fpA7, "test", 210.008, 297);
    SetPrinterPaperCode(fpA7, 1000);
    EXPECT_EQ(FindPaperSize(210.006, 297), fpA7);
    EXPECT_EQ(FindPaperSize(210.003, 297), fpA4);
}

TEST_F(PaperInfoTest, OnlySizesWithAPrinterCodeAreFound)
{
    // The first start-up step alone leaves an entry emulated.
    SetPaperInfo(fpA4, "A4", 210, 297);
    EXPECT_TRUE(PaperInfo[fpA4].Emulated);
    EXPECT_EQ(FindPaperSize(210, 297), fpA4_Small);

    SetPrinterPaperCode(fpA0, 500);
    EXPECT_FALSE(PaperInfo[fpA0].Emulated);
    EXPECT_EQ(FindPaperSize(841, 1189), fpA0);

    ReleasePaperInfo();
    EXPECT_EQ(FindPaperSize(210, 297), fpCustom);
    EXPECT_EQ(PaperInfo[fpA4], TRLPaperInfo{});
}

TEST_F(PaperInfoTest, OrdinalOutOfRangeReadsAsABlankEntry)
{
    const auto corrupt = static_cast<TRLPaperSize>(200);
    SetPrinterPaperCode(corrupt, 7); // ignored
    EXPECT_EQ(PaperInfo[corrupt], TRLPaperInfo{});
    EXPECT_TRUE(PaperInfo[corrupt].Emulated);
}

TEST_F(PaperInfoTest, PrinterPaperSetup)
{
    struct Case {
        bool landscape;
        double width;
        double height;
        PrinterPaperSetup expected;
    };
    const Case cases[] = {
        {false, 210, 297, {9, 1, 210, 297}},
        {true, 210, 297, {9, 2, 210, 297}},
        {true, 210.005, 297.004, {9, 2, 210, 297}},   // the table's sizes, not the request's
        {false, 215.9, 279.4, {1, 1, 215.9, 279.4}},
        {false, 250, 353, {12, 1, 250, 353}},
        {false, 176, 125, {35, 1, 176, 125}},
        {false, 841, 1189, {256, 1, 841, 1189}},       // no code: user-defined with the sizes asked for
        {true, 297, 210, {256, 2, 297, 210}},
        {false, 100.5, 200.25, {256, 1, 100.5, 200.25}},
        {false, -1, -1, {-1, 1, -1, -1}},               // printer default
        {true, -1, 100, {-1, 2, -1, -1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPrinterPaperSetup(c.landscape, c.width, c.height), c.expected)
            << (c.landscape ? "landscape " : "portrait ") << c.width << " x " << c.height;
}

TEST(PageOrientation, CodesAreOneAndTwo)
{
    EXPECT_EQ(static_cast<int>(poPortrait), 0);
    EXPECT_EQ(static_cast<int>(poLandscape), 1);
    EXPECT_EQ(OrientationCode(poPortrait), 1);
    EXPECT_EQ(OrientationCode(poLandscape), 2);
}

} // namespace
} // namespace relata
