#pragma once
// How a report control finds the field its DataField names.

#include "database/DatabaseError.h"

#include <QString>
#include <QStringView>

namespace relata {

class Dataset;

// The error of a report control whose DataField names no field of its
// dataset, raised while the pages are built:
//   notFoundText + ": " + controlName + ".DataField \"" + fieldName + "\""
// e.g. Não encontrado: RLDBText33.DataField "RAZAO_SOCIAL". notFoundText is the
// locale text LocaleNotFound.
DatabaseError missingFieldError(const QString& notFoundText, QStringView controlName, QStringView fieldName);

// The field's index in dataset, or throws missingFieldError().
int requireField(const Dataset& dataset, QStringView fieldName, QStringView controlName, const QString& notFoundText);

} // namespace relata
