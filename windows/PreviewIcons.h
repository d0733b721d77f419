#pragma once
// The pictures of the preview window's buttons, drawn rather than loaded so
// that the window needs no picture files, in the colours of the palette: on a
// light or a dark desktop alike an enabled picture stands out from the
// toolbar, and a disabled one is plainly dimmer.

#include <QIcon>

class QPalette;

namespace relata {

enum class PreviewIcon {
    First, Prior, Next, Last, ZoomOut, ZoomIn, SplitView, Select, Print, PrinterSetup, Save, Send, Close,
};

// What an enabled picture's every solid pixel reaches against the palette's
// window colour, which the toolbar is drawn in (WCAG's level for text).
inline constexpr double kIconContrast = 4.5;

// The picture with its enabled and disabled forms, for a toolbar drawn in palette.
QIcon PreviewIconFor(PreviewIcon icon, const QPalette& palette);

} // namespace relata
