// The preview's print and printer settings buttons on the private CUPS
// server, driven as a user would with Qt Test.

#include "tests/support/ProgressWindowTestSupport.h"
#include "tests/cups/CupsTestSupport.h"
#include "tests/support/DialogTestSupport.h"
#include "tests/support/PreviewTestSupport.h"

#include "app/PriceListExport.h"
#include "windows/MessageBoxes.h"
#include "windows/PreviewForm.h"
#include "windows/PrintDialog.h"
#include "windows/PrintParams.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/LibraryInit.h"
#include "core/LocaleTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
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

// Builds the price list's pages within the test process and shows a preview over them, so each
// test can press its buttons directly. Message texts are gathered in messages, where an empty list
// stands for a print without complaints.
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
        // Closed by hand, unlike a file left to its scope, because the list is built from this
        // shop further down in the same function.
        aliases.close();
        // The pages are built in this process, so its own environment has to name the aliases;
        // TearDown takes the variable away again.
        qputenv("RELATA_ALIASES", aliases.fileName().toLocal8Bit());
        InitializeLibrary();
        ChooseLocaleTexts(22);
        QString log;
        QTextStream out(&log);
        pages = BuildPriceListPages(out, out, true);
        ASSERT_TRUE(pages) << log.toStdString();
        SetMessageInterceptor([this](const QString&, const QString& text, MessageKind) { messages << text; });
        // These parameters are shared across the process. Without the reset, the three copies
        // chosen in one test would carry over into the next.
        SharedPrintParams() = TRLPrintParams{};
        form = std::make_unique<TRLPreviewForm>();
        form->SetStorage(pages);
        form->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The form goes first, while the interceptor is still in place. The interceptor captures
        // this fixture and must be removed before the fixture itself is gone.
        form.reset();
        SetMessageInterceptor({});
        qunsetenv("RELATA_ALIASES");
    }

    // Takes the button's object name, which must exist in the form. click runs the button's action
    // before it returns, so a handler for the dialog it opens has to be registered beforehand.
    void press(const char* button) { form->findChild<QToolButton*>(QString::fromLatin1(button))->click(); }

    QTemporaryDir folder;
    std::shared_ptr<TRLGraphicStorage> pages;
    std::unique_ptr<TRLPreviewForm> form;
    QStringList messages;
};

// Chooses the test queue (or another) and pages from to in the print dialog, then "Ok".
void printPages(TRLPrintDialog& dialog, int from, int to, const QString& printer = cupsPrinter())
{
    auto* printers = child<QComboBox>(dialog, "ComboBoxPrinterNames");
    for (int i = 0; i < printers->count(); ++i) {
        // An entry may be the bare name or the name followed by a space and more text. Requiring
        // the space keeps "relata" from also choosing "relata-closed". If nothing matches, the
        // current choice stays.
        if (printers->itemText(i) == printer || printers->itemText(i).startsWith(printer + ' '))
            printers->setCurrentIndex(i);
    }
    auto* fromBox = child<QLineEdit>(dialog, "EditFromPage");
    // Cleared first, as typed digits are added to what is there: 2 typed after a 1 would make 12.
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
        // Read before printPages changes the selection, so this is the printer that the dialog
        // offered by itself.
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
        // For i = 0 the page must say 2, for i = 1 it must say 3: the chosen range, with the
        // list's own numbers.
        EXPECT_TRUE(printed[i].text.contains(QStringLiteral("Pagina: %1").arg(i + 2))) << printed[i].text.toStdString();
    }
    EXPECT_TRUE(form->isVisible());
}

TEST_F(PreviewPrintTest, CopiesChosenInThePrinterSettingsApplyToTheNextPrint)
{
    whenShown<QPrintDialog>([](QPrintDialog& dialog) {
        // Looks up the copies box of Qt's own dialog by its object name.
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
        // Read before the dialog is confirmed: the value comes from the settings made above, as
        // printPages does not touch the copies.
        copiesShown = child<QSpinBox>(dialog, "EditCopies")->value();
        printPages(dialog, 1, 1);
    });
    press("SpeedButtonPrint");
    EXPECT_EQ(copiesShown, 3);
    const std::vector<QString> files = output.waitForFiles(1);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(readPdfPages(files[0]).size(), 3u) << "three copies of one page";
}

