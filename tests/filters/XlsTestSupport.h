#pragma once
// Shared pieces of the spreadsheet writer tests (pages and storages as the PDF
// writer tests make them): texts on a page, a run of the writer into a
// private folder, readers for the workbook stream's records and for the
// compound document around it, and the read-back of a workbook through
// python3-xlrd.

#include "PdfTestSupport.h"
#include "filters/xls/XLSFilter.h"
#include "filters/xls/XLSWorkbookWriter.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "core/TempFiles.h"
#include "core/ByteStream.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace relata::testing {

// A left-aligned text over rect in the page's current font.
inline TRLTextObject& addText(TRLGraphicSurface& page, const Rect& rect, const std::string& text,
                              std::uint8_t alignment = 1, std::uint8_t layout = 1)
{
    return page.TextRectEx(rect, rect.left, rect.top, text, alignment, layout, 4);
}

struct BiffRecord {
    std::uint16_t id = 0;
    std::string data;
    std::size_t position = 0; // of the record header in the stream
};

// The records of a workbook stream, up to the zero padding after the last one.
inline std::vector<BiffRecord> biffRecords(const std::string& stream)
{
    std::vector<BiffRecord> records;
    ByteReader reader(stream);
    while (reader.remaining() >= 4) {
        const std::size_t position = reader.position();
        const std::uint16_t id = reader.readUInt16();
        const std::uint16_t length = reader.readUInt16();
        if (id == 0 && length == 0)
            break;
        records.push_back({id, reader.readBytes(length), position});
    }
    return records;
}

inline std::vector<BiffRecord> recordsWithId(const std::vector<BiffRecord>& records, std::uint16_t id)
{
    std::vector<BiffRecord> found;
    for (const BiffRecord& record : records) {
        if (record.id == id)
            found.push_back(record);
    }
    return found;
}

inline std::string hex(std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[static_cast<unsigned char>(c) >> 4];
        text += digits[static_cast<unsigned char>(c) & 15];
    }
    return text;
}

// Reads a compound document the way a strict reader does: the header, the
// FAT through the header's and the DIFAT sectors' lists, the directory, and
// the "Workbook" stream through its chain. problem is empty when all holds.
struct CompoundReading {
    std::string problem;
    std::uint32_t fatSectors = 0;
    std::uint32_t difatSectors = 0;
    std::string stream;
};

inline CompoundReading readCompound(const std::string& file)
{
    CompoundReading result;
    const auto fail = [&](const std::string& why) {
        result.problem = why;
        return result;
    };
    if (file.size() < 512 || file.size() % 512 != 0)
        return fail("the file is not whole 512-byte sectors");
    if (file.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") != 0)
        return fail("no signature");
    ByteReader header(std::string_view(file).substr(0, 512));
    header.skip(0x2C);
    result.fatSectors = header.readUInt32();
    const std::uint32_t directory = header.readUInt32();
    header.skip(4);
    if (header.readUInt32() != 0x1000)
        return fail("mini-stream cut-off is not 4096");
    header.skip(8);
    std::uint32_t difat = header.readUInt32();
    result.difatSectors = header.readUInt32();
    std::vector<std::uint32_t> fatList;
    for (int i = 0; i < 109; ++i)
        fatList.push_back(header.readUInt32());
    const auto sector = [&](std::uint32_t n) { return std::string_view(file).substr(512 * (std::size_t{n} + 1), 512); };
    const std::uint32_t sectorCount = static_cast<std::uint32_t>(file.size() / 512 - 1);
    for (std::uint32_t k = 0; k < result.difatSectors; ++k) {
        if (difat >= sectorCount)
            return fail("DIFAT sector " + std::to_string(k) + " is outside the file");
        ByteReader entries(sector(difat));
        for (int i = 0; i < 127; ++i)
            fatList.push_back(entries.readUInt32());
        difat = entries.readUInt32();
    }
    if (difat != 0xFFFFFFFE)
        return fail("the DIFAT chain does not end");
    fatList.resize(result.fatSectors);
    std::vector<std::uint32_t> fat;
    for (const std::uint32_t n : fatList) {
        if (n >= sectorCount)
            return fail("a FAT sector is outside the file");
        ByteReader entries(sector(n));
        for (int i = 0; i < 128; ++i)
            fat.push_back(entries.readUInt32());
    }
    if (fat.size() < sectorCount)
        return fail("the FAT does not cover every sector");
    for (const std::uint32_t n : fatList) {
        if (fat[n] != 0xFFFFFFFD)
            return fail("a FAT sector is not marked as one");
    }
    if (directory >= sectorCount || fat[directory] != 0xFFFFFFFE)
        return fail("the directory is not one sector with its end of chain");
    ByteReader entry(sector(directory).substr(128, 128));
    std::u16string name;
    for (int i = 0; i < 8; ++i)
        name += static_cast<char16_t>(entry.readUInt16());
    if (name != u"Workbook")
        return fail("entry 1 is not the Workbook stream");
    entry.skip(0x74 - 16);
    std::uint32_t next = entry.readUInt32();
    const std::uint32_t size = entry.readUInt32();
    if (size < 4096)
        return fail("the stream is shorter than the mini-stream cut-off");
    while (next != 0xFFFFFFFE) {
        if (next >= sectorCount || result.stream.size() > file.size())
            return fail("the stream's chain leaves the file");
        result.stream.append(sector(next));
        next = fat[next];
    }
    if (result.stream.size() < size)
        return fail("the stream's chain is shorter than its size");
    result.stream.resize(size);
    return result;
}

// The workbook stream writer puts into a whole file, as a strict reader finds it.
inline std::string writtenStream(XLSWorkbookWriter& writer)
{
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    writer.WriteCompoundDocument(file, "workbook");
    const CompoundReading reading = readCompound(file.data().toStdString());
    EXPECT_EQ(reading.problem, "");
    return reading.stream;
}

// Prints xlrd's reading of the workbook named by the first argument as JSON;
// exits non-zero when xlrd rejects the file.
inline const char* const kXlrdDump = R"(import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True, on_demand=False)
sheets = []
for sheet in book.sheets():
    cells = []
    for row in range(sheet.nrows):
        for col in range(sheet.ncols):
            cell = sheet.cell(row, col)
            if cell.ctype == xlrd.XL_CELL_TEXT:
                cells.append([row, col, "text", cell.value])
            elif cell.ctype == xlrd.XL_CELL_NUMBER:
                cells.append([row, col, "number", cell.value])
    sheets.append({"name": sheet.name, "cells": cells, "merged": [list(m) for m in sheet.merged_cells]})
json.dump(sheets, sys.stdout, ensure_ascii=False)
)";

