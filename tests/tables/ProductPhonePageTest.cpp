// The phone page read back as a browser would: html5lib in its strict mode
// must find no parse error, and what it sees in the cells must be exactly the
// products' texts, whatever characters they hold. Writing is checked for
// streaming (bounded writes, begun long before the last row) and for stopping
// at an output that refuses bytes.

#include "tables/ProductPhonePage.h"
#include "core/Exception.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace relata {
namespace {

// Hands out the rows of a vector in order and states their number beforehand. GeneratedRows does
// not override rowCount, so the two sources also exercise the page with and without a stated
// count.
class RowsInMemory : public ProductRowSource {
public:
    explicit RowsInMemory(std::vector<ProductRow> rows) : rows_(std::move(rows)) {}
    bool next(ProductRow& row) override
    {
        // The end is tested before the index is used, so an empty vector answers false at the
        // first call, and a call past the end leaves row as it was.
        if (at_ >= rows_.size())
            return false;
        row = rows_[at_++];
        return true;
    }
    long long rowCount() const override { return static_cast<long long>(rows_.size()); }

private:
    std::vector<ProductRow> rows_;
    std::size_t at_ = 0;
};

// As many rows as asked, made up as they are read (no memory of their own),
// in groups of 1,000, each row counted as it is handed out.
class GeneratedRows : public ProductRowSource {
public:
    explicit GeneratedRows(long long count) : count_(count) {}
    bool next(ProductRow& row) override
    {
        // The count given at construction is the only bound, so a million rows cost no more memory
        // than one.
        if (given_ >= count_)
            return false;
        // Whole division makes the groups: rows 0 to 999 are GRUPO 0 and row 1000 opens GRUPO 1.
        // Rows of one group come together, as the page expects to read them.
        row.group = QStringLiteral("GRUPO %1").arg(given_ / 1000);
        // Padded with zeros to six digits, so row 42 has the code 000042. The bar code below is
        // padded the same way to 789 and ten digits, which keeps row sizes nearly even for the
        // bytes-per-product check.
        row.code = QStringLiteral("%1").arg(given_, 6, 10, QLatin1Char('0'));
        row.description = QStringLiteral("PARAFUSO SEXTAVADO ZINCADO %1 MM").arg(given_ % 97);
        row.barcode = QStringLiteral("789%1").arg(given_, 10, 10, QLatin1Char('0'));
        row.unit = QStringLiteral("UN");
        row.reference = QStringLiteral("REF-%1").arg(given_ % 5000);
        // Prices run from 0.35 to 11,699.18 (9,999 * 1.17 + 0.35) and then start again, so their
        // printed length varies.
        row.price = 0.35 + (given_ % 10000) * 1.17;
        ++given_;
        return true;
    }
    long long given() const { return given_; }

private:
    long long count_;
    long long given_ = 0;
};

// Records each write: its size and how many rows the source had given by then.
class WatchedOutput : public QIODevice {
public:
    // Keeps a reference to the source, which must outlive this device and be the very one the page
    // reads, or the recorded row counts mean nothing. A negative refuseAfter means that no write
    // is refused.
    explicit WatchedOutput(const GeneratedRows& rows, qint64 refuseAfter = -1) : rows_(rows), refuseAfter_(refuseAfter)
    {
        // QIODevice turns down writes on a device that is not open, before writeData is reached,
        // so the constructor opens it.
        open(QIODevice::WriteOnly);
    }
    qint64 total = 0;
    qint64 largestWrite = 0;
    long long rowsAtFirstWrite = -1;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override
    {
        // The limit is compared with what was taken before this write, so the write that crosses
        // it is still accepted whole. With a limit of 204,800 and writes of 150,000 bytes, the
        // second brings the total to 300,000 and the third is refused.
        if (refuseAfter_ >= 0 && total >= refuseAfter_) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        // -1 marks that nothing has been written yet. Only the first accepted write replaces it,
        // with the number of rows the source had handed out by then.
        if (rowsAtFirstWrite < 0)
            rowsAtFirstWrite = rows_.given();
        total += length;
        largestWrite = std::max(largestWrite, length);
        return length;
    }

private:
    const GeneratedRows& rows_;
    qint64 refuseAfter_;
};

// The heading the tests share. Its six column headings stand in the order of the cells the page
// writes: code, description, bar code, unit, reference, price. The group has no column here,
// because it becomes the heading above its rows.
ProductTableHeading heading(const QString& language = QStringLiteral("pt"))
{
    ProductTableHeading h;
    h.title = QStringLiteral("Lista de Preços");
    h.company = QStringLiteral("Ferragens Boa Vista Ltda");
    h.dateText = QStringLiteral("15/12/2026");
    h.groupHeading = QStringLiteral("Grupo");
    h.columnHeadings = {QStringLiteral("Codigo"),     QStringLiteral("Descrição"),  QStringLiteral("Cód. Barras"),
                        QStringLiteral("Unid."),      QStringLiteral("Referência"), QStringLiteral("Preço Venda")};
    h.tableName = QStringLiteral("Produtos");
    h.language = language;
    return h;
}

ProductRow product(const QString& group, const QString& code, const QString& description,
                   std::optional<double> price, const QString& barcode = {}, const QString& unit = QStringLiteral("UN"),
                   const QString& reference = {})
{
    // The braces fill ProductRow by position, and there the price comes last. This function takes
    // it fourth so that a test can leave out the bar code, unit and reference.
    return ProductRow{group, code, description, barcode, unit, reference, price};
}

QString systemPython()
{
    // The system's interpreter goes before the one on PATH, which may be another Python without
    // the html5lib module. If neither exists the path is empty, the process does not start, and
    // read reports it.
    return QFileInfo::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3")
                                                 : QStandardPaths::findExecutable("python3");
}

class ProductPhonePageTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test writes into a folder
    // that could not be made.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // Writes the rows as a page and returns its path. The file name is fixed, so a second call in
    // the same test replaces the first page: read it, and look at summary, before writing again.
    // The QFile closes as the function returns, so the bytes are on disk when read starts the
    // parser.
    QString write(std::vector<ProductRow> rows, const QLocale& locale = QLocale(QLocale::Portuguese, QLocale::Brazil),
                  const ProductTableHeading& h = heading())
    {
        const QString file = folder.filePath("lista.html");
        QFile output(file);
        EXPECT_TRUE(output.open(QIODevice::WriteOnly));
        RowsInMemory source(std::move(rows));
        summary = ProductPhonePage(h, locale).write(source, output);
        return file;
    }

