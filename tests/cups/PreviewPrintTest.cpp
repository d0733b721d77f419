// The preview's print and printer settings buttons on the private CUPS
// server, driven as a user would with Qt Test.

#include "tests/cups/CupsTestSupport.h"
#include "tests/support/DialogTestSupport.h"

#include "app/PriceListExport.h"
#include "windows/MessageBoxes.h"
#include "windows/PreviewForm.h"
#include "windows/PrintDialog.h"
#include "windows/PrintParams.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/LibraryInit.h"
#include "pagemodel/LocaleTexts.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QToolButton>

namespace relata::testing {
namespace {

class PreviewPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_CUPS_SERVER();
        ASSERT_TRUE(folder.isValid());
        QProcess shop;
        shop.start(QStringLiteral(LISTAPRECOS_DEMOSHOP), {folder.filePath(QStringLiteral("loja.db"))});
        ASSERT_TRUE(shop.waitForFinished(60000) && shop.exitCode() == 0);
        QFile aliases(folder.filePath(QStringLiteral("aliases.ini")));
        ASSERT_TRUE(aliases.open(QIODevice::WriteOnly));
        aliases.write("[LOJASYS]\ndriver=sqlite\ndatabase=loja.db\n");
        aliases.close();
        qputenv("RELATA_ALIASES", aliases.fileName().toLocal8Bit());
        InitializeLibrary();
        ChooseLocaleTexts(22);
        QString log;
        QTextStream out(&log);
        pages = BuildPriceListPages(out, out, true);
        ASSERT_TRUE(pages) << log.toStdString();
        SetMessageInterceptor([this](const QString&, const QString& text, MessageKind) { messages << text; });
        SharedPrintParams() = TRLPrintParams{};
        form = std::make_unique<TRLPreviewForm>();
        form->SetStorage(pages);
        form->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        form.reset();
        SetMessageInterceptor({});
        qunsetenv("RELATA_ALIASES");
    }

    void press(const char* button) { form->findChild<QToolButton*>(QString::fromLatin1(button))->click(); }

    QTemporaryDir folder;
    std::shared_ptr<TRLGraphicStorage> pages;
    std::unique_ptr<TRLPreviewForm> form;
    QStringList messages;
};

// Chooses the test queue and pages from to in the print dialog, then "Ok".
void printPages(TRLPrintDialog& dialog, int from, int to)
{
    auto* printers = child<QComboBox>(dialog, "ComboBoxPrinterNames");
    for (int i = 0; i < printers->count(); ++i) {
        if (printers->itemText(i) == cupsPrinter() || printers->itemText(i).startsWith(cupsPrinter() + ' '))
            printers->setCurrentIndex(i);
    }
    auto* fromBox = child<QLineEdit>(dialog, "EditFromPage");
    fromBox->clear();
    QTest::keyClicks(fromBox, QString::number(from));
    child<QLineEdit>(dialog, "EditToPage")->setText(QString::number(to));
    child<QPushButton>(dialog, "ButtonOk")->click();
}

TEST_F(PreviewPrintTest, ThePrintButtonPrintsTheChosenPagesOnTheChosenPrinter)
{
    const CupsOutput output;
    QString shownPrinter;
    whenShown<TRLPrintDialog>([&shownPrinter](TRLPrintDialog& dialog) {
        shownPrinter = child<QComboBox>(dialog, "ComboBoxPrinterNames")->currentText();
        printPages(dialog, 2, 3);
    });
    press("SpeedButtonPrint");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(shownPrinter.contains(QStringLiteral(" em "))) << "a printer with its place: " << shownPrinter.toStdString();

    const std::vector<QString> files = output.waitForFiles(1);
    ASSERT_EQ(files.size(), 1u);
    const std::vector<PdfPage> printed = readPdfPages(files[0]);
    ASSERT_EQ(printed.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(isA4(printed[i]) && !isLandscape(printed[i]));
        EXPECT_TRUE(printed[i].text.contains(QStringLiteral("Pagina: %1").arg(i + 2))) << printed[i].text.toStdString();
    }
    EXPECT_TRUE(form->isVisible());
}

TEST_F(PreviewPrintTest, CopiesChosenInThePrinterSettingsApplyToTheNextPrint)
{
    whenShown<QPrintDialog>([](QPrintDialog& dialog) {
        auto* copies = dialog.findChild<QSpinBox*>(QStringLiteral("copies"));
        ASSERT_NE(copies, nullptr);
        copies->setValue(3);
        dialog.accept();
    });
    press("SpeedButtonSetup");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    const CupsOutput output;
    int copiesShown = 0;
    whenShown<TRLPrintDialog>([&copiesShown](TRLPrintDialog& dialog) {
        copiesShown = child<QSpinBox>(dialog, "EditCopies")->value();
        printPages(dialog, 1, 1);
    });
    press("SpeedButtonPrint");
    EXPECT_EQ(copiesShown, 3);
    const std::vector<QString> files = output.waitForFiles(1);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(readPdfPages(files[0]).size(), 3u) << "three copies of one page";
}

// The settings dialog only chooses settings: it confirms with "Ok", not with
// "Imprimir", and confirming sends nothing to the printer.
TEST_F(PreviewPrintTest, ThePrinterSettingsDialogConfirmsWithOkAndPrintsNothing)
{
    selectTestPrinter();
    const int jobsBefore = lastJobNumber();
    QString title, ok;
    whenShown<QPrintDialog>([&](QPrintDialog& dialog) {
        title = dialog.windowTitle();
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        ok = buttons->button(QDialogButtonBox::Ok)->text();
        buttons->button(QDialogButtonBox::Ok)->click();
    });
    press("SpeedButtonSetup");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(title, QStringLiteral("Configurar impressora"));
    EXPECT_EQ(ok, QStringLiteral("Ok"));
    EXPECT_EQ(lastJobNumber(), jobsBefore) << "nothing was printed"; // a job is numbered when it is sent
}

} // namespace
} // namespace relata::testing
