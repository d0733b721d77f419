/*
 * Keeps one table entry per paper size and answers lookups both ways: from a size to its
 * dimensions and printer code, and from a width and height back to a size. InitializePaperInfo
 * copies two constant lists into the table through SetPaperInfo and SetPrinterPaperCode;
 * FindPaperSize then searches the entries that have a printer code, and GetPrinterPaperSetup
 * builds its answer from the size found. The table is shared by the whole process and has no lock,
 * so filling or releasing it must not overlap with reading.
 */
#include "pagemodel/PaperInfo.h"

#include <array>
#include <charconv>
#include <cmath>

namespace relata {
namespace {

std::array<TRLPaperInfo, kPaperSizeCount>& table()
{
    // Built on first use, so code that runs during static initialisation can reach the table too.
    static std::array<TRLPaperInfo, kPaperSizeCount> entries;
    return entries;
}

// Null for an ordinal out of range (a corrupt stored value), which then
// reads as a blank, emulated entry instead of memory beyond the table.
TRLPaperInfo* entry(TRLPaperSize size)
{
    // The type is unsigned, so the upper bound alone is enough: 141 (fpDefault) gives the last
    // entry, a stored 200 gives null.
    return size < kPaperSizeCount ? &table()[size] : nullptr;
}

// One row of start-up data. Its place in the list does not matter, since the table is indexed by
// size.
struct PaperDimensions {
    TRLPaperSize size;
    const char* name;
    // Zero or less in either dimension makes describe leave the measurements out of the text.
    double width;
    double height;
};

// Portrait width and height in mm. Some sizes share dimensions with an
// earlier one (A4 Small, A4 Transverse); lookups find the earlier.
constexpr PaperDimensions kDimensions[] = {
    {fpA0, "A0", 841, 1189},
    {fpA1, "A1", 594, 841},
    {fpA2, "A2", 420, 594},
    {fpA3, "A3", 297, 420},
    {fpA4, "A4", 210, 297},
    {fpA5, "A5", 148, 210},
    {fpA6, "A6", 105, 148},
    {fpA7, "A7", 74, 105},
    {fpA8, "A8", 52, 74},
    {fpA9, "A9", 37, 52},
    {fpA10, "A10", 26, 37},
    {fpB0, "B0", 1000, 1414},
    {fpB1, "B1", 707, 1000},
    {fpB2, "B2", 500, 707},
    {fpB3, "B3", 353, 500},
    {fpB4, "B4", 250, 353},
    {fpB5, "B5", 176, 250},
    {fpB6, "B6", 125, 176},
    {fpB7, "B7", 88, 125},
    {fpB8, "B8", 62, 88},
    {fpB9, "B9", 44, 62},
    {fpB10, "B10", 31, 44},
    {fpSRA0, "SRA0", 900, 1280},
    {fpSRA1, "SRA1", 640, 900},
    {fpSRA2, "SRA2", 450, 640},
    {fpSRA3, "SRA3", 320, 450},
    {fpSRA4, "SRA4", 225, 320},
    {fpRA0, "RA0", 860, 1220},
    {fpRA1, "RA1", 610, 860},
    {fpRA2, "RA2", 430, 610},
    {fpRA3, "RA3", 305, 430},
    {fpRA4, "RA4", 215, 305},
    {fp2A, "2A0", 1189, 1682},
    {fp2B, "2B0", 1414, 2000},
    {fp4A, "4A0", 1682, 2378},
    {fp4B, "4B0", 2000, 2828},
    {fp9x11, "9 x 11 in", 228.6, 279.4},
    {fp10x11, "10 x 11 in", 254, 279.4},
    {fp10x14, "10 x 14 in", 254, 355.6},
    {fp11x17, "11 x 17 in", 279.4, 431.8},
    {fp12x11, "12 x 11 in", 304.8, 279.4},
    {fp15x11, "15 x 11 in", 381, 279.4},
    {fpA3_Extra, "A3 Extra", 322.44, 445.2},
    {fpA3_Extra_Transverse, "A3 Extra Transverse", 322, 445},
    {fpA3_Transverse, "A3 Transverse", 297, 420},
    {fpA4_Small, "A4 Small", 210, 297},
    {fpA4_Extra, "A4 Extra", 235.3, 322.44},
    {fpA4_Plus, "A4 Plus", 210, 330},
    {fpA4_Transverse, "A4 Transverse", 210, 297},
    {fpA5_Extra, "A5 Extra", 174, 235},
    {fpA5_Transverse, "A5 Transverse", 148, 210},
    {fpA_Plus, "Super A", 227, 356},
    {fpB4_JIS, "B4 (JIS)", 250, 354},
    {fpB5_Extra, "B5 (ISO) Extra", 201, 276},
    {fpB5_Transverse, "B5 (JIS) Transverse", 182, 257},
    {fpB6_JIS, "B6 (JIS)", 128, 182},
    {fpB_Plus, "Super B", 305, 487},
    {fpEnv_9, "Envelope #9", 76.2, 203.2},
    {fpEnv_10, "Envelope #10", 101.6, 228.6},
    {fpEnv_11, "Envelope #11", 101.6, 254},
    {fpEnv_12, "Envelope #12", 101.6, 279.4},
    {fpEnv_14, "Envelope #14", 127, 279.4},
    {fpEnv_B4, "Envelope B4", 250, 353},
    {fpEnv_B5, "Envelope B5", 176, 250},
    {fpEnv_B6, "Envelope B6", 176, 125},
    {fpEnv_C0, "Envelope C0", 917, 1297},
    {fpEnv_C1, "Envelope C1", 648, 917},
    {fpEnv_C2, "Envelope C2", 458, 648},
    {fpEnv_C3, "Envelope C3", 324, 458},
    {fpEnv_C4, "Envelope C4", 229, 324},
    {fpEnv_C5, "Envelope C5", 162, 229},
    {fpEnv_C5E, "Envelope C5E", 163, 229},
    {fpEnv_C6, "Envelope C6", 114, 162},
    {fpEnv_C65, "Envelope C65", 114, 229},
    {fpEnv_C7, "Envelope C7", 81, 114},
    {fpEnv_C8, "Envelope C8", 57, 81},
    {fpEnv_C9, "Envelope C9", 40, 57},
    {fpEnv_C10, "Envelope C10", 28, 40},
    {fpEnv_DL, "Envelope DL", 110, 220},
    {fpEnv_Invite, "Envelope Invite", 220, 220},
    {fpEnv_Italy, "Envelope Italy", 110, 230},
    {fpEnv_Monarch, "Envelope Monarch", 98.43, 190.5},
    {fpEnv_Personal, "Envelope Personal", 76.2, 152.4},
    {fpLetter, "Letter", 215.9, 279.4},
    {fpLegal, "Legal", 215.9, 355.6},
    {fpLedger, "Ledger", 431.8, 279},
    {fpTabloid, "Tabloid", 279, 431.8},
    {fpExecutive, "Executive", 190.5, 254},
    {fpFanfold_US, "US Std Fanfold", 355.6, 279.4},
    {fpComm10E, "Commercial 10 Envelope", 105, 241},
    {fpDLE, "DL Envelope", 110, 220},
    {fpFolio, "Folio", 215.9, 330.2},
    {fpNote, "Note", 304.8, 279.4},
    {fpPostcard, "Postcard", 100, 148},
    {fpQuarto, "Quarto", 215, 275},
    {fpStatement, "Statement", 139.7, 215.9},
    {fpLegal_Extra, "Legal Extra", 241.3, 381},
    {fpLegal3, "Legal 3", 215.9, 330.2},
    {fpLetter_Small, "Letter Small", 304.8, 279.4},
    {fpLetter_Extra, "Letter Extra", 241.3, 304.8},
    {fpLetter_Extra_Transverse, "Letter Extra Transverse", 241.3, 304.8},
    {fpLetter_Plus, "Letter Plus", 215.9, 322.33},
    {fpLetter_Transverse, "Letter Transverse", 215.9, 279.4},
    {fpP16K, "PRC 16K", 146, 215},
    {fpP32K, "PRC 32K", 97, 151},
    {fpP32KBig, "PRC 32K Big", 97, 151},
    {fpPEnv_1, "PRC Envelope #1", 102, 165},
    {fpPEnv_2, "PRC Envelope #2", 102, 176},
    {fpPEnv_3, "PRC Envelope #3", 125, 176},
    {fpPEnv_4, "PRC Envelope #4", 110, 208},
    {fpPEnv_5, "PRC Envelope #5", 110, 220},
    {fpPEnv_6, "PRC Envelope #6", 120, 230},
    {fpPEnv_7, "PRC Envelope #7", 160, 230},
    {fpPEnv_8, "PRC Envelope #8", 120, 309},
    {fpPEnv_9, "PRC Envelope #9", 229, 324},
    {fpPEnv_10, "PRC Envelope #10", 324, 458},
    {fpTabloid_Extra, "Tabloid Extra", 296.93, 457.2},
    {fpGerman_Legal_Fanfold, "German Legal Fanfold", 203.2, 330.2},
    {fpGerman_Std_Fanfold, "German Std Fanfold", 203.2, 304.8},
    {fpJap_DblPostcard, "Japanese Double Postcard", 200, 148},
    {fpJap_Postcard, "Japanese Postcard", 100, 148},
    {fpEng_Foolscap, "Foolscap", 419, 336},
    {fpEng_DoubleFoolscap, "Double Foolscap", 685.8, 431.8},
    {fpEng_QuadFoolscap, "Quad Foolscap", 863.6, 685.8},
    {fpEng_Crown, "Crown", 508, 381},
    {fpEng_DoubleCrown, "Double Crown", 762, 508},
    {fpEng_QuadCrown, "Quad Crown", 1016, 762},
    {fpEng_DoubleQuad, "Double Quad", 1524, 1016},
    {fpEng_Post, "Post", 488.95, 393.7},
    {fpEng_DoublePost, "Double Post", 800.1, 495.3},
    {fpEng_DoubleLarge, "Double Large", 838.2, 533.4},
    {fpEng_Demy, "Demy", 571.5, 444.5},
    {fpEng_DoubleDemy, "Double Demy", 889, 571.5},
    {fpEng_QuadDemy, "Quad Demy", 1143, 889},
    {fpEng_MusicDemy, "Music Demy", 508, 393.7},
    {fpEng_Medium, "Medium", 584.2, 457.2},
    {fpEng_Royal, "Royal", 634, 507},
    {fpEng_SuperRoyal, "Super Royal", 698.5, 520.7},
    {fpEng_Elephant, "Elephant", 711.2, 584.2},
    {fpEng_Imperial, "Imperial", 761, 559},
    {fpCustom, "User Defined", 0, 0},
    {fpDefault, "Printer Default", -1, -1},
};

// A size without a row, such as fpA0, stays emulated, so FindPaperSize passes over it.
struct PaperCode {
    TRLPaperSize size;
    std::int32_t code;
};

// The printer driver's numbering; sizes missing here have no code.
constexpr PaperCode kPrinterCodes[] = {
    {fpA2, 66}, {fpA3, 8}, {fpA4, 9}, {fpA5, 11},
    {fpA6, 70}, {fpB4, 12}, {fpB5, 13}, {fpB6, 88},
    {fp9x11, 44}, {fp10x11, 45}, {fp10x14, 16}, {fp11x17, 17},
    {fp12x11, 90}, {fp15x11, 46}, {fpA3_Extra, 63}, {fpA3_Extra_Transverse, 68},
    {fpA3_Transverse, 67}, {fpA4_Small, 10}, {fpA4_Extra, 53}, {fpA4_Plus, 60},
    {fpA4_Transverse, 55}, {fpA5_Extra, 64}, {fpA5_Transverse, 61}, {fpA_Plus, 57},
    {fpB5_Extra, 65}, {fpB5_Transverse, 62}, {fpB6_JIS, 88}, {fpB_Plus, 58},
    {fpEnv_9, 19}, {fpEnv_10, 20}, {fpEnv_11, 21}, {fpEnv_12, 22},
    {fpEnv_14, 23}, {fpEnv_B4, 33}, {fpEnv_B5, 34}, {fpEnv_B6, 35},
    {fpEnv_C3, 29}, {fpEnv_C4, 30}, {fpEnv_C5, 28}, {fpEnv_C6, 31},
    {fpEnv_C65, 32}, {fpEnv_DL, 27}, {fpEnv_Invite, 47}, {fpEnv_Italy, 36},
    {fpEnv_Monarch, 37}, {fpEnv_Personal, 38}, {fpLetter, 1}, {fpLegal, 5},
    {fpLedger, 4}, {fpTabloid, 3}, {fpExecutive, 7}, {fpFanfold_US, 39},
    {fpFolio, 14}, {fpNote, 18}, {fpQuarto, 15}, {fpStatement, 6},
    {fpLegal_Extra, 51}, {fpLetter_Small, 2}, {fpLetter_Extra, 50}, {fpLetter_Extra_Transverse, 56},
    {fpLetter_Plus, 59}, {fpLetter_Transverse, 54}, {fpP16K, 93}, {fpP32K, 94},
    {fpP32KBig, 95}, {fpPEnv_1, 96}, {fpPEnv_2, 97}, {fpPEnv_3, 98},
    {fpPEnv_4, 99}, {fpPEnv_5, 100}, {fpPEnv_6, 101}, {fpPEnv_7, 102},
    {fpPEnv_8, 103}, {fpPEnv_9, 104}, {fpPEnv_10, 105}, {fpTabloid_Extra, 52},
    {fpGerman_Legal_Fanfold, 41}, {fpGerman_Std_Fanfold, 40}, {fpJap_DblPostcard, 69}, {fpJap_Postcard, 43},
    {fpCustom, 256}, {fpDefault, -1},
};

// Gives the shortest text that reads back as the same double, with a decimal point whatever the
// locale: 210 becomes "210" and 228.6 becomes "228.6".
std::string formatMillimetres(double value)
{
    char buffer[32];
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
    // the error code needs no look. No terminating zero is written, hence the length taken from
    // result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// "A4 (210 x 297 mm)"; the user-defined and printer-default entries have no
// dimensions of their own.
std::string describe(const PaperDimensions& paper)
{
    if (paper.width <= 0 || paper.height <= 0)
        return paper.name;
    return std::string(paper.name) + " (" + formatMillimetres(paper.width) + " x " + formatMillimetres(paper.height)
        + " mm)";
}

} // namespace

// Returns a reference into the table, so a later change of the entry shows through it. An ordinal
// out of range gets one shared blank entry, which spares callers a null check.
const TRLPaperInfo& PaperInfoTable::operator[](TRLPaperSize size) const
{
    static const TRLPaperInfo blank;
    const TRLPaperInfo* info = entry(size);
    return info ? *info : blank;
}

// Ignores an ordinal out of range. The printer code keeps its old value and Emulated tells readers
// not to use it, so calling this after SetPrinterPaperCode takes the size out of FindPaperSize's
// search until the code is set again.
void SetPaperInfo(TRLPaperSize size, const std::string& description, double width, double height)
{
    if (TRLPaperInfo* info = entry(size)) {
        info->Width = width;
        info->Height = height;
        info->Description = description;
        info->Emulated = true;
    }
}

void SetPrinterPaperCode(TRLPaperSize size, std::int32_t code)
{
    if (TRLPaperInfo* info = entry(size)) {
        info->PrinterPaperCode = code;
        // From here on FindPaperSize can return this size, so its dimensions must be in place
        // already.
        info->Emulated = false;
    }
}

void InitializePaperInfo()
{
    for (const PaperDimensions& paper : kDimensions)
        SetPaperInfo(paper.size, describe(paper), paper.width, paper.height);
    // The codes must come second, because SetPaperInfo marks each entry it writes as emulated; the
    // other way round FindPaperSize would match nothing. fpA4 ends up as 210 x 297 with code 9 and
    // the text "A4 (210 x 297 mm)".
    for (const PaperCode& code : kPrinterCodes)
        SetPrinterPaperCode(code.size, code.code);
}

// Fresh entries are emulated again, so from here on FindPaperSize gives fpCustom for any width and
// height that are not negative.
void ReleasePaperInfo()
{
    for (TRLPaperInfo& info : table())
        info = TRLPaperInfo{};
}

TRLPaperSize FindPaperSize(double width, double height)
{
    if (width < 0 || height < 0)
        return fpDefault;
    // 210.004 x 297.004 is 0.008 away from A4 and matches; 210.006 x 297.006 is 0.012 away and
    // stays fpCustom.
    constexpr double kTolerance = 0.01;
    TRLPaperSize best = fpCustom;
    // Starting at the tolerance lets the one comparison below both reject sizes that are too far
    // off and keep the nearest.
    double bestDistance = kTolerance;
    for (int ordinal = 0; ordinal < kPaperSizeCount; ++ordinal) {
        const auto size = static_cast<TRLPaperSize>(ordinal);
        const TRLPaperInfo& info = table()[size];
        // fpCustom has a printer code but no dimensions of its own, so it must not compete; it is
        // the answer when nothing else fits. Emulated sizes have no code to print with: 100 x 148
        // passes over fpPostcard and gives fpJap_Postcard, which has one.
        if (size == fpCustom || info.Emulated)
            continue;
        const double distance = std::fabs(width - info.Width) + std::fabs(height - info.Height);
        // The strict comparison lets the lower ordinal win a tie: 210 x 297 gives fpA4, not
        // fpA4_Small or fpA4_Transverse. A width or height that is not a number fails it each time
        // and ends as fpCustom.
        if (distance < bestDistance) {
            best = size;
            bestDistance = distance;
        }
    }
    return best;
}

// Landscape changes the orientation code alone and swaps nothing: landscape A4 gives code 9, 210 x
// 297 and orientation 2.
PrinterPaperSetup GetPrinterPaperSetup(bool landscape, double width, double height)
{
    PrinterPaperSetup setup;
    const TRLPaperSize size = FindPaperSize(width, height);
    // A size such as A0, named but without a printer code, takes this way too: 841 x 1189 goes out
    // under code 256.
    if (size == fpCustom) {
        setup.paperCode = kUserDefinedPaperCode;
        setup.paperWidth = width;
        setup.paperHeight = height;
    } else {
        // The table's dimensions replace those given, so 210.004 becomes 210. A negative width or
        // height arrives here as fpDefault and yields code -1 with -1 x -1.
        setup.paperCode = PaperInfo[size].PrinterPaperCode;
        setup.paperWidth = PaperInfo[size].Width;
        setup.paperHeight = PaperInfo[size].Height;
    }
    setup.orientationCode = OrientationCode(landscape ? poLandscape : poPortrait);
    return setup;
}

} // namespace relata
