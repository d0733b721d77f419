#pragma once
// A read-only dataset: the rows of one statement, walked forward from the
// first record to the end, with the current record's field values converted
// when first asked for (text to Windows-1252, a character outside it becoming
// '?'). Query and Table are its two kinds.
//
// Every text it gives, in Windows-1252 or in Unicode, has been cleaned of the
// characters XML 1.0 forbids (see CleanText.h): they arrive as U+FFFD, which
// Windows-1252 holds as '?'.
//
// Only the current record is held; the rows stay in the database's cursor.
// A dataset is read from one thread at a time.

#include "database/Field.h"

#include <QLocale>
#include <QString>
#include <QStringView>

#include <memory>
#include <string>
#include <vector>

namespace relata {

class Database;
class NumberFormat;
class SqlCursor;

class Dataset {
public:
    virtual ~Dataset();
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    // The component name, which messages begin with ("QryConsulta").
    const QString& name() const { return name_; }

    // Runs the statement, binds the fields and moves to the first record.
    // Throws EngineError (database, statement) or DatabaseError (fields).
    void open();
    void close();
    bool active() const { return cursor_ != nullptr; }

    // Back to the first record; runs the statement again when the cursor has
    // moved on.
    void first();
    void next();
    // After the last record, and at once when there is none.
    bool eof() const { return eof_; }

    // The number of records, by a COUNT over the same statement (without the
    // order of its rows where a dataset can leave it out), taken once per open.
    qint64 recordCount() const;

    int fieldCount() const { return static_cast<int>(fields_.size()); }
    const FieldDef& field(int index) const { return fields_.at(static_cast<std::size_t>(index)).def; }
    // The field's index, matched without regard to case; -1 when there is none.
    int fieldIndex(QStringView fieldName) const;

    // The current record's value (null at eof).
    const FieldValue& value(int index) const
    {
        const auto i = static_cast<std::size_t>(index);
        FieldValue& v = values_.at(i);
        if (!valueRead_[i])
            readValue(i);
        return v;
    }
    bool isNull(int index) const;
    // The plain value as text: strings as read, numbers in C notation,
    // dates as yyyy-MM-dd, null empty.
    std::string asString(int index) const;
    // The field's display text in the regional settings: strings as read, a
    // Float through its display format (else up to 15 significant digits), an
    // Integer in digits, a Date in the short date format, null empty.
    std::string displayText(int index, const QLocale& locale) const;
    // The current record's text with every character the database holds
    // (asString() before its conversion to Windows-1252), for outputs that are
    // not bound to a single byte; null and eof empty.
    QString unicodeText(int index) const;

protected:
    Dataset(const Database& database, QString name);

    struct BoundField {
        FieldDef def;
        int column = -1; // in the cursor's result
    };

    const Database& database() const { return database_; }

    // The backend statement to run.
    virtual QString statement() const = 0;
    // The backend statement whose rows recordCount() counts: as many as the
    // statement that ran, which it is unless a dataset knows a cheaper one.
    virtual QString countStatement(const QString& ranStatement) const { return ranStatement; }
    // The dataset's fields over the result's columns; throws DatabaseError
    // when they do not fit.
    virtual std::vector<BoundField> bindFields(const SqlCursor& cursor) const = 0;

private:
    void readRecord();
    void readValue(std::size_t index) const;
    FieldValue convert(const BoundField& field) const;
    struct DisplayFormat;
    DisplayFormat& displayFormat(int index, const QLocale& locale) const;

    const Database& database_;
    QString name_;
    QString statement_;
    std::unique_ptr<SqlCursor> cursor_;
    std::vector<BoundField> fields_;
    // The current record's values, each converted when first asked for: a
    // list shows only some of the columns its statement selects.
    mutable std::vector<FieldValue> values_;
    mutable std::vector<char> valueRead_; // by field: values_ holds this record's value
    bool eof_ = true;
    qint64 position_ = 0; // records moved past since the statement ran
    mutable qint64 recordCount_ = -1;
    // Display formats read for formatsLocale_, by field; filled as asked for.
    mutable std::vector<std::unique_ptr<DisplayFormat>> formats_;
    mutable QLocale formatsLocale_;
};

} // namespace relata
