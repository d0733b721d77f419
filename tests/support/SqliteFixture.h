#pragma once
// Small SQLite databases for the database tests, written through a connection
// of their own that is closed before the code under test opens the file.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <atomic>
#include <stdexcept>

namespace relata::testing {

// Creates path and runs each statement; throws std::runtime_error naming the
// failing statement.
inline void writeSqliteDatabase(const QString& path, const QStringList& statements)
{
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("fixture-%1").arg(counter.fetch_add(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            throw std::runtime_error("fixture: cannot create " + path.toStdString());
        QSqlQuery query(db);
        for (const QString& statement : statements) {
            if (!query.exec(statement)) {
                throw std::runtime_error("fixture: " + statement.toStdString() + ": "
                                         + query.lastError().text().toStdString());
            }
        }
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace relata::testing
