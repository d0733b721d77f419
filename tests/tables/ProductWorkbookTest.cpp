/*
 * Writes product tables as workbooks, reads them back as JSON and compares values, types, formats,
 * sheet names, filters and widths with what went in. Tests that look at cells go through
 * writeAndRead, which feeds a vector to the writer, closes the file and only then gives its path
 * to the reader; cell picks one entry out of the result. Row 0 of a sheet is its header, so the
 * first product is at row 1, and the price is column 6. The failure tests write to a QBuffer
 * instead, and expect a failing source or a closed device to end the run with an exception.
 */
#include "tables/ProductWorkbook.h"

#include "core/Exception.h"

#include "tests/support/WorkbookReadBack.h"
#include "tests/support/SampleProductHeading.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <vector>

namespace relata {
namespace {

using testing::readWorkbookBack;

// Rows held in the test; one can fail part-way, as a database read can.
class RowsInMemory : public ProductRowSource {
public:
    // failAt is the index of the row whose reading throws. The default of -1 matches no index, so
    // such a source runs to its end.
    explicit RowsInMemory(std::vector<ProductRow> rows, int failAt = -1) : rows_(std::move(rows)), failAt_(failAt) {}
    bool next(ProductRow& row) override
    {
        // Tested before the end of the rows, so an index equal to their number fails where the
        // source would otherwise finish. With failAt 2, rows 0 and 1 are delivered and the third
        // call throws.
        if (static_cast<int>(next_) == failAt_)
            throw std::runtime_error("QryConsulta: reading the next row failed: disk I/O error.");
        if (next_ >= rows_.size())
            return false;
        row = rows_[next_++];
        return true;
    }
    long long rowCount() const override { return static_cast<long long>(rows_.size()); }

private:
    std::vector<ProductRow> rows_;
    std::size_t next_ = 0;
    int failAt_;
};

ProductTableHeading heading()
{
    return testing::SampleProductHeading();
}

// Rows chosen for what a spreadsheet tends to change: codes with leading zeros, texts made only of
// digits, markup, letters outside Latin, a missing price and a negative one. The expected column
// widths in the first test come from the longest of these texts, so a change here may need new
// widths there.
std::vector<ProductRow> sampleRows()
{
    return {
        {"", "0001", "Sem grupo", "", "UN", "", 0.5},
        {"Bebidas", "0007", "Чай ☕ 漢字 <b>&amp;</b>", "07891234567890", "ШТ", "00012", 1234567.891},
        {"Bebidas", "0008", "Sem preço", "0", "UN", "R-1", std::nullopt},
        {"Bebidas", "000", "Negativo", "", "KG", "0", -12.25},
    };
}

// Writes the rows to path and returns the workbook as read back. The summary is handed out only
// when the caller passes a pointer for it.
QJsonObject writeAndRead(const QString& path, const std::vector<ProductRow>& rows, ProductWorkbook::Options options = ProductWorkbook::Options(),
                         ProductWorkbook::Summary* summary = nullptr)
{
    RowsInMemory source(rows);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    const ProductWorkbook::Summary written = ProductWorkbook(options).write(source, heading(), file, path);
    // QFile holds bytes in a buffer and the reader opens the path on its own, so without this
    // close it could find an incomplete workbook.
    file.close();
    if (summary)
        *summary = written;
    return readWorkbookBack(path);
}

// Row and column count from 0, header included. A position outside the sheet gives an empty
// object, whose "v" is undefined and not null, so a missing cell does not pass for an empty one in
// the isNull checks.
QJsonObject cell(const QJsonObject& sheet, int row, int column)
{
    return sheet.value("rows").toArray().at(row).toArray().at(column).toObject();
}

TEST(ProductWorkbook, CellsReadBackWithTheirTypesFormatsAndTheTablesLayout)
{
    QTemporaryDir dir;
    ProductWorkbook::Options options;
    // A fixed moment in UTC, so that the creation time read back can be compared as text on a
    // machine in any time zone.
    options.created = QDateTime(QDate(2026, 3, 9), QTime(14, 30, 5), Qt::UTC);
    ProductWorkbook::Summary summary;
    const QJsonObject book = writeAndRead(dir.filePath("produtos.xlsx"), sampleRows(), options, &summary);
    EXPECT_EQ(summary.rows, 4);
    EXPECT_EQ(summary.sheets, 1);

    EXPECT_EQ(book["title"].toString(), QStringLiteral("Lista de Preços"));
    EXPECT_EQ(book["company"].toString(), QStringLiteral("Mercearia São José Ltda."));
    EXPECT_EQ(book["created"].toString(), QStringLiteral("2026-03-09T14:30:05"));
    const QJsonArray sheets = book["sheets"].toArray();
    ASSERT_EQ(sheets.size(), 1);
    const QJsonObject sheet = sheets[0].toObject();
    EXPECT_EQ(sheet["name"].toString(), QStringLiteral("Tabela de produtos"));
    EXPECT_EQ(sheet["freeze"].toString(), QStringLiteral("A2"));
    // Seven columns, and the header with four products makes five rows. The filter must end at the
    // last product.
    EXPECT_EQ(sheet["filter"].toString(), QStringLiteral("A1:G5"));
    ASSERT_EQ(sheet["rows"].toArray().size(), 5);

    const QStringList header = {"Grupo", "Codigo", "Descrição", "Cód. Barras", "Unid.", "Referência", "Preço Venda"};
    for (int column = 0; column < 7; ++column) {
        const QJsonObject c = cell(sheet, 0, column);
        EXPECT_EQ(c["v"].toString(), header[column]);
        EXPECT_TRUE(c["b"].toBool()) << "header column " << column << " is bold";
    }
    // every text stays text, leading zeros and all; the price is a number in #,##0.00
    const std::vector<ProductRow> rows = sampleRows();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const ProductRow& row = rows[static_cast<std::size_t>(r)];
        const QString texts[] = {row.group, row.code, row.description, row.barcode, row.unit, row.reference};
        for (int column = 0; column < 6; ++column) {
            const QJsonObject c = cell(sheet, r + 1, column);
            // An empty text must leave the cell without a value, which reads back as null, and not
            // store a string of length zero.
            if (texts[column].isEmpty()) {
                EXPECT_TRUE(c["v"].isNull()) << "row " << r << " column " << column;
            } else {
                EXPECT_EQ(c["t"].toString(), QStringLiteral("s")) << "row " << r << " column " << column;
                EXPECT_EQ(c["v"].toString(), texts[column]) << "row " << r << " column " << column;
            }
            EXPECT_FALSE(c["b"].toBool());
        }
        const QJsonObject price = cell(sheet, r + 1, 6);
        if (row.price) {
            EXPECT_EQ(price["t"].toString(), QStringLiteral("n")) << "row " << r;
            // The cell keeps the whole number: 1234567.891 comes back with its third decimal,
            // although the format checked below shows only two.
            EXPECT_DOUBLE_EQ(price["v"].toDouble(), *row.price) << "row " << r;
            EXPECT_EQ(price["f"].toString(), QStringLiteral("#,##0.00"));
        } else {
            EXPECT_TRUE(price["v"].isNull()) << "a missing price leaves the cell empty";
        }
    }
    // widths fit the longest text and a margin (the file stores them with the
    // spreadsheet's own padding, under a character)
    const QJsonObject widths = sheet["widths"].toObject();
    // The margin is two characters: 7 + 2 = 9 here, 14 + 2 = 16 for the bar code, 5 + 2 = 7 for
    // the unit. The price column is measured by its formatted text, so 12 + 2 = 14, separators
    // included. The tolerance of 1 takes up the padding.
    EXPECT_NEAR(widths["A"].toDouble(), 9, 1);  // "Bebidas" (7), beyond the heading "Grupo"
    EXPECT_NEAR(widths["D"].toDouble(), 16, 1); // 14 digits of bar code
    EXPECT_NEAR(widths["G"].toDouble(), 14, 1); // "1,234,567.89" (12), beyond "Preço Venda"
    EXPECT_NEAR(widths["E"].toDouble(), 7, 1);  // the heading "Unid." (5), beyond "UN"
}

TEST(ProductWorkbook, RowsBeyondASheetGoOnToTheNextUnderTheSameHeader)
{
    QTemporaryDir dir;
    std::vector<ProductRow> rows;
    for (int i = 1; i <= 7; ++i)
        rows.push_back({"G", QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), "P", "", "UN", "", double(i)});
    ProductWorkbook::Options options;
    // Seven products at three a sheet give sheets of 3, 3 and 1, hence the filters ending at rows
    // 4, 4 and 2.
    options.sheetRows = 4; // the header and three products
    ProductWorkbook::Summary summary;
    const QJsonObject book = writeAndRead(dir.filePath("p.xlsx"), rows, options, &summary);
    EXPECT_EQ(summary.rows, 7);
    EXPECT_EQ(summary.sheets, 3);
    const QJsonArray sheets = book["sheets"].toArray();
    ASSERT_EQ(sheets.size(), 3);
    const char* names[] = {"Tabela de produtos", "Tabela de produtos (2)", "Tabela de produtos (3)"};
    const char* filters[] = {"A1:G4", "A1:G4", "A1:G2"};
    // Runs on across the sheets and is not reset, so a product lost or repeated where one sheet
    // passes to the next shifts the codes after it.
    int product = 1;
    for (int s = 0; s < 3; ++s) {
        const QJsonObject sheet = sheets[s].toObject();
        EXPECT_EQ(sheet["name"].toString(), QString::fromUtf8(names[s]));
        EXPECT_EQ(sheet["filter"].toString(), QString::fromLatin1(filters[s])) << names[s];
        EXPECT_EQ(sheet["freeze"].toString(), QStringLiteral("A2")) << names[s];
        EXPECT_EQ(cell(sheet, 0, 1)["v"].toString(), QStringLiteral("Codigo")) << names[s];
        EXPECT_TRUE(cell(sheet, 0, 1)["b"].toBool()) << names[s];
        const QJsonArray sheetRows = sheet["rows"].toArray();
        // Starts at 1 to pass over the header that each sheet repeats.
        for (int r = 1; r < sheetRows.size(); ++r, ++product)
            EXPECT_EQ(cell(sheet, r, 1)["v"].toString(), QStringLiteral("%1").arg(product, 3, 10, QLatin1Char('0')));
    }
    // One past the seventh product. The loop checks only the rows it finds, so this is what proves
    // that none is missing at the end.
    EXPECT_EQ(product, 8);
}

