#pragma once
// Reads a finished workbook's zip back and says whether it is whole, before
// it takes the target's name. libxlsxwriter writes each sheet's XML into a
// temporary file without looking at the writes, then zips what it reads back:
// a temporary folder that filled up gives a zip whose every check sum holds
// but whose sheet stops in the middle of a row. So each part is inflated and
// looked at as a reader would: its size and CRC-32 are what the zip's
// directory says, its XML ends by closing the element it opened first, and
// each sheet holds the rows that were written to it.
//
//   const std::string problem = WorkbookArchiveCheck(zip).problem(rowsPerSheet);
//   if (!problem.empty()) ... // "xl/worksheets/sheet1.xml holds 46916 of 100001 rows"

#include <QtGlobal>

#include <string>
#include <vector>

class QIODevice;

namespace relata {

class WorkbookArchiveCheck {
public:
    // zip is open for reading and seekable.
    explicit WorkbookArchiveCheck(QIODevice& zip) : zip_(zip) {}

    // What is wrong with the zip, in a few words; empty when it is whole.
    // rowsPerSheet[i] is the number of rows with cells written to sheet i + 1
    // ("xl/worksheets/sheet1.xml" and on), its header row included.
    std::string problem(const std::vector<long long>& rowsPerSheet);

private:
    struct Entry {
        std::string name;
        int method = 0;
        quint32 crc = 0;
        quint64 compressedSize = 0;
        quint64 size = 0;
        quint64 localHeader = 0;
    };

    std::string readDirectory(std::vector<Entry>& entries);
    // Inflates entry; the problem with it, or empty.
    std::string checkEntry(const Entry& entry, long long expectedRows);
    bool readAt(quint64 offset, char* data, qint64 size);

    QIODevice& zip_;
    quint64 directoryStart_ = 0;
};

} // namespace relata
