#pragma once
// What a dataset knows about its fields: their base type, the width a table
// declares for a text column, the declaration of a persistent field, and the
// value of a field in the current record.

#include <QDate>
#include <QString>

#include <cstdint>
#include <string>
#include <variant>

namespace relata {

// The base types a persistent field is checked against. Numeric columns of any
// precision (REAL, DOUBLE PRECISION, NUMERIC, DECIMAL) are Float.
enum class FieldType { String, Float, Integer, Date, Other };

// "String", "Float", "Integer", "Date", "Other".
const char* fieldTypeName(FieldType type);

// A column as the database declares it.
struct ColumnInfo {
    QString name;          // as the table spells it
    FieldType type = FieldType::Other;
    int width = 0;         // declared character width of a text column; 0 when none is declared
    QString declaredType;  // as declared, for messages: "VARCHAR(60)", "character varying"

    bool operator==(const ColumnInfo&) const = default;
};

// A persistent field of a query: declared by the program, checked against the
// result when the query opens.
struct FieldDef {
    QString name;                 // the result column it binds to, matched without regard to case
    FieldType type = FieldType::String;
    int size = 0;                 // characters, for String fields
    QString originTable;          // where the column comes from, as the program names the table
    QString originColumn;
    QString displayFormat;        // for Float fields, e.g. "###,##0.00"; empty: general format

    bool operator==(const FieldDef&) const = default;
};

// The value of a field in the current record. Text is already Windows-1252.
using FieldValue = std::variant<std::monostate, std::string, double, std::int64_t, QDate>;

} // namespace relata
