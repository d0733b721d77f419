#pragma once
// A folder of Paradox tables seen as an SQL database: each table the program
// reads is copied, once when the database opens, into an in-memory SQLite
// database with the same columns and declared widths, where the program's
// query runs as it does on an SQLite file.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace relata {

// The file of a table in folder, matched without regard to case and with or
// without its ".DB" extension ("Acadprod.DB", "ACADPROD", "acadprod.db"). An
// empty string when there is none.
QString findParadoxTableFile(const QString& folder, const QString& programName);

// The ".DB" files of folder, sorted by name.
QStringList paradoxTableFiles(const QString& folder);

// Creates the table tableName in target with the file's columns and copies
// every record, in one transaction. Throws EngineError naming the file.
void importParadoxTable(QSqlDatabase& target, const QString& path, const QString& tableName);

} // namespace relata