TEST(ProductWorkbook, AnEmptyTableIsItsHeader)
{
    QTemporaryDir dir;
    ProductWorkbook::Summary summary;
    const QJsonObject book = writeAndRead(dir.filePath("p.xlsx"), {}, ProductWorkbook::Options(), &summary);
    EXPECT_EQ(summary.rows, 0);
    const QJsonObject sheet = book.value("sheets").toArray().at(0).toObject();
    EXPECT_EQ(sheet["rows"].toArray().size(), 1);
    // With no products the filter covers the header row alone.
    EXPECT_EQ(sheet["filter"].toString(), QStringLiteral("A1:G1"));
}

// A long description does not make its column wider than a screen.
TEST(ProductWorkbook, ColumnsStopAtTheirWidestBound)
{
    QTemporaryDir dir;
    // 200 characters are far more than the column may show, so the width must stop at the bound
    // while the cell keeps the whole text.
    const QJsonObject book = writeAndRead(dir.filePath("p.xlsx"), {{"G", "1", QString(200, u'x'), "", "", "", 1.0}});
    const QJsonObject sheet = book.value("sheets").toArray().at(0).toObject();
    EXPECT_NEAR(sheet["widths"].toObject()["C"].toDouble(), ProductWorkbook::kMaxColumnWidth, 1);
    EXPECT_EQ(cell(sheet, 1, 2)["v"].toString(), QString(200, u'x')) << "the text itself is whole";
}

