/*
 * Lets a Dataset read one whole table: statement() supplies the select, and bindFields() describes
 * each column of its result from the table's definition.
 */
#include "database/Table.h"

#include "core/ProgramMessages.h"

#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/SqlCursor.h"

namespace relata {

Table::Table(const Database& database, QString name, QString tableName)
    : Dataset(database, std::move(name)), tableName_(std::move(tableName))
{
}

QString Table::statement() const
{
    return database().selectAll(tableName_);
}

std::vector<Dataset::BoundField> Table::bindFields(const SqlCursor& cursor) const
{
    // "select *" returns the columns in their declared order
    const std::vector<ColumnInfo> columns = database().columns(tableName_);
    const QStringList names = cursor.columnNames();
    // The loop below pairs definition and result by position alone, so it can only run when both
    // have the same number of columns.
    if (static_cast<qsizetype>(columns.size()) != names.size()) {
        throw DatabaseError(Message(MessageKey::MsgTableColumnCount,
                                    {name().toStdString(), tableName_.toStdString(), std::to_string(columns.size()),
                                     std::to_string(names.size())}));
    }
    std::vector<BoundField> bound;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        FieldDef def;
        def.name = columns[i].name;
        def.type = columns[i].type;
        def.size = columns[i].width;
        def.originTable = tableName_;
        def.originColumn = columns[i].name;
        // The second member is the column's position in the result, from 0: the third column gets
        // 2.
        bound.push_back({def, static_cast<int>(i)});
    }
    return bound;
}

} // namespace relata
