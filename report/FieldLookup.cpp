/*
 * Turns the names a template gives into a record source or a field index, and a failed lookup into
 * a ReportDataError that names the control and the property at fault. Callers get a usable result
 * or an exception, so they need no checks of their own.
 */
#include "report/FieldLookup.h"

#include "report/ReportDataSources.h"
#include "report/ReportRecordSource.h"

namespace relata {

ReportDataError missingFieldError(const QString& notFoundText, QStringView controlName, QStringView fieldName)
{
    const QString message = notFoundText + QStringLiteral(": ") + controlName.toString() + QStringLiteral(".DataField \"")
                            + fieldName.toString() + u'"';
    return ReportDataError(message.toStdString());
}

int requireField(const ReportRecordSource& source, QStringView fieldName, QStringView controlName,
                 const QString& notFoundText)
{
    const int index = source.fieldIndex(fieldName);
    // Index 0 is a valid field; only a negative one means not found.
    if (index < 0)
        throw missingFieldError(notFoundText, controlName, fieldName);
    return index;
}

ReportRecordSource& requireDataSource(ReportDataSources& data, QStringView name, QStringView ownerName,
                                      const QString& notFoundText)
{
    // The pointer is borrowed from data, and so is the reference returned.
    ReportRecordSource* source = data.dataSource(name);
    if (source == nullptr) {
        const QString message = notFoundText + QStringLiteral(": ") + ownerName.toString()
                                + QStringLiteral(".DataSource \"") + name.toString() + u'"';
        throw ReportDataError(message.toStdString());
    }
    return *source;
}

} // namespace relata