TEST(ProductWorkbook, SheetNamesHoldOnlyWhatASheetNameMay)
{
    struct Case {
        QString table;
        int number;
        QString expected;
    };
    // Forbidden characters become underscores, quotes at the ends are dropped and an empty name
    // becomes Sheet. The number is added only from the second sheet on, and the name is cut to
    // make room for it: " (2)" takes 4 of the 31 characters, the 27 left end in a space, which is
    // dropped, and the result has 30.
    const Case cases[] = {
        {"Tabela de produtos", 1, "Tabela de produtos"},
        {"Tabela de produtos", 12, "Tabela de produtos (12)"},
        {"a/b\\c[d]e:f*g?h", 1, "a_b_c_d_e_f_g_h"},
        {"'citado'", 1, "citado"},
        {"", 1, "Sheet"},
        {"Uma tabela de produtos com nome longo demais", 1, "Uma tabela de produtos com nome"},
        {"Uma tabela de produtos com nome longo demais", 2, "Uma tabela de produtos com (2)"},
    };
    for (const Case& c : cases) {
        const QString name = ProductWorkbook::sheetName(c.table, c.number);
        EXPECT_EQ(name, c.expected) << c.table.toStdString() << " " << c.number;
        EXPECT_LE(name.size(), 31);
    }
}

