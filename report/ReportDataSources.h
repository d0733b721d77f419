#pragma once
// What a report reads its data through: its record sources by name (the
// report's own, and those its data texts name) and the date text of the page
// heading in the user's regional settings.

#include <QDate>
#include <QStringView>

#include <string>

namespace relata {

class ReportRecordSource;

class ReportDataSources {
public:
    virtual ~ReportDataSources() = default;

    // The records behind a data source name, or nullptr when there is none.
    // The source stays valid for the whole build.
    virtual ReportRecordSource* dataSource(QStringView name) = 0;
    // The date as the regional short date format writes it, Windows-1252.
    virtual std::string dateText(QDate date) const = 0;
};

} // namespace relata
