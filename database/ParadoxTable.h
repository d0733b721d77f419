#pragma once
// One Paradox table file, read only, through pxlib. The file is opened once
// for reading and never written, locked or renamed, so a folder that the old
// program on Windows still uses (its ".LCK" and "PDOXUSRS.NET" files beside
// the tables) reads the same as a copy. Before the library sees the file, its
// header and the chain of data blocks are checked against the file's size
// (ParadoxHeader), since the library trusts them.

#include "database/Field.h"
#include "database/ParadoxHeader.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace relata {

class CodePage;

class ParadoxTable {
public:
    // The code page of tables whose header names none (written before 4.0 on DOS).
    static constexpr int kDefaultCodePage = 437;

    // Throws EngineError naming the file when it cannot be read, is damaged,
    // or its code page is unknown.
    explicit ParadoxTable(const QString& path);
    ~ParadoxTable();
    ParadoxTable(const ParadoxTable&) = delete;
    ParadoxTable& operator=(const ParadoxTable&) = delete;

    const QString& path() const { return path_; }
    const ParadoxHeader& header() const { return header_; }
    int codePage() const;
    qint64 recordCount() const { return header_.recordCount; }

    // The fields as SQL columns: alpha as VARCHAR(width), number and money as
    // DOUBLE, short and long integers and autoincrement as INTEGER, logical as
    // BOOLEAN, date, time and timestamp as such; memo, binary, graphic and OLE
    // fields as BLOB, whose contents (kept in the ".MB" file) are not read.
    std::vector<ColumnInfo> columns() const;

    // The values of record n (from 0), one per field: text decoded from the
    // table's code page, numbers as double or qint64, logical as 0 or 1,
    // dates as ISO text ("2024-05-31", "13:45:00", "2024-05-31 13:45:00");
    // a blank field is a null QVariant. False for a record the table marks as
    // deleted. Throws EngineError when the record cannot be read.
    bool readRecord(qint64 n, QVariantList& values);

private:
    struct Private;
    QString path_;
    ParadoxHeader header_;
    std::unique_ptr<Private> d;
};

} // namespace relata
