#pragma once
// A dataset as the report reads it: the data source component (DsConsulta,
// DSParametros) between a query or table and the report's texts. Display
// texts follow the regional settings the price list's data was made with.

#include "report/ReportRecordSource.h"

#include <QLocale>

namespace relata {

class Dataset;

class DatasetRecordSource : public ReportRecordSource {
public:
    DatasetRecordSource(Dataset& dataset, QLocale locale) : dataset_(dataset), locale_(std::move(locale)) {}

    Dataset& dataset() const { return dataset_; }

    bool active() const override;
    void first() override;
    void next() override;
    bool eof() const override;
    std::int64_t recordCount() const override;

    int fieldIndex(QStringView name) const override;
    // Float and Integer fields.
    bool isNumeric(int field) const override;
    // Dataset::asString: numbers in C notation, dates as yyyy-MM-dd.
    std::string keyText(int field) const override;
    // Dataset::displayText in the locale.
    std::string displayText(int field) const override;

private:
    Dataset& dataset_;
    QLocale locale_;
};

} // namespace relata
