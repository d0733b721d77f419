#pragma once
// How a report finds the data sources and fields its controls name, and the
// errors of those that do not exist.

#include "report/ReportDataError.h"

#include <QString>
#include <QStringView>

namespace relata {

class ReportDataSources;
class ReportRecordSource;

// The error of a report control whose DataField names no field of its
// data source, raised while the pages are built:
//   notFoundText + ": " + controlName + ".DataField \"" + fieldName + "\""
// e.g. Não encontrado: RLDBText33.DataField "RAZAO_SOCIAL". notFoundText is the
// locale text LocaleNotFound.
ReportDataError missingFieldError(const QString& notFoundText, QStringView controlName, QStringView fieldName);

// The field's index in source, or throws missingFieldError().
int requireField(const ReportRecordSource& source, QStringView fieldName, QStringView controlName,
                 const QString& notFoundText);

// The record source the data source name gives, for the report or control
// named ownerName; throws
//   notFoundText + ": " + ownerName + ".DataSource \"" + name + "\""
// when there is none.
ReportRecordSource& requireDataSource(ReportDataSources& data, QStringView name, QStringView ownerName,
                                      const QString& notFoundText);

} // namespace relata
