/*
 * Creates a new SQLite file through Qt SQL and fills it inside a single transaction, which the
 * constructor opens. Private holds the connection, the current prepared insert and inTransaction,
 * the flag that tells the destructor whether to roll back. beginRows() must come before addRow(),
 * and a later beginRows() replaces the prepared insert with that of the next table.
 */
#include "database/SqliteWriter.h"

#include "database/DatabaseError.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace relata {
namespace {

// Qt keeps connections in a registry by name, and adding a name twice replaces the first
// connection. The counter gives writers different names (relata-writer-0, relata-writer-1), also
// across threads.
std::atomic<int> writerCounter{0};

} // namespace

struct SqliteWriter::Private {
    QString path;
    QString connectionName;
    QSqlDatabase database;
    std::unique_ptr<QSqlQuery> insert;
    QString table;
    bool inTransaction = false;

    [[noreturn]] void fail(const QString& what, const QSqlError& error) const
    {
        throw EngineError((path + QStringLiteral(": ") + what + QStringLiteral(": ") + error.databaseText()).toStdString()
                          + ".");
    }
};

SqliteWriter::SqliteWriter(const QString& path) : d(std::make_unique<Private>())
{
    d->path = path;
    if (QFileInfo::exists(path))
        throw EngineError(path.toStdString() + " already exists; it is not overwritten.");
    d->connectionName = QStringLiteral("relata-writer-%1").arg(writerCounter.fetch_add(1));
    d->database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->connectionName);
    d->database.setDatabaseName(path);
    if (!d->database.open())
        d->fail(QStringLiteral("cannot create the database"), d->database.lastError());
    QSqlQuery pragma(d->database);
    // one transaction writes everything; a journal in memory is enough for it
    pragma.exec(QStringLiteral("pragma journal_mode = memory"));
    pragma.exec(QStringLiteral("pragma synchronous = off"));
    if (!d->database.transaction())
        d->fail(QStringLiteral("cannot begin a transaction"), d->database.lastError());
    d->inTransaction = true;
}

SqliteWriter::~SqliteWriter()
{
    // The order matters: the query goes first because it uses the connection, and the handle is
    // emptied before removeDatabase(), which expects that nothing still refers to the named
    // connection.
    d->insert.reset();
    if (d->inTransaction)
        d->database.rollback();
    d->database.close();
    d->database = QSqlDatabase();
    QSqlDatabase::removeDatabase(d->connectionName);
}

void SqliteWriter::execute(const QString& statement)
{
    QSqlQuery query(d->database);
    if (!query.exec(statement))
        d->fail(QStringLiteral("\"%1\" failed").arg(statement.left(60)), query.lastError());
}

void SqliteWriter::beginRows(const QString& table, const QStringList& columns)
{
    QSqlDriver* driver = d->database.driver();
    QStringList names;
    QStringList marks;
    // Both lists grow together, so value n lands in column n: columns a and b give ("a", "b") and
    // (?, ?).
    for (const QString& column : columns) {
        names << driver->escapeIdentifier(column, QSqlDriver::FieldName);
        marks << QStringLiteral("?");
    }
    d->table = table;
    d->insert = std::make_unique<QSqlQuery>(d->database);
    const QString statement = QStringLiteral("insert into %1 (%2) values (%3)")
                                  .arg(driver->escapeIdentifier(table, QSqlDriver::TableName), names.join(u", "),
                                       marks.join(u", "));
    if (!d->insert->prepare(statement))
        d->fail(QStringLiteral("cannot prepare the rows of %1").arg(table), d->insert->lastError());
}

void SqliteWriter::addRow(const QVariantList& values)
{
    if (!d->insert)
        throw EngineError(d->path.toStdString() + ": addRow() before beginRows().");
    // Positions count from 0 in the column order given to beginRows(), so values needs one entry
    // per column in that order.
    for (int i = 0; i < values.size(); ++i)
        d->insert->bindValue(i, values[i]);
    if (!d->insert->exec())
        d->fail(QStringLiteral("cannot insert a row into %1").arg(d->table), d->insert->lastError());
}

void SqliteWriter::commit()
{
    // Drops the prepared insert first, so that no statement is open on the connection when it
    // commits.
    d->insert.reset();
    if (!d->database.commit())
        d->fail(QStringLiteral("cannot commit"), d->database.lastError());
    // Cleared only after success: a failed commit throws above and leaves the flag set for the
    // destructor's rollback.
    d->inTransaction = false;
}

} // namespace relata
