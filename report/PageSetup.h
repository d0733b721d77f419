#pragma once
// The page a report prints on: the paper and its orientation, the margins,
// and what they come to in page pixels.

#include "pagemodel/PaperInfo.h"

#include <cstdint>

namespace relata {

struct TRLPageSetup {
    TRLPaperSize PaperSize = fpA4;
    TRLPageOrientation Orientation = poPortrait;
    friend bool operator==(const TRLPageSetup&, const TRLPageSetup&) = default;
};

// Millimetres.
struct TRLMargins {
    double LeftMargin = 10;
    double TopMargin = 10;
    double RightMargin = 10;
    double BottomMargin = 10;
    friend bool operator==(const TRLMargins&, const TRLMargins&) = default;
};

// A page in page pixels, with the band area inside the margins.
struct PageGeometry {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t left = 0;   // band area: left <= x < right, top <= y <= bottom
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    double paperWidth = 0;   // millimetres, the paper as it stands in the table (portrait)
    double paperHeight = 0;
    int orientation = 1;     // 1 portrait, 2 landscape
    friend bool operator==(const PageGeometry&, const PageGeometry&) = default;
};

// Each side is the paper side in millimetres as a whole number of pixels,
// turned for landscape; each margin likewise. Throws Exception when the paper
// table has no size for the paper (it is filled at start-up) or the margins
// leave no room for a band.
PageGeometry ComputePageGeometry(const TRLPageSetup& setup, const TRLMargins& margins);

} // namespace relata
