/*
 * Turns a query's local SQL into the statements to run and ties the columns of the opened result
 * to the dataset's fields. Both the statement and its count are translated from the same stored
 * text. Binding then either takes the result's columns as they come or checks each declared field
 * against the result and against its origin column in the database, throwing DatabaseError at the
 * first that does not fit.
 */
#include "database/Query.h"

#include "core/ProgramMessages.h"

#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/LocalSql.h"
#include "database/SqlCursor.h"

#include <algorithm>

namespace relata {
namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// Ignores case and returns the first match, so of two columns with the same name the left one is
// used; -1 when there is none.
int columnIndex(const QStringList& names, const QString& wanted)
{
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The actual size for the mismatch message: "59" for a width of 59, or "no declared width (TEXT)"
// for a TEXT column without one.
std::string widthText(const ColumnInfo& column)
{
    if (column.width > 0)
        return std::to_string(column.width);
    return "no declared width (" + utf8(column.declaredType.isEmpty() ? QStringLiteral("untyped") : column.declaredType)
           + ")";
}

} // namespace

Query::Query(const Database& database, QString name, QStringList sqlLines, std::vector<FieldDef> persistentFields)
    : Dataset(database, std::move(name)), sql_(sqlLines.join(u'\n')), persistentFields_(std::move(persistentFields))
{
}

QString Query::statement() const
{
    return translateLocalSql(sql_, database().driver());
}

// Starts again from the local SQL, so the statement that was run is not needed.
QString Query::countStatement(const QString& /*ranStatement*/) const
{
    return translateLocalSqlForCount(sql_);
}

std::vector<Dataset::BoundField> Query::bindFields(const SqlCursor& cursor) const
{
    const QStringList columns = cursor.columnNames();
    std::vector<BoundField> bound;
    if (persistentFields_.empty()) {
        for (int i = 0; i < columns.size(); ++i)
            bound.push_back({FieldDef{columns[i], cursor.columnType(i)}, i});
        return bound;
    }
    const std::string query = utf8(name());
    for (const FieldDef& def : persistentFields_) {
        // The fields keep their declared order while the index points into the result, so the
        // first field may well read column 3.
        const int column = columnIndex(columns, def.name);
        if (column < 0)
            throw DatabaseError(Message(MessageKey::MsgFieldNotFound, {query, utf8(def.name)}));
        // Result columns carry no declared width, and SQLite none of a
        // trustworthy type: both come from the column the field originates in.
        const std::vector<ColumnInfo> origin = database().columns(def.originTable);
        // Looked up by the origin column's name, which can differ from the field's when the SQL
        // gives the column an alias.
        const auto found = std::find_if(origin.begin(), origin.end(), [&](const ColumnInfo& c) {
            return c.name.compare(def.originColumn, Qt::CaseInsensitive) == 0;
        });
        if (found == origin.end()) {
            throw DatabaseError(Message(MessageKey::MsgFieldOriginMissing,
                                        {query, utf8(def.name), utf8(def.originColumn), utf8(def.originTable)}));
        }
        if (found->type != def.type) {
            throw DatabaseError(Message(MessageKey::MsgFieldTypeMismatch,
                                        {query, utf8(def.name), fieldTypeName(def.type), fieldTypeName(found->type),
                                         utf8(found->declaredType)}));
        }
        // Only an equal width passes: a String declared with 60 is refused over a column of 59 and
        // over one of 61 alike. Other types have no size check.
        if (def.type == FieldType::String && found->width != def.size) {
            throw DatabaseError(Message(MessageKey::MsgFieldSizeMismatch,
                                        {query, utf8(def.name), std::to_string(def.size), widthText(*found)}));
        }
        bound.push_back({def, column});
    }
    return bound;
}

} // namespace relata
