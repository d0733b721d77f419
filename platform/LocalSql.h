#pragma once
// The program's queries are written in the engine's local SQL dialect; this
// turns such a text into the dialect of the backend that runs it.
//   - A constant between double quotes is a string, as in local SQL: "Inativo"
//     becomes the standard literal 'Inativo' (quotes inside are escaped).
//   - Local SQL sorts nulls before every value in ascending order; PostgreSQL
//     sorts them last unless told, so each ORDER BY item gets NULLS FIRST
//     (NULLS LAST when descending) there, and SQLite already agrees.
// Only the program's own fixed texts pass through here: nothing from outside
// ever becomes SQL.

#include "platform/DatabaseAlias.h"

#include <QString>
#include <QStringView>

namespace relata {

// Throws EngineError on a constant that is not closed.
QString translateLocalSql(QStringView localSql, DatabaseDriver driver);

} // namespace relata
