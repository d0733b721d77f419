// The program hands the save dialog its product tables: made, the main window
// offers the workbook and the phone page, and they read the list's query again from its first row, also
// after the report has read it to the end.

#include "app/DemoShop.h"
#include "app/MainForm.h"
#include "windows/ProductTableOutput.h"
#include "pagemodel/LibraryInit.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace relata {
namespace {

TEST(MainFormProductTablesTest, BothTablesAreOfferedAndHoldEveryProductAfterTheListWasRead)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    DemoShop().write(folder.filePath("loja.db"), DemoShopFormat::Sqlite, true);
    {
        QFile aliases(folder.filePath("aliases.ini"));
        ASSERT_TRUE(aliases.open(QIODevice::WriteOnly));
        aliases.write("[LOJASYS]\ndriver=sqlite\ndatabase=" + folder.filePath("loja.db").toUtf8() + "\n");
    }
    const QByteArray previous = qgetenv("RELATA_ALIASES");
    qputenv("RELATA_ALIASES", folder.filePath("aliases.ini").toLocal8Bit());
    {
        LibraryScope library;
        TForm1 form;
        Query& products = form.Data().QryConsulta();
        int count = 0;
        for (products.first(); !products.eof(); products.next())
            ++count; // as the report reads it

        const auto& outputs = ProductTableOutputs();
        const auto phone = std::find_if(outputs.begin(), outputs.end(),
                                        [](const ProductTableOutput& output) { return !output.claimsExtensions; });
        ASSERT_NE(phone, outputs.end()) << "the phone page is offered";
        EXPECT_EQ(phone->extensions, (QStringList{".html", ".htm"}));
        const QString file = folder.filePath("celular.html");
        phone->prepare().write(file, {});
        QFile page(file);
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        EXPECT_EQ(page.readAll().count("<tr><td>"), count);

        const auto workbook = std::find_if(outputs.begin(), outputs.end(),
                                           [](const ProductTableOutput& output) { return output.claimsExtensions; });
        ASSERT_NE(workbook, outputs.end()) << "the workbook is offered";
        EXPECT_EQ(workbook->extensions, QStringList{".xlsx"});
        workbook->prepare().write(folder.filePath("tabela.xlsx"), {});
        QFile sheet(folder.filePath("tabela.xlsx"));
        ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
        EXPECT_TRUE(sheet.read(2) == "PK") << "a zip package, as .xlsx files are";
    }
    EXPECT_TRUE(ProductTableOutputs().empty()) << "nothing is offered once the window is gone";
    if (previous.isNull())
        qunsetenv("RELATA_ALIASES");
    else
        qputenv("RELATA_ALIASES", previous);
}

} // namespace
} // namespace relata
