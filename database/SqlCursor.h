#pragma once
// One running statement of the database layer, read forward only, so memory
// stays the size of one row whatever the result's length. Created by
// Database::execute().

#include "database/Field.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <string>

namespace relata {

class SqlCursor {
public:
    struct Private;
    explicit SqlCursor(std::unique_ptr<Private> d);
    ~SqlCursor();
    SqlCursor(const SqlCursor&) = delete;
    SqlCursor& operator=(const SqlCursor&) = delete;

    // The result's column names and the base types the driver reports.
    QStringList columnNames() const;
    FieldType columnType(int column) const;

    // Moves to the next row; false after the last.
    bool next();
    // Runs the statement again, before its first row.
    void rewind();

    bool isNull(int column) const;
    QVariant value(int column) const;
    // Quick reads of the common values, without a QVariant where the backend
    // allows: the text in Windows-1252, exactly as toCp1252 of
    // value().toString() after cleanText() gives it, when the value is text;
    // the number when it is a real. False, out untouched, for any other value,
    // and always where the backend has no quicker way than value().
    bool text(int column, std::string& out) const;
    bool real(int column, double& out) const;
    // The text as value().toString() gives it, every character kept (not yet
    // cleaned), when the value is text; false where the backend has no quicker
    // way than value().
    bool unicodeText(int column, QString& out) const;

private:
    std::unique_ptr<Private> d;
};

} // namespace relata
