#include "app/PriceListDataSources.h"

#include "app/PriceListData.h"

namespace relata {

ReportRecordSource* PriceListDataSources::dataSource(QStringView name)
{
    return data_.dataSource(name);
}

std::string PriceListDataSources::dateText(QDate date) const
{
    return data_.dateText(date);
}

} // namespace relata
