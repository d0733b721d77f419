#pragma once
// Writes a new SQLite database file in one transaction: the tools that make
// sample shops use it. Values are bound to prepared statements, never written
// into SQL text.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace relata {

class SqliteWriter {
public:
    // Creates path, which must not exist yet, and begins a transaction.
    // Throws EngineError.
    explicit SqliteWriter(const QString& path);
    // Without commit() nothing is kept: the transaction is rolled back.
    ~SqliteWriter();
    SqliteWriter(const SqliteWriter&) = delete;
    SqliteWriter& operator=(const SqliteWriter&) = delete;

    // Runs a statement of the program's own, such as a CREATE TABLE.
    void execute(const QString& statement);
    // Prepares the insert of rows into table; names are quoted identifiers.
    void beginRows(const QString& table, const QStringList& columns);
    // A null QVariant is NULL.
    void addRow(const QVariantList& values);
    void commit();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace relata
