#pragma once
// Writes a new Paradox table file through pxlib, for the tools that make
// sample shops. Text is written in the table's code page.

#include "database/ParadoxHeader.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace relata {

class ParadoxWriter {
public:
    // Creates path, which must not exist yet, with these fields (names in
    // ASCII). Throws EngineError.
    ParadoxWriter(const QString& path, const std::vector<ParadoxField>& fields, int codePage);
    // Without close() the file is removed again.
    ~ParadoxWriter();
    ParadoxWriter(const ParadoxWriter&) = delete;
    ParadoxWriter& operator=(const ParadoxWriter&) = delete;

    // One value per field; a null QVariant leaves the field blank. Alpha
    // takes text, number and money a double, short, long and logical an
    // integer, date a QDate.
    void addRow(const QVariantList& values);
    void close();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace relata
