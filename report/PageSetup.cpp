/*
 * Converts paper and margins from millimetres to pixels and derives the band area, refusing a page
 * that could hold no band.
 */
#include "report/PageSetup.h"

#include "pagemodel/Units.h"
#include "core/Exception.h"

#include <utility>

namespace relata {

PageGeometry ComputePageGeometry(const TRLPageSetup& setup, const TRLMargins& margins)
{
    const TRLPaperInfo& paper = PaperInfo[setup.PaperSize];
    // Tested before any conversion, so an unfilled table entry is reported as such and not as a
    // margin error.
    if (paper.Width <= 0 || paper.Height <= 0)
        throw Exception("The paper table has no size for paper " + std::to_string(int(setup.PaperSize))
                        + "; the library was not initialised (InitializeLibrary).");
    PageGeometry page;
    page.paperWidth = paper.Width;
    page.paperHeight = paper.Height;
    page.orientation = OrientationCode(setup.Orientation);
    page.width = MillimetresToPixels(paper.Width);
    page.height = MillimetresToPixels(paper.Height);
    // Only the pixel sides turn: 210 x 297 mm paper gives a wider than high page, while paperWidth
    // stays 210. The swap must precede the right and bottom edges, which are measured from the
    // turned sides.
    if (setup.Orientation == poLandscape)
        std::swap(page.width, page.height);
    page.left = MillimetresToPixels(margins.LeftMargin);
    page.top = MillimetresToPixels(margins.TopMargin);
    page.right = page.width - MillimetresToPixels(margins.RightMargin);
    page.bottom = page.height - MillimetresToPixels(margins.BottomMargin);
    if (page.left < 0 || page.top < 0 || page.right <= page.left || page.bottom <= page.top)
        throw Exception("The margins leave no room for the bands on a page of " + std::to_string(page.width) + " x "
                        + std::to_string(page.height) + " pixels.");
    return page;
}

} // namespace relata
