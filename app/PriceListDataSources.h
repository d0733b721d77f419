#pragma once
// The price list's data as the report reads it: DsConsulta and DSParametros,
// and the date in PriceListData's regional settings.

#include "report/ReportDataSources.h"

namespace relata {

class PriceListData;

class PriceListDataSources : public ReportDataSources {
public:
    explicit PriceListDataSources(PriceListData& data) : data_(data) {}

    ReportRecordSource* dataSource(QStringView name) override;
    std::string dateText(QDate date) const override;

private:
    PriceListData& data_;
};

} // namespace relata
