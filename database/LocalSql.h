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

#include "database/DatabaseAlias.h"

#include <QString>
#include <QStringView>

namespace relata {

// Throws EngineError on a constant that is not closed.
QString translateLocalSql(QStringView localSql, DatabaseDriver driver);

// The statement for counting the rows of localSql on any backend: translated
// as above but without its top-level ORDER BY, which cannot change how many
// rows there are and would only make the database sort them all. Throws like
// translateLocalSql().
QString translateLocalSqlForCount(QStringView localSql);

} // namespace relata
