#pragma once
// How the preview window opens: its window state, position, style, border
// icons, help, caption and zoom. One process-wide set of defaults serves every
// preview, and the window state a preview closes in is kept there for the next.

#include <QString>

namespace relata {

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

enum class TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter,
};

enum class TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };

// A set of border icons, one bit each.
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };

// Zoom values with a meaning of their own; any positive value is a percentage.
inline constexpr double kZoomPageWidth = -1;
inline constexpr double kZoomWholePage = -2;
inline constexpr double kZoomSeveralPages = -3;

struct PreviewSettings {
    TWindowState WindowState = TWindowState::wsMaximized;
    TPosition Position = TPosition::poDesigned;
    TFormStyle FormStyle = TFormStyle::fsNormal;
    unsigned BorderIcons = biSystemMenu | biMinimize | biMaximize;
    QString HelpFile;
    int HelpContext = 0;
    QString Caption; // empty: the window keeps its own caption
    double Zoom = 100;

    bool operator==(const PreviewSettings&) const = default;
};

// The process-wide defaults (main thread only).
PreviewSettings& PreviewDefaults();

} // namespace relata
