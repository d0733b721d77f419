// Both product tables written where the users are: the C library's locale set
// process-wide to the user's (as the application object does) changes no byte
// a reader sees. The workbook read back by openpyxl holds every price to the
// cent whatever the decimal comma of LC_NUMERIC; the phone page shows prices
// in the QLocale it is given, never in the C library's.

#include "tables/ProductPhonePage.h"
#include "tables/ProductWorkbook.h"

#include "tests/support/InstalledLocale.h"
#include "tests/support/WorkbookReadBack.h"
#include "tests/support/SampleProductHeading.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace relata {
namespace {

using testing::readWorkbookBack;

class RowsInMemory : public ProductRowSource {
public:
    explicit RowsInMemory(const std::vector<ProductRow>& rows) : rows_(rows) {}
    bool next(ProductRow& row) override
    {
        if (at_ >= rows_.size())
            return false;
        row = rows_[at_++];
        return true;
    }

private:
    const std::vector<ProductRow>& rows_;
    std::size_t at_ = 0;
};

ProductTableHeading heading()
{
    return testing::SampleProductHeading();
}

// Prices with cents that a comma turns into something else: 16,61 read as 16,
// 0,62 refused, and every cent from 0.01 to 0.99 once.
std::vector<ProductRow> rowsWithCents()
{
    std::vector<ProductRow> rows = {
        {"Mercearia", "0001", "Arroz", "", "KG", "", 16.61},
        {"Mercearia", "0002", "Sal", "", "KG", "", 0.62},
        {"Mercearia", "0003", "Geladeira", "", "UN", "", 1234567.89},
        {"Mercearia", "0004", "Desconto", "", "UN", "", -12.25},
    };
    for (int cents = 1; cents < 100; ++cents)
        rows.push_back({"Centavos", QStringLiteral("%1").arg(cents, 4, 10, QLatin1Char('0')), "Bala", "", "UN", "",
                        (cents * 101) / 100.0});
    return rows;
}

struct Written {
    QJsonObject workbook;
    QByteArray phonePage;
};

Written writeBothTables(const QString& folder, const std::vector<ProductRow>& rows)
{
    Written written;
    ProductWorkbook::Options options;
    options.created = QDateTime(QDate(2026, 3, 9), QTime(14, 30, 5), Qt::UTC);
    const QString path = folder + QStringLiteral("/produtos.xlsx");
    {
        RowsInMemory source(rows);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        ProductWorkbook(options).write(source, heading(), file, path);
    }
    written.workbook = readWorkbookBack(path);
    RowsInMemory source(rows);
    QBuffer page(&written.phonePage);
    page.open(QIODevice::WriteOnly);
    ProductPhonePage(heading(), QLocale(QLocale::Portuguese, QLocale::Brazil)).write(source, page);
    return written;
}

TEST(ProductTablesInLocales, PricesAreExactToTheCentAndNoByteFollowsTheCLibrarysLocale)
{
    QTemporaryDir folder;
    const std::vector<ProductRow> rows = rowsWithCents();
    Written inC;
    {
        const test::InstalledLocale c("C");
        ASSERT_TRUE(c.installed());
        inC = writeBothTables(folder.path(), rows);
    }
    struct Case {
        const char* locale;
        bool inBackground; // as the save dialog's "em segundo plano" writes them
    };
    const Case cases[] = {
        {"pt_BR.UTF-8", false},
        {"pt_BR.UTF-8", true},
        {"fr_FR.UTF-8", false},
        {"es_ES.UTF-8", true},
    };
    for (const Case& c : cases) {
        const std::string locale = std::string(c.locale) + (c.inBackground ? " in the background" : "");
        const test::InstalledLocale user(c.locale);
        ASSERT_TRUE(user.installed());
        Written written;
        if (c.inBackground)
            std::thread([&] { written = writeBothTables(folder.path(), rows); }).join();
        else
            written = writeBothTables(folder.path(), rows);

        const QJsonArray sheets = written.workbook.value("sheets").toArray();
        ASSERT_EQ(sheets.size(), 1) << locale << ": openpyxl could not read the workbook";
        const QJsonArray cells = sheets.at(0).toObject().value("rows").toArray();
        ASSERT_EQ(cells.size(), static_cast<qsizetype>(rows.size() + 1)) << locale;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const QJsonObject price = cells.at(static_cast<qsizetype>(r) + 1).toArray().at(6).toObject();
            EXPECT_EQ(price.value("t").toString(), QStringLiteral("n")) << locale << ", row " << r + 2;
            EXPECT_EQ(std::llround(price.value("v").toDouble() * 100), std::llround(*rows[r].price * 100))
                << locale << ", row " << r + 2 << ": " << price.value("v").toDouble() << " for " << *rows[r].price;
        }
        // widths and all: what openpyxl reads is what it reads of the file written in C
        EXPECT_EQ(QJsonDocument(written.workbook).toJson(), QJsonDocument(inC.workbook).toJson()) << locale;
        EXPECT_EQ(written.phonePage, inC.phonePage) << locale;
        EXPECT_TRUE(written.phonePage.contains("16,61")) << locale << ": the page shows the QLocale's prices";
    }
}

} // namespace
} // namespace relata
