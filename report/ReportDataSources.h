#pragma once
// What a report reads its data through: data sources by name (the report's
// own, and those its data texts name), the display text of a field, and the
// date text of the page heading, all in the user's regional settings.

#include <QDate>
#include <QStringView>

#include <string>

namespace relata {

class Dataset;

class ReportDataSources {
public:
    virtual ~ReportDataSources() = default;

    // The dataset behind a data source name, or nullptr when there is none.
    virtual Dataset* dataSource(QStringView name) = 0;
    // The field's display text in the current record (empty at the end of the
    // data or for a null), Windows-1252.
    virtual std::string displayText(const Dataset& dataset, int field) const = 0;
    // The date as the regional short date format writes it, Windows-1252.
    virtual std::string dateText(QDate date) const = 0;
};

} // namespace relata
