/*
 * Converts zoom values to the zoom box's text and typed text back to values. One percentage table
 * feeds both the item texts and the item values, so an index into one list fits the other. The
 * page-fitting modes are special values that FormatZoom turns into words, while ParseZoomText
 * reads numbers only.
 */
#include "windows/ZoomText.h"

#include "windows/PreviewDefaults.h"
#include "core/LocaleTexts.h"
#include "core/Cp1252.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace relata {
namespace {

const double kPercentItems[] = {500, 200, 150, 100, 75, 50, 25, 10};

} // namespace

QStringList ZoomItems()
{
    QStringList items;
    for (double zoom : kPercentItems)
        items << FormatZoom(zoom);
    items << fromCp1252(LocaleEntireWidth()) << fromCp1252(LocaleEntirePage()) << fromCp1252(LocaleMultiplePages());
    return items;
}

const std::vector<double>& ZoomItemValues()
{
    static const std::vector<double> values = [] {
        std::vector<double> list(std::begin(kPercentItems), std::end(kPercentItems));
        // Must keep the order in which ZoomItems() appends its texts.
        list.insert(list.end(), {kZoomPageWidth, kZoomWholePage, kZoomSeveralPages});
        return list;
    }();
    return values;
}

std::optional<double> ParseZoomText(const QString& text)
{
    QString number = text.trimmed();
    if (number.endsWith(u'%'))
        number.chop(1);
    // Trimming again drops a space before the sign: "85,5 %" ends as "85.5".
    number = number.trimmed().replace(u',', u'.');
    bool ok = false;
    const double zoom = number.toDouble(&ok);
    if (!ok || !std::isfinite(zoom) || zoom <= 0)
        return std::nullopt;
    return std::clamp(zoom, kMinimumZoom, kMaximumZoom);
}

QString FormatZoom(double zoom)
{
    if (zoom == kZoomPageWidth)
        return fromCp1252(LocaleEntireWidth());
    if (zoom == kZoomWholePage)
        return fromCp1252(LocaleEntirePage());
    if (zoom == kZoomSeveralPages)
        return fromCp1252(LocaleMultiplePages());
    // 85.46 gives "85,5%"; 84.97 rounds to 85 and gives "85%".
    const double rounded = std::round(zoom * 10) / 10;
    QString text = QString::number(rounded, 'f', rounded == std::floor(rounded) ? 0 : 1);
    return text.replace(u'.', u',') + u'%';
}

} // namespace relata
