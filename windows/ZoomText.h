#pragma once
// The preview's zoom as the zoom box shows it and as the user types it.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace relata {

inline constexpr double kMinimumZoom = 10;
// Far beyond any use, but keeps page coordinates and font sizes within what the
// screen can draw.
inline constexpr double kMaximumZoom = 1000;
inline constexpr double kZoomStep = 10;

// The zoom box's items, in list order: "500%" ... "10%", then page width,
// whole page and several pages in the current language.
QStringList ZoomItems();
// The zoom value of each item of ZoomItems(), in the same order.
const std::vector<double>& ZoomItemValues();

// A typed zoom: a number, a "%" sign allowed after it, "," read as "." (so
// "85,5" and "85.5" are the same zoom). A positive number outside
// kMinimumZoom to kMaximumZoom gives the nearer of the two, so that what is
// typed always shows in the box as the zoom it came to; none when it is not
// a number, or not above 0.
std::optional<double> ParseZoomText(const QString& text);

// "85%", "85,5%"; the item text for page width, whole page and several pages.
QString FormatZoom(double zoom);

} // namespace relata
