// The program names the price list after the shop's company where its pages
// do not show: the print queue lists its jobs, and the mail's subject reads,
// "Lista de Preços - COMPANY"; without a company record, "Lista de Preços".

#include "app/DemoShop.h"
#include "app/MainForm.h"
#include "windows/SendPath.h"
#include "filters/print/PrintJobTitle.h"
#include "pagemodel/LibraryInit.h"
#include "core/Cp1252.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace relata {
namespace {

TEST(PriceListTitleTest, PrintJobsAndTheMailAreNamedAfterTheListAndTheCompany)
{
    struct Case {
        const char* what;
        bool emptyParameters;
        const char* title;
    };
    const Case cases[] = {
        {"a shop with its company", false, "Lista de Preços - Mercearia São José Ltda."},
        {"no company record", true, "Lista de Preços"},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray previous = qgetenv("RELATA_ALIASES");
    qputenv("RELATA_ALIASES", folder.filePath("aliases.ini").toLocal8Bit());
    for (const Case& c : cases) {
        DemoShopOptions options;
        options.emptyParameters = c.emptyParameters;
        DemoShop(options).write(folder.filePath("loja.db"), DemoShopFormat::Sqlite, true);
        QFile aliases(folder.filePath("aliases.ini"));
        ASSERT_TRUE(aliases.open(QIODevice::WriteOnly));
        aliases.write("[LOJASYS]\ndriver=sqlite\ndatabase=" + folder.filePath("loja.db").toUtf8() + "\n");
        aliases.close();
        SetPrintJobTitle({});
        LibraryScope library;
        TForm1 form;
        EXPECT_EQ(fromCp1252(PrintJobTitle(nullptr)), QString::fromUtf8(c.title)) << c.what << ": the print job";
        EXPECT_EQ(SendSubject(), QString::fromUtf8(c.title)) << c.what << ": the mail's subject";
    }
    SetPrintJobTitle({});
    SetSendCompany({});
    if (previous.isNull())
        qunsetenv("RELATA_ALIASES");
    else
        qputenv("RELATA_ALIASES", previous);
}

} // namespace
} // namespace relata