// Cancelar in the progress window, pressed with the mouse while the modal
// preview is open, stops the print: the pages done make the job.
TEST_F(PreviewPrintTest, CancelarInTheProgressWindowStopsAPrintWhereverItRuns)
{
    form.reset(); // the preview opens modally here, as the program shows it
    // Two hundred A4 pages, so that the press lands while the run goes on.
    const std::shared_ptr<TRLGraphicStorage> many = TRLGraphicStorage::Create();
    // The pages and the storage get the same orientation and paper size.
    for (int i = 0; i < 200; ++i) {
        const std::shared_ptr<TRLGraphicSurface> page = madeUpPage(i);
        page->SetOrientation(1);
        page->SetPaperWidth(210);
        page->SetPaperHeight(297);
        many->Add(page);
    }
    many->SetOrientation(1);
    many->SetPaperWidth(210);
    many->SetPaperHeight(297);
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "background" : "foreground");
        const CupsOutput output;
        int presses = 0;
        // OpenPreviewWindow returns only after the preview is closed, so the steps of the test run
        // in this hook, from inside the open window.
        SetPreviewShownHook([&](TRLPreviewForm& preview) {
            whenShown<TRLPrintDialog>([background](TRLPrintDialog& dialog) {
                child<QCheckBox>(dialog, "CheckBoxPrintInBackground")->setChecked(background);
                printPages(dialog, 1, 200);
            });
            // Has to exist before the click, because a foreground print runs within the click and
            // must be cancelled there.
            CancelPresser presser;
            preview.findChild<QToolButton*>(QStringLiteral("SpeedButtonPrint"))->click();
            QElapsedTimer waited;
            waited.start();
            // A background print goes on after the click has returned; qWait keeps events running
            // so that its progress window can appear and be pressed. For a foreground print the
            // press has usually been counted by now.
            while (presser.presses == 0 && waited.elapsed() < 60000)
                QTest::qWait(5);
            // Copied out because presser ends with the hook, while the count is checked after the
            // window has closed.
            presses = presser.presses;
            preview.close(); // waits for a background run
        });
        OpenPreviewWindow(many, PreviewSettings{});
        // The hook refers to local variables of this round and is removed before they go.
        SetPreviewShownHook({});
        EXPECT_EQ(presses, 1);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        const std::vector<QString> files = output.waitForFiles(1);
        ASSERT_EQ(files.size(), 1u);
        const auto printed = readPdfPages(files[0]).size();
        // Together the bounds allow 1 to 199 pages: something was printed, but not the whole run.
        EXPECT_GE(printed, 1u) << "the pages done are printed";
        EXPECT_LT(printed, 200u) << "the print stopped";
    }
}

// A queue that refuses the job: the background print tells it when it ends,
// in the user's language, with the server's words quoted.
TEST_F(PreviewPrintTest, ARefusedBackgroundPrintIsToldInTheUsersLanguage)
{
    whenShown<TRLPrintDialog>([](TRLPrintDialog& dialog) {
        child<QCheckBox>(dialog, "CheckBoxPrintInBackground")->setChecked(true);
        printPages(dialog, 1, 1, QStringLiteral("relata-closed"));
    });
    press("SpeedButtonPrint");
    QElapsedTimer waited;
    waited.start();
    // The refusal arrives after the press has returned, through the event loop that qWait runs.
    while (messages.isEmpty() && waited.elapsed() < 60000)
        QTest::qWait(5);
    // Exactly one message: the refusal is not told twice, and messages[0] exists for the checks
    // below.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8("A impressora relata-closed não aceitou o trabalho de "
                                                         "impressão. O servidor de impressão respondeu: \"")))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("not accepting jobs"))) << "the server's own words";
}

// The settings dialog only chooses settings: it confirms with "Ok", not with
// "Imprimir", and confirming sends nothing to the printer.
TEST_F(PreviewPrintTest, ThePrinterSettingsDialogConfirmsWithOkAndPrintsNothing)
{
    selectTestPrinter();
    // Taken before the dialog opens, to be compared with the number after it.
    const int jobsBefore = lastJobNumber();
    QString title, ok;
    whenShown<QPrintDialog>([&](QPrintDialog& dialog) {
        title = dialog.windowTitle();
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        // Both texts are read before the click, which closes the dialog.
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
