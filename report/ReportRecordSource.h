#pragma once
// The records a report reads: what the band engine needs of a data source and
// nothing more, so the engine knows no database. The program's datasets
// implement it; the engine's tests implement it over a few rows of their own.
//
// The records are walked forward once per build:
//   source.first();
//   while (!source.eof()) { ... source.displayText(field) ...; source.next(); }
// Fields are addressed by the index fieldIndex() gives, looked up once per
// build. Any of these may throw; the build then fails with that message.

#include <QStringView>

#include <cstdint>
#include <string>

namespace relata {

class ReportRecordSource {
public:
    virtual ~ReportRecordSource() = default;

    // Open, with records to read; a closed source prints empty texts.
    virtual bool active() const = 0;
    // Back to the first record, which may mean reading the records afresh.
    virtual void first() = 0;
    virtual void next() = 0;
    // Past the last record, and at once when there is none.
    virtual bool eof() const = 0;
    // How many records a walk visits; only the progress shows it.
    virtual std::int64_t recordCount() const = 0;

    // The field's index, its name matched without regard to case; -1 when
    // there is no such field.
    virtual int fieldIndex(QStringView name) const = 0;
    // A number field (integer or decimal), whose text must never be shown
    // cut: a cut number reads as another number.
    virtual bool isNumeric(int field) const = 0;
    // The current record's plain value, which a group compares to see where
    // its section ends; not meant for the page. Empty for a null.
    virtual std::string keyText(int field) const = 0;
    // The current record's value as the page shows it, Windows-1252; empty
    // for a null.
    virtual std::string displayText(int field) const = 0;
};

} // namespace relata
