#include "report/FieldLookup.h"

#include "database/Dataset.h"

namespace relata {

DatabaseError missingFieldError(const QString& notFoundText, QStringView controlName, QStringView fieldName)
{
    const QString message = notFoundText + QStringLiteral(": ") + controlName.toString() + QStringLiteral(".DataField \"")
                            + fieldName.toString() + u'"';
    return DatabaseError(message.toStdString());
}

int requireField(const Dataset& dataset, QStringView fieldName, QStringView controlName, const QString& notFoundText)
{
    const int index = dataset.fieldIndex(fieldName);
    if (index < 0)
        throw missingFieldError(notFoundText, controlName, fieldName);
    return index;
}

} // namespace relata
