#pragma once
// A connection to the database an alias names, read only: SQLite for the
// embedded case, PostgreSQL for a server. It answers questions about the
// schema, counts results, and opens cursors, each on a connection of its own
// so that several datasets can be open at once (PostgreSQL streams a
// forward-only result and allows one such stream per connection).

#include "database/DatabaseAlias.h"
#include "database/Field.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace relata {

class SqlCursor;

class Database {
public:
    // Connects and checks that the database can be read. Throws EngineError
    // that names the alias and what it points at: a missing SQLite file (never
    // created), a file that is not a database, a server that refuses, a
    // missing Qt driver.
    // A Paradox folder is copied into an in-memory SQLite database: tables
    // names the tables the program's queries read ("Acadprod.DB"), which are
    // copied now (every ".DB" file when empty); any other table is copied
    // when it is first named. A missing or damaged table file throws
    // EngineError naming the file.
    static std::unique_ptr<Database> open(const DatabaseAlias& alias, const QStringList& tables = {});
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const DatabaseAlias& alias() const;
    DatabaseDriver driver() const;

    // The table's own name for a name the program uses: "Acadprod.DB" and
    // "ACADPROD" both find the table acadprod (the extension is dropped, case
    // is ignored). Throws EngineError when there is no such table.
    QString tableName(const QString& programName) const;

    // The table's columns in their order, as declared. Throws like tableName().
    std::vector<ColumnInfo> columns(const QString& programName) const;

    // A backend statement that reads the whole table.
    QString selectAll(const QString& programName) const;

    // The number of rows the backend statement returns, by a COUNT around it.
    // `what` names the statement in messages ("QryConsulta").
    qint64 count(const QString& statement, const QString& what) const;

    // Runs a backend statement on a fresh connection and returns its
    // forward-only cursor, before its first row. Throws EngineError with the
    // database's message when the statement is rejected. The cursor must not
    // outlive this object.
    std::unique_ptr<SqlCursor> execute(const QString& statement, const QString& what) const;

    struct Private; // defined where open() builds it
    explicit Database(std::unique_ptr<Private> d);

private:
    static std::unique_ptr<Database> openParadox(const DatabaseAlias& alias, const QStringList& tables);
    // Copies the Paradox table's file and returns the name of its copy.
    QString copyParadoxTable(const QString& programName) const;

    std::unique_ptr<Private> d;
};

} // namespace relata