// A read that fails or an output that refuses bytes ends the run with the
// reason; the caller drops what was written.
TEST(ProductWorkbook, FailuresNameTheirCause)
{
    {
        // Two rows are delivered before the third read throws, so the writer is already at work
        // when the error passes through it.
        RowsInMemory source(sampleRows(), 2);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        EXPECT_THROW(ProductWorkbook().write(source, heading(), out, "p.xlsx"), std::runtime_error);
    }
    {
        RowsInMemory source(sampleRows());
        QBuffer out; // not open: every write fails
        try {
            ProductWorkbook().write(source, heading(), out, "p.xlsx");
            ADD_FAILURE() << "a device that takes no bytes must fail the run";
        } catch (const FileError& error) {
            // The text must hold the name given as the last argument of write, since the device
            // itself has no file name. Only this part is searched for, which leaves the wording
            // around it free.
            EXPECT_NE(std::string(error.what()).find("p.xlsx: cannot be written"), std::string::npos) << error.what();
        }
    }
}

// Each sheet's rows wait in an unnamed temporary file until the workbook is
// packed; a run that stops before then (a read error, a cancel) closes them,
// or their room on the disk stays taken until the program ends.
TEST(ProductWorkbook, ARunStoppedPartWayLeavesNoFileOpenInTheTemporaryFolder)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QByteArray previous = qgetenv("TMPDIR");
    // Set before the writer runs, so that its temporary files land in a folder no one else uses
    // and can be told apart from other open files.
    qputenv("TMPDIR", temporary.path().toLocal8Bit());
    const auto openThere = [&temporary] {
        QStringList open;
        // Each entry here is a link to what a descriptor has open. An unnamed file has no entry in
        // its own folder, so its link points to nothing, and QDir lists such broken links only
        // with the System filter.
        for (const QString& descriptor : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System)) {
            const QString target = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + descriptor);
            // The closing slash keeps out a neighbouring folder whose name merely begins with this
            // one's.
            if (target.startsWith(temporary.path() + QLatin1Char('/')))
                open << target;
        }
        return open;
    };
    ProductWorkbook::Options options;
    // The header and two products fit on a sheet. The source gives three rows before it throws:
    // two on the first sheet and one on the second, so the run stops with more than one sheet
    // begun.
    options.sheetRows = 3; // the rows before the failure fill two sheets
    RowsInMemory source(sampleRows(), 3);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_THROW(ProductWorkbook(options).write(source, heading(), out, "p.xlsx"), std::runtime_error);
    // Compared as joined text, so a failure prints the paths still open. The writer is a
    // temporary, already destroyed by this point.
    EXPECT_EQ(openThere().join(' ').toStdString(), "");
    // A null value means the variable was not set, which differs from set but empty. Without this
    // step later tests in the process would be sent to a folder that is deleted when this test
    // ends.
    if (previous.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", previous);
}

} // namespace
} // namespace relata

namespace relata {
namespace {

// Every price a reader gets is the database's, a finite number: the largest
// doubles, which libxlsxwriter's 16 digits round up beyond every double (read
// as infinite by LibreOffice), and anything from 10^15 on, where a
// spreadsheet's 15 digits lose the cents, leave the cell empty as NaN does.
TEST(ProductWorkbook, PricesBeyondAnyShopsLeaveTheCellEmpty)
{
    struct Case {
        const char* name;
        double price;
        bool written;
    };
    const double largest = std::numeric_limits<double>::max();
    // The bound is on the size of the number, so the negative extreme is left out too, and 10^15
    // itself is already beyond it. There is no lower bound: even the smallest double is written as
    // a number.
    const Case cases[] = {
        {"the largest double", largest, false},
        {"minus the largest double", -largest, false},
        {"10^15", 1e15, false},
        {"1e300", 1e300, false},
        {"just below 10^15", 999'999'999'999'999.0, true},
        {"a real price", 1234.56, true},
        {"the smallest double", std::numeric_limits<double>::denorm_min(), true},
    };
    std::vector<ProductRow> rows;
    for (const Case& c : cases)
        rows.push_back({"G", "1", QString::fromUtf8(c.name), "", "UN", "", c.price});
    QTemporaryDir dir;
    const QString path = dir.filePath("precos.xlsx");
    const QJsonObject sheet = writeAndRead(path, rows).value("sheets").toArray().at(0).toObject();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Rows were added in the order of the cases, so case i is at row i + 1, below the header.
        const QJsonObject price = cell(sheet, static_cast<int>(i) + 1, 6);
        if (!c.written) {
            EXPECT_TRUE(price["v"].isNull()) << c.name << ": " << price["v"].toVariant().toString().toStdString();
            // An empty cell has no type or value to compare, so the number checks below are only
            // for prices that must be written.
            continue;
        }
        EXPECT_EQ(price["t"].toString(), QStringLiteral("n")) << c.name;
        EXPECT_DOUBLE_EQ(price["v"].toDouble(), c.price) << c.name;
    }
}

} // namespace
} // namespace relata
