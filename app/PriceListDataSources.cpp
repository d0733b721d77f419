#include "app/PriceListDataSources.h"

#include "app/PriceListData.h"

namespace relata {

Dataset* PriceListDataSources::dataSource(QStringView name)
{
    return data_.dataSource(name);
}

std::string PriceListDataSources::displayText(const Dataset& dataset, int field) const
{
    return data_.displayText(dataset, field);
}

std::string PriceListDataSources::dateText(QDate date) const
{
    return data_.dateText(date);
}

} // namespace relata
