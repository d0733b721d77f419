#pragma once
// Shared pieces of the PDF writer tests: pages and storages to write, a run of
// the writer into a private folder, a reader that checks the structure of a
// written file (every cross-reference entry points at its object, every
// stream's length object holds the stream's length) and hands out objects and
// content lines, and the external checkers qpdf and pdftotext.

#include "filters/FilterProgress.h"
#include "tests/filters/CancelOnFirstStep.h"
#include "filters/pdf/PDFFilter.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "core/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace relata::testing {

// 9:07:05 on 3 February 2026, local time.
inline QDateTime fixedMoment()
{
    return QDateTime(QDate(2026, 2, 3), QTime(9, 7, 5));
}

inline std::shared_ptr<TRLGraphicSurface> newPage(int width = 794, int height = 1123)
{
    auto page = std::make_shared<TRLGraphicSurface>();
    page->SetWidth(width);
    page->SetHeight(height);
    return page;
}

// An A4 portrait storage (794 x 1123 page pixels) holding pages.
inline std::shared_ptr<TRLGraphicStorage> storageOf(const std::vector<std::shared_ptr<TRLGraphicSurface>>& pages)
{
    auto storage = TRLGraphicStorage::Create();
    storage->SetPaperWidth(210);
    storage->SetPaperHeight(297);
    for (const auto& page : pages)
        storage->Add(page);
    return storage;
}

inline void setFont(TRLGraphicSurface& page, const std::string& name, int size, std::uint8_t style = 0,
                    Color color = clBlack)
{
    CanvasFont font;
    font.name = name;
    font.style = style;
    font.color = color;
    font.setSize(size);
    page.SetFont(font);
}

inline std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start)); // a line without its CR LF shows in the comparison
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

