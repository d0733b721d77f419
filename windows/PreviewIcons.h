#pragma once
// The pictures of the preview window's buttons, drawn rather than loaded so
// that the window needs no picture files and looks the same on every desktop.

#include <QIcon>

namespace relata {

enum class PreviewIcon {
    First, Prior, Next, Last, ZoomOut, ZoomIn, SplitView, Select, Print, PrinterSetup, Save, Send, Close,
};

QIcon PreviewIconFor(PreviewIcon icon);

} // namespace relata