    // html5lib's reading of file; fails the test on a parse error.
    QJsonObject read(const QString& file)
    {
        // The script parses the page in a separate process and prints what it found as JSON. These
        // checks do not end the test: if the script fails, its output parses to an empty object
        // and the caller's comparisons fail as well, after the script's own error text has been
        // reported.
        QProcess python;
        python.start(systemPython(), {PHONE_PAGE_READ_SCRIPT, file});
        EXPECT_TRUE(python.waitForFinished(60000));
        const QByteArray err = python.readAllStandardError();
        if (err.contains("No module named 'html5lib'"))
            ADD_FAILURE() << "python3-html5lib is needed to read the page back; scripts/setup.sh installs it";
        EXPECT_EQ(python.exitCode(), 0) << err.toStdString();
        return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    }

    QTemporaryDir folder;
    // What the latest call of write returned; each call overwrites it.
    ProductTableSummary summary;
};

// A JSON null in the array becomes an empty string and a missing key an empty list, so callers
// compare lists without testing for either.
QStringList strings(const QJsonValue& array)
{
    QStringList list;
    for (const QJsonValue& value : array.toArray())
        list << value.toString();
    return list;
}

TEST_F(ProductPhonePageTest, AnHtml5ParserFindsNoErrorAndSeesTheHeadingAndTheGroupsInOrder)
{
    // One product without a group, two in one group and one in another: enough to show that a
    // group's heading is written once and that order is kept.
    const QJsonObject page = read(write({
        product({}, "0001", "SEM GRUPO", 1),
        product("FERRAMENTAS", "00123", "MARTELO UNHA 27MM", 1234.5, "7891234567895", "PC", "MT-27"),
        product("FERRAMENTAS", "00124", "CHAVE DE FENDA", 0.07),
        product("TINTAS", "00200", "TINTA ACRÍLICA 18L", 1234567.891),
    }));
    EXPECT_EQ(page["lang"].toString(), "pt");
    EXPECT_EQ(strings(page["charset"]), QStringList{"utf-8"});
    EXPECT_EQ(strings(page["viewport"]), QStringList{"width=device-width, initial-scale=1"});
    EXPECT_EQ(page["title"].toString(), "Lista de Preços – Ferragens Boa Vista Ltda");
    EXPECT_EQ(page["h1"].toString(), "Ferragens Boa Vista Ltda");
    EXPECT_EQ(page["date"].toString(), "Lista de Preços · 15/12/2026");
    EXPECT_EQ(strings(page["headings"]), heading().columnHeadings);
    // Self-contained: nothing that loads another file.
    const QStringList loading = {"img", "link", "iframe", "object", "embed", "video", "audio"};
    // The script element is not in the list, since the page carries its own search script inline.
    for (const QString& tag : strings(page["tags"]))
        EXPECT_FALSE(loading.contains(tag)) << tag.toStdString();

    const QJsonArray groups = page["groups"].toArray();
    ASSERT_EQ(groups.size(), 3);
    // isNull is true for a JSON null alone. A missing key would be undefined and fail here, so
    // this proves that the group exists and has no name.
    EXPECT_TRUE(groups[0].toObject()["name"].isNull()) << "products without a group stand first, under no heading";
    EXPECT_EQ(groups[1].toObject()["name"].toString(), "FERRAMENTAS");
    EXPECT_EQ(groups[2].toObject()["name"].toString(), "TINTAS");
    const QJsonArray tools = groups[1].toObject()["rows"].toArray();
    ASSERT_EQ(tools.size(), 2);
    EXPECT_EQ(strings(tools[0]), (QStringList{"00123", "MARTELO UNHA 27MM", "7891234567895", "PC", "MT-27", "1.234,50"}));
    EXPECT_EQ(strings(tools[1]), (QStringList{"00124", "CHAVE DE FENDA", "", "UN", "", "0,07"}));
    // 1234567.891 is rounded to two decimals and gets two thousands separators in the Brazilian
    // format.
    EXPECT_EQ(strings(groups[2].toObject()["rows"].toArray()[0]).last(), "1.234.567,89");
    EXPECT_EQ(summary.rows, 4);
    EXPECT_EQ(summary.missingPrices, 0);
}

