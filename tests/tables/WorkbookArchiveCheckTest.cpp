// The finished workbook's zip read back before it takes its name: a whole
// one passes, and each way a temporary folder that filled up (or a damaged
// file) can spoil it is named. The damaged zips are made from a whole one by
// Python's zipfile, a zip writer apart from libxlsxwriter's.

#include "tables/ProductWorkbook.h"
#include "tables/WorkbookArchiveCheck.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace relata {
namespace {

class RowsOf : public ProductRowSource {
public:
    explicit RowsOf(int count) : count_(count) {}
    bool next(ProductRow& row) override
    {
        if (next_ == count_)
            return false;
        ++next_;
        row = {"Grupo", QString::number(next_), QStringLiteral("Produto %1").arg(next_), "", "UN", "", next_ * 1.5};
        return true;
    }

private:
    int count_;
    int next_ = 0;
};

// Rewrites the zip at in into out: damage is Python run with zin and zout
// open, after which what is left of zin is copied as it is.
bool rewriteZip(const QString& in, const QString& out, const char* damage)
{
    const QString script = QStringLiteral(
        "import sys, zipfile\n"
        "zin = zipfile.ZipFile(sys.argv[1]); zout = zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED)\n"
        "done = set()\n"
        "def part(name): return zin.read(name)\n"
        "def put(name, data): zout.writestr(name, data); done.add(name)\n"
        "%1\n"
        "for info in zin.infolist():\n"
        "    if info.filename not in done: zout.writestr(info.filename, zin.read(info.filename))\n"
        "zout.close()\n").arg(QString::fromUtf8(damage));
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {"-c", script, in, out});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "python could not rewrite the zip: " << python.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

std::string problemOf(const QString& zip, const std::vector<long long>& rows)
{
    QFile file(zip);
    if (!file.open(QIODevice::ReadOnly))
        return "cannot open " + zip.toStdString();
    return WorkbookArchiveCheck(file).problem(rows);
}

QByteArray bytesOf(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TEST(WorkbookArchiveCheck, AWholeWorkbookPassesAndEachDamageIsNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString whole = dir.filePath("whole.xlsx");
    {
        QFile out(whole);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        RowsOf rows(500);
        ProductTableHeading heading;
        heading.tableName = QStringLiteral("Tabela");
        ProductWorkbook().write(rows, heading, out, whole);
    }
    const std::vector<long long> rows = {501}; // the header and 500 products
    EXPECT_EQ(problemOf(whole, rows), "");

    struct Case {
        const char* name;
        const char* damage; // Python, or empty for bytes cut off the file's end
        std::vector<long long> rows;
        std::string problem;
    };
    const char* sheet = "xl/worksheets/sheet1.xml";
    const Case cases[] = {
        {"rows lost in the middle, the end written again", // 99, a piece of row 100, 300 to 501
         "d = part('xl/worksheets/sheet1.xml'); a = d.index(b'<row r=\"100\"'); b = d.index(b'<row r=\"300\"')\n"
         "put('xl/worksheets/sheet1.xml', d[:a + 40] + d[b:])",
         rows, std::string(sheet) + " holds 302 of 501 rows"},
        {"the sheet cut in a row", "d = part('xl/worksheets/sheet1.xml'); put('xl/worksheets/sheet1.xml', d[:len(d) // 2])",
         rows, std::string(sheet) + " stops before its end"},
        {"a small part cut", "d = part('xl/styles.xml'); put('xl/styles.xml', d[:len(d) - 7])", rows,
         "xl/styles.xml stops before its end"},
        {"the sheet left out", "done.add('xl/worksheets/sheet1.xml')", rows, "the zip lacks " + std::string(sheet)},
        {"a sheet more than was written", "pass", {}, "the zip holds " + std::string(sheet) + ", a sheet that was never written"},
        {"the zip cut before its directory", "", rows, "the zip has no end record"},
        {"a part that is one empty element", "put('docProps/empty.xml', b'<?xml version=\"1.0\"?>\\n<Empty a=\"1\"/>\\n')",
         rows, ""},
        {"a part cut after its first empty element", "put('docProps/cut.xml', b'<?xml version=\"1.0\"?>\\n<Cut><a/>')",
         rows, "docProps/cut.xml stops before its end"},
    };
    for (const Case& c : cases) {
        const QString damaged = dir.filePath("damaged.xlsx");
        if (*c.damage) {
            if (!rewriteZip(whole, damaged, c.damage))
                continue;
        } else {
            const QByteArray bytes = bytesOf(whole);
            ASSERT_TRUE(writeBytes(damaged, bytes.left(bytes.size() * 3 / 4)));
        }
        EXPECT_EQ(problemOf(damaged, c.rows), c.problem) << c.name;
    }

    // A byte of packed data changed: the part no longer is what the directory says.
    QByteArray bytes = bytesOf(whole);
    const qsizetype at = bytes.indexOf(sheet) + 200;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    const QString flipped = dir.filePath("flipped.xlsx");
    ASSERT_TRUE(writeBytes(flipped, bytes));
    EXPECT_NE(problemOf(flipped, rows), "");
}

} // namespace
} // namespace relata