inline std::string readFile(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// Reads back a file the writer made, checking its structure on the way.
// problem() names the first fault found, or is empty.
class PdfInspector {
public:
    explicit PdfInspector(std::string bytes) : bytes_(std::move(bytes)) { parse(); }

    const std::string& problem() const { return problem_; }
    int objectCount() const { return static_cast<int>(offsets_.size()); }
    const std::string& bytes() const { return bytes_; }

    // From "n 0 obj" to the end of its "endobj" line.
    std::string object(int number) const
    {
        const std::int64_t start = offsets_.at(static_cast<std::size_t>(number) - 1);
        const std::size_t end = bytes_.find("endobj\r\n", static_cast<std::size_t>(start));
        return bytes_.substr(static_cast<std::size_t>(start), end + 8 - static_cast<std::size_t>(start));
    }
    std::vector<std::string> objectLines(int number) const { return splitLines(object(number)); }

    // The data of a stream object, between the "stream" and "endstream" lines;
    // binary data (compressed, or a font program) without the line end that
    // keeps "endstream" on a line of its own.
    std::string stream(int number) const
    {
        const std::string text = object(number);
        const std::size_t start = text.find(">>\r\nstream\r\n");
        std::size_t end = text.rfind("endstream\r\n");
        if (start == std::string::npos || end == std::string::npos || end < start + 12)
            return {};
        const bool binary = text.find("\r\n/Filter /FlateDecode\r\n") < start || text.find("\r\n/Length1 ") < start;
        if (binary && end >= start + 14)
            end -= 2;
        return text.substr(start + 12, end - start - 12);
    }

    // Object numbers of the pages, from the page tree's kids.
    std::vector<int> pages() const { return references(lineStarting(3, "/Kids [ ")); }
    // The content lines of page index (from 0).
    std::vector<std::string> contentLines(int index) const
    {
        const int page = pages().at(static_cast<std::size_t>(index));
        return splitLines(stream(references(lineStarting(page, "/Contents ")).at(0)));
    }
    // The line of object number that begins with prefix, or empty.
    std::string lineStarting(int number, const std::string& prefix) const
    {
        for (const std::string& line : objectLines(number)) {
            if (line.rfind(prefix, 0) == 0)
                return line;
        }
        return {};
    }
    // Every "n 0 R" in text, in order.
    static std::vector<int> references(const std::string& text)
    {
        std::vector<int> numbers;
        static const std::regex pattern(R"((\d+) 0 R)");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
            numbers.push_back(std::stoi((*it)[1]));
        return numbers;
    }

private:
    void fail(const std::string& why)
    {
        if (problem_.empty())
            problem_ = why;
    }

    void parse()
    {
        if (bytes_.rfind("%PDF-1.2\r\n", 0) != 0)
            return fail("no %PDF-1.2 header line");
        const std::string tail = "\r\n%%EOF\r\n";
        if (bytes_.size() < tail.size() || bytes_.compare(bytes_.size() - tail.size(), tail.size(), tail) != 0)
            return fail("the file does not end with %%EOF and CR LF");
        const std::size_t startxref = bytes_.rfind("startxref\r\n");
        if (startxref == std::string::npos)
            return fail("no startxref");
        const std::int64_t xref = std::stoll(bytes_.substr(startxref + 11));
        if (bytes_.compare(static_cast<std::size_t>(xref), 6, "xref\r\n") != 0)
            return fail("startxref does not point at the table");
        std::size_t at = static_cast<std::size_t>(xref) + 6;
        int size = 0;
        if (std::sscanf(bytes_.c_str() + at, "0 %d\r\n", &size) != 1 || size < 1)
            return fail("no table size");
        at = bytes_.find("\r\n", at) + 2;
        if (bytes_.compare(at, 20, "0000000000 65535 f\r\n") != 0)
            return fail("no free entry 0");
        at += 20;
        static const std::regex entry(R"(\d{10} 00000 n\r\n)");
        for (int number = 1; number < size; ++number, at += 20) {
            const std::string line = bytes_.substr(at, 20);
            if (!std::regex_match(line, entry))
                return fail("table entry " + std::to_string(number) + " is not 20 bytes of the form: " + line);
            offsets_.push_back(std::stoll(line.substr(0, 10)));
        }
        const std::string trailer = "trailer\r\n<<\r\n/Size " + std::to_string(size)
            + "\r\n/Root 2 0 R\r\n/Info 1 0 R\r\n>>\r\nstartxref\r\n" + std::to_string(xref) + "\r\n%%EOF\r\n";
        if (bytes_.compare(at, std::string::npos, trailer) != 0)
            return fail("the trailer is not as expected: " + bytes_.substr(at));
        for (int number = 1; number < size; ++number) {
            const std::string opening = std::to_string(number) + " 0 obj";
            if (bytes_.compare(static_cast<std::size_t>(offsets_[number - 1]), opening.size(), opening) != 0)
                return fail("entry " + std::to_string(number) + " does not point at its object");
        }
        for (int number = 1; number < size; ++number) {
            const std::string text = object(number);
            if (text.find("\r\nstream\r\n") == std::string::npos)
                continue;
            const std::vector<int> length = references(lineStarting(number, "/Length "));
            if (length.size() != 1)
                return fail("stream " + std::to_string(number) + " has no length reference");
            const std::vector<std::string> value = objectLines(length[0]);
            if (value.size() != 3 || value[0] != std::to_string(length[0]) + " 0 obj" || value[2] != "endobj")
                return fail("length object " + std::to_string(length[0]) + " is not a plain value object");
            if (value[1] != std::to_string(stream(number).size()))
                return fail("stream " + std::to_string(number) + " holds " + std::to_string(stream(number).size())
                            + " bytes, its length object says " + value[1]);
        }
    }

    std::string bytes_;
    std::vector<std::int64_t> offsets_;
    std::string problem_;
};

struct ToolRun {
    bool found = false;
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs an installed program; found is false when it is not installed.
inline ToolRun runTool(const QString& program, const QStringList& arguments)
{
    ToolRun run;
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return run;
    run.found = true;
    QProcess process;
    process.start(path, arguments);
    if (!process.waitForFinished(120000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

// A private folder (also the temporary folder for page caches) and a PDF
// writer with a fixed clock and no progress display.
class PdfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        previous = qgetenv("TMPDIR");
        qputenv("TMPDIR", folder.path().toLocal8Bit());
        InitializeTempFiles();
        filter.ShowProgress = false;
        filter.Clock = fixedMoment;
    }
    void TearDown() override
    {
        FinalizeTempFiles();
        qputenv("TMPDIR", previous);
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    // Writes pages first to last of storage to name and reads the file back.
    std::string write(const std::shared_ptr<TRLGraphicStorage>& storage, int first = 1, int last = -1,
                      const QString& name = "out.pdf")
    {
        filter.FileName = path(name);
        filter.ProcessPages(storage, first, last, false);
        return readFile(path(name));
    }

    // The content lines of the only page of a document made of page.
    std::vector<std::string> contentOf(const std::shared_ptr<TRLGraphicSurface>& page)
    {
        const PdfInspector pdf(write(storageOf({page})));
        EXPECT_EQ(pdf.problem(), "");
        return pdf.problem().empty() ? pdf.contentLines(0) : std::vector<std::string>{};
    }

    QTemporaryDir folder;
    QByteArray previous;
    TRLPDFFilter filter;
};

} // namespace relata::testing
