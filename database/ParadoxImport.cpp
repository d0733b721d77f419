/*
 * Lists the Paradox table files of a folder, finds the one meant by a table name, and copies a
 * table into an SQL database. The copy opens the file through ParadoxTable, builds its create and
 * insert statements from the columns, and sends the records through one prepared insert inside a
 * transaction. Column order ties the two statements and the record values together, as the insert
 * names no columns.
 */
#include "database/ParadoxImport.h"

#include "core/ProgramMessages.h"

#include "database/DatabaseError.h"
#include "database/ParadoxTable.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace relata {
namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString withoutExtension(const QString& name)
{
    return name.endsWith(QStringLiteral(".db"), Qt::CaseInsensitive) ? name.chopped(3) : name;
}

void run(QSqlQuery& query, const QString& statement, const QString& path)
{
    if (!query.exec(statement)) {
        throw EngineError(utf8(path) + ": copying the table failed: " + utf8(query.lastError().text())
                          + " (the statement was: " + utf8(statement) + ").");
    }
}

} // namespace

QStringList paradoxTableFiles(const QString& folder)
{
    QStringList files;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.suffix().compare(QStringLiteral("db"), Qt::CaseInsensitive) == 0)
            files << entry.absoluteFilePath();
    }
    return files;
}

QString findParadoxTableFile(const QString& folder, const QString& programName)
{
    // Both names lose their extension before they are compared, so " acadprod.db " finds
    // ACADPROD.DB. If several files differ only in case, the first in the sorted list wins.
    const QString wanted = withoutExtension(programName.trimmed());
    for (const QString& file : paradoxTableFiles(folder)) {
        if (withoutExtension(QFileInfo(file).fileName()).compare(wanted, Qt::CaseInsensitive) == 0)
            return file;
    }
    return {};
}

void importParadoxTable(QSqlDatabase& target, const QString& path, const QString& tableName)
{
    // The constructor checks the file, so a damaged one throws before target is touched.
    ParadoxTable table(path);
    const std::vector<ColumnInfo> columns = table.columns();
    QSqlDriver* driver = target.driver();
    QStringList declarations;
    QStringList placeholders;
    for (const ColumnInfo& column : columns) {
        declarations << driver->escapeIdentifier(column.name, QSqlDriver::FieldName) + u' ' + column.declaredType;
        placeholders << QStringLiteral("?");
    }
    const QString quotedTable = driver->escapeIdentifier(tableName, QSqlDriver::TableName);
    QSqlQuery query(target);
    // This form of arg() fills both places in one pass, so a %2 inside a quoted name is left as it
    // is.
    run(query, QStringLiteral("create table %1 (%2)").arg(quotedTable, declarations.join(QStringLiteral(", "))), path);
    if (!target.transaction())
        throw EngineError(Message(MessageKey::MsgParadoxCopyFailed, {utf8(path), utf8(target.lastError().text())}));
    QSqlQuery insert(target);
    if (!insert.prepare(QStringLiteral("insert into %1 values (%2)").arg(quotedTable, placeholders.join(u','))))
        throw EngineError(Message(MessageKey::MsgParadoxCopyFailed, {utf8(path), utf8(insert.lastError().text())}));
    QVariantList values;
    for (qint64 n = 0; n < table.recordCount(); ++n) {
        // False means a deleted record, which is left out of the copy.
        if (!table.readRecord(n, values))
            continue;
        // readRecord() gives one value per field, nulls included, so each place is bound anew and
        // nothing stays from the record before.
        for (int i = 0; i < values.size(); ++i)
            insert.bindValue(i, values[i]);
        if (!insert.exec())
            throw EngineError(Message(MessageKey::MsgParadoxCopyRecordFailed,
                                      {utf8(path), std::to_string(n + 1), utf8(insert.lastError().text())}));
    }
    if (!target.commit())
        throw EngineError(Message(MessageKey::MsgParadoxCopyFailed, {utf8(path), utf8(target.lastError().text())}));
}

} // namespace relata
