#pragma once
// The price list's data as the report reads it: DsConsulta over QryConsulta
// and DSParametros over Table1 (names compared without regard to case), with
// display texts in PriceListData's regional settings, and the date in them.
// Made before the data is opened, they follow what its last open() made.

#include "app/DatasetRecordSource.h"
#include "report/ReportDataSources.h"

#include <memory>

namespace relata {

class Dataset;
class PriceListData;

class PriceListDataSources : public ReportDataSources {
public:
    explicit PriceListDataSources(PriceListData& data) : data_(data) {}

    // nullptr for any other name, and before the data made the dataset.
    DatasetRecordSource* dataSource(QStringView name) override;
    std::string dateText(QDate date) const override;

private:
    // The source over dataset, made anew when the data has made another one.
    DatasetRecordSource* over(std::unique_ptr<DatasetRecordSource>& source, Dataset* dataset);

    PriceListData& data_;
    std::unique_ptr<DatasetRecordSource> dsConsulta_;
    std::unique_ptr<DatasetRecordSource> dsParametros_;
};

} // namespace relata
