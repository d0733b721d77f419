#pragma once
// The viewer and font options a PDF filter publishes. The writer sets them
// back to their defaults at the start of every document and writes every file
// with those defaults: a catalog without viewer preferences, page mode or
// layout, and fonts that name the WinAnsi encoding.

#include <set>

namespace relata {

enum TRLPDFFilterViewerOption {
    voRegular, voHideToolBar, voHideMenuBar, voHideWindowUI, voFitWindow, voCenterWindow,
};
using TRLPDFFilterViewerOptions = std::set<TRLPDFFilterViewerOption>;

enum TRLPDFFilterPageMode { pmRegular, pmOutlines, pmThumbs, pmFullScreen };

enum TRLPDFFilterPageLayout { plRegular, plSinglePage, plOneColumn, plTwoColumnLeft, plTwoColumnRight };

enum TRLPDFFilterFontEncoding { feNoEncoding, feMacRomanEncoding, feWinAnsiEncoding };

} // namespace relata