TEST_F(ProductPhonePageTest, NoDatabaseTextBecomesMarkup)
{
    // What the database may hold, and what a reader must see in the cell.
    struct Case {
        QString stored;
        QString seen;
    };
    // Markup must come back letter for letter, including an ampersand that already looks like an
    // entity. Control characters each become one space: the bell and U+0085 at the end of the
    // sixth text give its two closing spaces. A lone surrogate becomes U+FFFD, and the
    // noncharacter U+FFFE a space.
    const std::vector<Case> cases = {
        {"<script>alert(1)</script>", "<script>alert(1)</script>"},
        {"</td></tr></tbody></table></section><h1>x", "</td></tr></tbody></table></section><h1>x"},
        {"\"><img src=x onerror=alert(1)>", "\"><img src=x onerror=alert(1)>"},
        {"A & B &amp; &lt;", "A & B &amp; &lt;"},
        {"</style></script><!-- -->", "</style></script><!-- -->"},
        {QStringLiteral("tab\there\nnul") + QChar(0) + QStringLiteral("bell") + QChar(7) + QChar(0x85),
         "tab here nul bell  "},
        {QStringLiteral("lone ") + QChar(0xD800) + QStringLiteral(" surrogate"), QStringLiteral("lone \uFFFD surrogate")},
        {QStringLiteral("non") + QChar(0xFFFE) + QStringLiteral("char"), "non char"},
        {QStringLiteral("Ωμέγα 中文 😀 € ł"), QStringLiteral("Ωμέγα 中文 😀 € ł")},
    };
    std::vector<ProductRow> rows;
    // The same text goes into the group and all five text columns, so each place where the page
    // writes a text meets each case.
    for (const Case& c : cases)
        rows.push_back(product(c.stored, c.stored, c.stored, 1, c.stored, c.stored, c.stored));
    ProductTableHeading h = heading();
    h.company = "<b>Loja</b> & \"Filhos\"";
    // Written as it stands, this heading could close the page's style element and add a script,
    // which the count of scripts below would show.
    h.columnHeadings[2] = "Cód.\"</style><script>alert(2)</script>";
    const QJsonObject page = read(write(rows, QLocale(QLocale::Portuguese, QLocale::Brazil), h));

    EXPECT_EQ(page["h1"].toString(), h.company);
    EXPECT_EQ(strings(page["scripts"]).size(), 1) << "only the page's own search script";
    const QStringList injected = {"img", "b"};
    for (const QString& tag : strings(page["tags"]))
        EXPECT_FALSE(injected.contains(tag)) << "element <" << tag.toStdString() << "> came from a text";
    const QJsonArray groups = page["groups"].toArray();
    // Each case has its own group text, so each row opens a new group and group i belongs to case
    // i.
    ASSERT_EQ(groups.size(), static_cast<int>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const QJsonObject group = groups[static_cast<int>(i)].toObject();
        EXPECT_EQ(group["name"].toString(), c.seen) << c.stored.toStdString();
        const QStringList cells = strings(group["rows"].toArray()[0]);
        EXPECT_EQ(cells, (QStringList{c.seen, c.seen, c.seen, c.seen, c.seen, "1,00"})) << c.stored.toStdString();
    }
}

