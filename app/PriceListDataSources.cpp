#include "app/PriceListDataSources.h"

#include "export/PriceListData.h"

namespace relata {

DatasetRecordSource* PriceListDataSources::dataSource(QStringView name)
{
    if (name.compare(u"DsConsulta", Qt::CaseInsensitive) == 0)
        return over(dsConsulta_, data_.findQryConsulta());
    if (name.compare(u"DSParametros", Qt::CaseInsensitive) == 0)
        return over(dsParametros_, data_.findTable1());
    return nullptr;
}

std::string PriceListDataSources::dateText(QDate date) const
{
    return data_.dateText(date);
}

DatasetRecordSource* PriceListDataSources::over(std::unique_ptr<DatasetRecordSource>& source, Dataset* dataset)
{
    if (dataset == nullptr)
        return nullptr;
    // A source holds only its dataset's address, so one at the same address
    // reads the dataset there now, whichever open() made it.
    if (!source || &source->dataset() != dataset)
        source = std::make_unique<DatasetRecordSource>(*dataset, data_.locale());
    return source.get();
}

} // namespace relata
