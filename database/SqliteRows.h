#pragma once
// The rows of a statement that Qt's SQLite driver has run, read straight from
// SQLite. Qt's cached result turns every column of every row into a QVariant
// holding a UTF-16 copy of its text, which for a long price list costs more
// than SQLite's own work; here a text goes from SQLite's UTF-8 to
// Windows-1252 in one pass. Every value read here is the one Qt would give:
// value() builds the same QVariant, and text() the same bytes as
// toCp1252() of value().toString() cleaned by cleanText().
//
// Once rows are read here the query must not be moved through Qt any more;
// running it again (QSqlQuery::exec) needs a new SqliteRows.

#include <QVariant>

#include <memory>
#include <string>

class QSqlQuery;
struct sqlite3_stmt;

namespace relata {

class SqliteRows {
public:
    // The rows of query, which has just run; nullptr when query is not an
    // SQLite statement.
    static std::unique_ptr<SqliteRows> of(const QSqlQuery& query);
    explicit SqliteRows(sqlite3_stmt* statement) : statement_(statement) {}

    // Moves to the next row; false after the last. what begins the message of
    // the EngineError thrown when SQLite fails.
    bool next(const std::string& what);

    bool isNull(int column) const;
    QVariant value(int column) const;
    // The column's text in Windows-1252 (a character outside it becoming '?',
    // one that cleanText() replaces too) when the value is text; false, out
    // untouched, for any other value.
    bool text(int column, std::string& out) const;
    // The column's text as Qt reads it (value().toString()), for outputs that
    // keep every character; false, out untouched, for any other value.
    bool unicodeText(int column, QString& out) const;
    // The value when it is a real number; false, out untouched, otherwise.
    bool real(int column, double& out) const;

private:
    sqlite3_stmt* statement_;
    // Qt's exec() has already stepped to the first row.
    bool firstStepTaken_ = true;
};

} // namespace relata
