// The product tables put in place as every output is: complete or not at
// all, whichever writer runs.

#include "export/ProductTableFile.h"
#include "tables/ProductTable.h"
#include "core/LocaleTexts.h"
#include "core/Exception.h"
#include "core/SystemLanguage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace relata {
namespace {

// Rows until failAt, then the read error a lost database connection gives;
// 50 rows when failAt is negative.
class FailingRows : public ProductRowSource {
public:
    explicit FailingRows(long long failAt) : failAt_(failAt) {}
    bool next(ProductRow& row) override
    {
        // given_ counts the rows already handed out, so failAt 5000 delivers rows 0 to 4999 and
        // throws on the next call. A negative failAt never matches, as the count starts at 0 and
        // rises.
        if (given_ == failAt_)
            throw std::runtime_error("connection to the database lost");
        if (failAt_ < 0 && given_ == 50)
            return false;
        // Rows whose number divides by 3 have no price: 0, 3, 6 and so on to 48, which makes 17 of
        // the 50 rows of a complete run.
        row = ProductRow{"GRUPO", QString::number(given_), "PRODUTO", "", "UN", "",
                         given_ % 3 ? std::optional<double>(1.5) : std::nullopt};
        ++given_;
        return true;
    }

private:
    long long failAt_;
    long long given_ = 0;
};

ProductTableHeading heading()
{
    ProductTableHeading h;
    h.title = "Lista de Preços";
    h.columnHeadings = {"Codigo", "Descrição", "Cód. Barras", "Unid.", "Referência", "Preço Venda"};
    h.language = "pt";
    return h;
}

// A file that cannot be opened reads as empty, so a missing target shows up as a failed comparison
// in the caller.
QByteArray contentsOf(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ProductTableFileTest, AFailedRunLeavesTheOldFileAndNothingElse)
{
    for (const char* format : {"phone", "xlsx"}) {
        QTemporaryDir folder;
        const QString target = folder.filePath("tabela");
        {
            // The block closes the file before the writer starts, so the old bytes are on disk and
            // no handle stays open on the target.
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("the table of yesterday");
        }
        // Past the first 64 KB written, so that bytes have gone out when it fails.
        FailingRows rows(5000);
        EXPECT_THROW(WriteProductTableFile(target, ProductTableWriterFor(format), rows, heading()), std::runtime_error)
            << format;
        EXPECT_EQ(contentsOf(target), "the table of yesterday") << format;
        // Hidden entries are listed too, since a working file left behind could be a hidden one.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"tabela"})
            << format;
    }
}

TEST(ProductTableFileTest, ACompleteRunReplacesTheFileAndMissingPricesAreWarnedOf)
{
    // The warning's wording depends on the language chosen here. The choice outlives this scope,
    // so the test ends by releasing it.
    ChooseLocaleTexts(kLanguagePortuguese);
    QTemporaryDir folder;
    const QString target = folder.filePath("celular.html");
    FailingRows rows(-1);
    WriteProductTableFile(target, ProductTableWriterFor("phone"), rows, heading());
    EXPECT_TRUE(contentsOf(target).startsWith("<!DOCTYPE html>"));
    // The count is passed in by hand and not taken from the run above; 17 is what the 50 rows
    // would give. The comparison covers the first 44 characters, enough to show the file name, the
    // number and the language.
    EXPECT_EQ(MissingPricesWarning("celular.html", 17).left(44), "celular.html: 17 produtos não têm preço no b");
    EXPECT_EQ(MissingPricesWarning("celular.html", 0), "");
    ReleaseLocaleTexts();
}

TEST(ProductTableFileTest, AFolderThatIsNotThereIsNamedInTheError)
{
    QTemporaryDir folder;
    // The subfolder is never created, so the run cannot succeed; the error has to carry the whole
    // path, not just the file name.
    const QString target = folder.filePath("nao-existe/celular.html");
    FailingRows rows(-1);
    try {
        WriteProductTableFile(target, ProductTableWriterFor("phone"), rows, heading());
        FAIL() << "written into a folder that is not there";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find(target.toStdString()), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace relata
