#pragma once
// The named paper sizes, the process-wide table of their dimensions and
// printer paper codes, and the lookups that turn a width and height back into
// a named size and a printer set-up.

#include <cstdint>
#include <string>

namespace relata {

// The values keep their ordinals: fpCustom is 140 and fpDefault 141.
enum TRLPaperSize : std::uint8_t {
    fpA0, fpA1, fpA2, fpA3, fpA4, fpA5, fpA6, fpA7, fpA8, fpA9, fpA10, fpB0, fpB1, fpB2, fpB3, fpB4, fpB5, fpB6,
    fpB7, fpB8, fpB9, fpB10, fpSRA0, fpSRA1, fpSRA2, fpSRA3, fpSRA4, fpRA0, fpRA1, fpRA2, fpRA3, fpRA4, fp2A, fp2B,
    fp4A, fp4B, fp9x11, fp10x11, fp10x14, fp11x17, fp12x11, fp15x11, fpA3_Extra, fpA3_Extra_Transverse,
    fpA3_Transverse, fpA4_Small, fpA4_Extra, fpA4_Plus, fpA4_Transverse, fpA5_Extra, fpA5_Transverse, fpA_Plus,
    fpB4_JIS, fpB5_Extra, fpB5_Transverse, fpB6_JIS, fpB_Plus, fpEnv_9, fpEnv_10, fpEnv_11, fpEnv_12, fpEnv_14,
    fpEnv_B4, fpEnv_B5, fpEnv_B6, fpEnv_C0, fpEnv_C1, fpEnv_C2, fpEnv_C3, fpEnv_C4, fpEnv_C5, fpEnv_C5E, fpEnv_C6,
    fpEnv_C65, fpEnv_C7, fpEnv_C8, fpEnv_C9, fpEnv_C10, fpEnv_DL, fpEnv_Invite, fpEnv_Italy, fpEnv_Monarch,
    fpEnv_Personal, fpLetter, fpLegal, fpLedger, fpTabloid, fpExecutive, fpFanfold_US, fpComm10E, fpDLE, fpFolio,
    fpNote, fpPostcard, fpQuarto, fpStatement, fpLegal_Extra, fpLegal3, fpLetter_Small, fpLetter_Extra,
    fpLetter_Extra_Transverse, fpLetter_Plus, fpLetter_Transverse, fpP16K, fpP32K, fpP32KBig, fpPEnv_1, fpPEnv_2,
    fpPEnv_3, fpPEnv_4, fpPEnv_5, fpPEnv_6, fpPEnv_7, fpPEnv_8, fpPEnv_9, fpPEnv_10, fpTabloid_Extra,
    fpGerman_Legal_Fanfold, fpGerman_Std_Fanfold, fpJap_DblPostcard, fpJap_Postcard, fpEng_Foolscap,
    fpEng_DoubleFoolscap, fpEng_QuadFoolscap, fpEng_Crown, fpEng_DoubleCrown, fpEng_QuadCrown, fpEng_DoubleQuad,
    fpEng_Post, fpEng_DoublePost, fpEng_DoubleLarge, fpEng_Demy, fpEng_DoubleDemy, fpEng_QuadDemy, fpEng_MusicDemy,
    fpEng_Medium, fpEng_Royal, fpEng_SuperRoyal, fpEng_Elephant, fpEng_Imperial, fpCustom = 140, fpDefault,
};

inline constexpr int kPaperSizeCount = 142;

enum TRLPageOrientation : std::uint8_t { poPortrait, poLandscape };

// The number pages, the page file and printers use for an orientation:
// 1 portrait, 2 landscape.
constexpr std::int32_t OrientationCode(TRLPageOrientation orientation)
{
    return orientation == poLandscape ? 2 : 1;
}

// The printer's own code for a paper size it does not name.
inline constexpr std::int32_t kUserDefinedPaperCode = 256;

struct TRLPaperInfo {
    double Width = 0;              // mm, portrait
    double Height = 0;             // mm, portrait
    std::string Description;       // display text, Windows-1252
    bool Emulated = true;          // no printer paper code for this size
    std::int32_t PrinterPaperCode = 0; // meaningful only when not Emulated
    friend bool operator==(const TRLPaperInfo&, const TRLPaperInfo&) = default;
};

// Read access to the table: PaperInfo[fpA4].Width. Filled at start-up (see
// InitializeLibrary()) and read only afterwards; entries are empty and
// emulated before that.
struct PaperInfoTable {
    const TRLPaperInfo& operator[](TRLPaperSize size) const;
};
inline constexpr PaperInfoTable PaperInfo{};

// The two start-up steps of one entry: its size and description (which also
// marks it emulated), then, for sizes the printer knows, its paper code.
void SetPaperInfo(TRLPaperSize size, const std::string& description, double width, double height);
void SetPrinterPaperCode(TRLPaperSize size, std::int32_t code);

// Fills every entry, at start-up; ReleasePaperInfo() empties them again at
// the end.
void InitializePaperInfo();
void ReleasePaperInfo();

// The first named size with a printer code within 0.01 mm (width and height
// differences summed) of width x height; the closest one when several are.
// Sizes are not turned: 297 x 210 is not A4. fpDefault for a negative width
// or height, fpCustom when nothing matches.
TRLPaperSize FindPaperSize(double width, double height);

// What the printer output needs to set up a page of the report's portrait
// width x height in mm.
struct PrinterPaperSetup {
    std::int32_t paperCode = 0;
    std::int32_t orientationCode = 1;
    double paperWidth = 0;
    double paperHeight = 0;
    friend bool operator==(const PrinterPaperSetup&, const PrinterPaperSetup&) = default;
};

// A named size gives its printer code and the table's dimensions; any other
// size the user-defined code with width and height as given.
PrinterPaperSetup GetPrinterPaperSetup(bool landscape, double width, double height);

} // namespace relata