TEST_F(ProductPhonePageTest, PricesFollowTheRegionalFormatAndWithoutAValueLeaveTheCellEmpty)
{
    struct Case {
        const char* name;
        QLocale locale;
        std::optional<double> price;
        QString seen;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The valid cases differ in separators, sign and rounding: 0.005 shows as 0,01 in German. The
    // limit is 10^15 itself, which is left empty, while 999,999,999,999,999 is still shown with
    // its cents.
    const std::vector<Case> cases = {
        {"pt_BR", QLocale(QLocale::Portuguese, QLocale::Brazil), 1234.5, "1.234,50"},
        {"en_US", QLocale(QLocale::English, QLocale::UnitedStates), 1234.5, "1,234.50"},
        {"de_DE", QLocale(QLocale::German, QLocale::Germany), 0.005, "0,01"},
        {"negative", QLocale(QLocale::English, QLocale::UnitedStates), -12.5, "-12.50"},
        {"NULL", QLocale(QLocale::English, QLocale::UnitedStates), std::nullopt, ""},
        {"NaN", QLocale(QLocale::English, QLocale::UnitedStates), nan, ""},
        {"infinity", QLocale(QLocale::English, QLocale::UnitedStates), inf, ""},
        {"minus infinity", QLocale(QLocale::English, QLocale::UnitedStates), -inf, ""},
        // no shop's price: a spreadsheet of the same products cannot hold it either
        {"the largest double", QLocale(QLocale::English, QLocale::UnitedStates), std::numeric_limits<double>::max(), ""},
        {"10^15", QLocale(QLocale::English, QLocale::UnitedStates), 1e15, ""},
        {"just below 10^15", QLocale(QLocale::English, QLocale::UnitedStates), 999'999'999'999'999.0,
         "999,999,999,999,999.00"},
    };
    long long missing = 0;
    for (const Case& c : cases) {
        const QJsonObject page = read(write({product("G", "1", "X", c.price)}, c.locale));
        EXPECT_EQ(strings(page["groups"].toArray()[0].toObject()["rows"].toArray()[0]).last(), c.seen) << c.name;
        // Added up inside the loop because the next write replaces summary. Six cases have no
        // price to show: NULL, NaN, both infinities, the largest double and 10^15.
        missing += summary.missingPrices;
    }
    EXPECT_EQ(missing, 6);
}

TEST_F(ProductPhonePageTest, AnEmptyListIsAPageThatSaysSo)
{
    const QString file = write({});
    const QJsonObject page = read(file);
    EXPECT_TRUE(page["groups"].toArray().isEmpty());
    QFile html(file);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    EXPECT_TRUE(html.readAll().contains("<p id=\"n\">Nenhum produto encontrado.</p>"));
}

TEST_F(ProductPhonePageTest, RowsAreWrittenAsTheyComeInBoundedPieces)
{
    constexpr long long kRows = 100000;
    GeneratedRows rows(kRows);
    WatchedOutput output(rows);
    const ProductTableSummary written = ProductPhonePage(heading(), QLocale(QLocale::Portuguese, QLocale::Brazil))
                                            .write(rows, output);
    EXPECT_EQ(written.rows, kRows);
    // Groups change every 1,000 rows, so the first bytes must leave while the source is still
    // within its first two groups.
    EXPECT_LT(output.rowsAtFirstWrite, 2000) << "the first bytes must go out before the table is read to its end";
    EXPECT_LT(output.largestWrite, 256 * 1024);
    // About 100 bytes of a typical product's own text, and little markup around it.
    EXPECT_LT(output.total, kRows * 135) << output.total << " bytes for " << kRows << " products";
    std::printf("[ phone page ] %lld products: %lld bytes (%.1f per product)\n", kRows,
                static_cast<long long>(output.total), double(output.total) / kRows);
}

TEST_F(ProductPhonePageTest, AnOutputThatRefusesBytesStopsTheRunWithItsReason)
{
    // At the 135 bytes a product allowed by the test above, the limit of 204,800 bytes is met
    // after roughly 1,500 rows. The bound of 10,000 leaves room for buffering, yet is far below
    // the million on offer.
    GeneratedRows rows(1000000);
    WatchedOutput output(rows, 200 * 1024);
    try {
        ProductPhonePage(heading(), QLocale::c()).write(rows, output);
        FAIL() << "a refused write must end the run";
    } catch (const FileError& error) {
        // The device's own error string must arrive unchanged as the exception's text, since it is
        // the reason the user can act on.
        EXPECT_STREQ(error.what(), "No space left on device");
    }
    EXPECT_LT(rows.given(), 10000) << "reading stops soon after the output refuses";
}

} // namespace
} // namespace relata
