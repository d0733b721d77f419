#pragma once
// The data sources of a report under test: record sources held by the test,
// under names matched without regard to case, and the date as dd/MM/yyyy.

#include "report/ReportDataSources.h"

#include <QString>

#include <utility>
#include <vector>

namespace relata::testing {

class InMemoryDataSources : public ReportDataSources {
public:
    void add(const QString& name, ReportRecordSource& source) { sources_.emplace_back(name, &source); }

    ReportRecordSource* dataSource(QStringView name) override
    {
        for (const auto& [sourceName, source] : sources_) {
            if (name.compare(sourceName, Qt::CaseInsensitive) == 0)
                return source;
        }
        return nullptr;
    }
    std::string dateText(QDate date) const override { return date.toString(u"dd/MM/yyyy").toStdString(); }

private:
    std::vector<std::pair<QString, ReportRecordSource*>> sources_;
};

} // namespace relata::testing