// python3-xlrd's reading of a workbook: per sheet its name, its cells as
// [row, col, type, value] (type: "text" or "number") and its merged areas
// as [firstRow, lastRow + 1, firstCol, lastCol + 1]. error is set when xlrd
// is missing or rejects the file.
struct XlrdReading {
    std::string error;
    QJsonArray sheets;
};

// The system's Python, where Debian's python3-xlrd lives (a Python of the
// user's own earlier on PATH would not see it).
inline QString systemPython()
{
    return QFileInfo::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3")
                                                 : QStandardPaths::findExecutable("python3");
}

inline bool xlrdMissing()
{
    QProcess process;
    process.start(systemPython(), {"-c", "import xlrd"});
    return !process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0;
}

inline XlrdReading readWithXlrd(const QString& file)
{
    XlrdReading reading;
    const QString python = systemPython();
    if (python.isEmpty()) {
        reading.error = "python3 is not installed";
        return reading;
    }
    QProcess process;
    process.start(python, {"-c", kXlrdDump, file});
    if (!process.waitForFinished(600000)) {
        reading.error = "xlrd did not finish";
        return reading;
    }
    const QByteArray out = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        reading.error = "exit " + std::to_string(process.exitCode()) + ": " + process.readAllStandardError().toStdString();
        return reading;
    }
    reading.sheets = QJsonDocument::fromJson(out).array();
    return reading;
}

// The workbook model of pages first to last (1-based; -1 for the last) of
// storage as analysis gives it, into analysis's workbook. A run keeps of
// each written sheet only its title, so tests compare a run's file with the
// model of a second filter that analyses the same pages outside any run.
inline void analysePages(TRLXLSFilter& analysis, const std::shared_ptr<TRLGraphicStorage>& storage, int first = 1,
                         int last = -1)
{
    analysis.Workbook().ClearSheets();
    if (last < 0 || last > storage->PageCount())
        last = storage->PageCount();
    for (int p = std::max(first, 1); p <= last; ++p)
        analysis.DrawPage(*storage->GetPage(p - 1));
}

// A private folder (also the temporary folder) and a spreadsheet writer
// without progress display, recognising numbers under the comma.
class XlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkdir("tmp"));
        previous = qgetenv("TMPDIR");
        qputenv("TMPDIR", folder.filePath("tmp").toLocal8Bit());
        InitializeTempFiles();
        filter.ShowProgress = false;
        filter.DecimalSeparator = ',';
    }
    void TearDown() override
    {
        FinalizeTempFiles();
        qputenv("TMPDIR", previous);
    }

    QString path(const QString& name) const { return folder.filePath(name); }
    QStringList tempFiles() const { return QDir(folder.filePath("tmp")).entryList(QDir::Files | QDir::Hidden); }

    // Writes pages first to last of storage to name and reads the file back.
    std::string write(const std::shared_ptr<TRLGraphicStorage>& storage, int first = 1, int last = -1,
                      const QString& name = "out.xls")
    {
        filter.FileName = path(name);
        filter.ProcessPages(storage, first, last, false);
        return readFile(path(name));
    }

    // The workbook stream of pages, taken from the written file.
    std::string streamOf(const std::vector<std::shared_ptr<TRLGraphicSurface>>& pages)
    {
        const CompoundReading reading = readCompound(write(storageOf(pages)));
        EXPECT_EQ(reading.problem, "");
        return reading.stream;
    }

    QTemporaryDir folder;
    QByteArray previous;
    TRLXLSFilter filter{"XLSFilter"};
};

} // namespace relata::testing
