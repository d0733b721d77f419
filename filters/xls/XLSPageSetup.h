#pragma once
// The print settings a workbook hands to every worksheet it writes. Margins
// are centimetres; the writer converts them to the inches the file holds.

#include <string>

namespace relata {

class TRLXLSPageSetup {
public:
    int Copies = 1;
    int Zoom = 100; // per cent
    bool CenterHorizontally = false;
    bool CenterVertically = false;
    bool BlackAndWhite = false;
    bool Draft = false;
    bool PrintNotes = false;
    bool PrintGridLines = false;
    double LeftMargin = 2.0;
    double TopMargin = 2.5;
    double RightMargin = 2.0;
    double BottomMargin = 2.5;
    int FirstPageNumber = 1;
    bool FitToPagesTall = true;
    bool FitToPagesWide = true;
    // Windows-1252, like every text of the model.
    std::string LeftHeader;
    std::string CenterHeader;
    std::string RightHeader;
    std::string LeftFooter;
    std::string CenterFooter;
    std::string RightFooter;
    double HeaderMargin = 0;
    double FooterMargin = 0;

    // Fixed: A4 paper, portrait, pages numbered down then across, no row and
    // column headings.
    static constexpr int PaperSizeCode = 9;
    static constexpr bool PortraitOrientation = true;
    static constexpr bool AcrossThenDown = false;
    static constexpr bool PrintHeadings = false;
};

} // namespace relata
