/*
 * Passes the report's record reading through to a Dataset held by reference, which must outlive
 * this object. The cursor is the dataset's own, so first() and next() also move it for other users
 * of that dataset.
 */
#include "app/DatasetRecordSource.h"

#include "database/Dataset.h"

namespace relata {

bool DatasetRecordSource::active() const
{
    return dataset_.active();
}

void DatasetRecordSource::first()
{
    dataset_.first();
}

void DatasetRecordSource::next()
{
    dataset_.next();
}

bool DatasetRecordSource::eof() const
{
    return dataset_.eof();
}

std::int64_t DatasetRecordSource::recordCount() const
{
    return dataset_.recordCount();
}

int DatasetRecordSource::fieldIndex(QStringView name) const
{
    return dataset_.fieldIndex(name);
}

bool DatasetRecordSource::isNumeric(int field) const
{
    const FieldType type = dataset_.field(field).type;
    // Any other field type counts as not numeric.
    return type == FieldType::Float || type == FieldType::Integer;
}

std::string DatasetRecordSource::keyText(int field) const
{
    return dataset_.asString(field);
}

std::string DatasetRecordSource::displayText(int field) const
{
    return dataset_.displayText(field, locale_);
}

} // namespace relata
