// The print and save dialogs and the paths behind the preview's print and
// save buttons, driven as a user would with Qt Test.

#include "windows/MessageBoxes.h"
#include "windows/Preview.h"
#include "windows/PreviewForm.h"
#include "windows/PrintDialog.h"
#include "windows/SaveDialog.h"
#include "windows/SavePath.h"
#include "filters/CustomSaveFilter.h"
#include "filters/html/HTMLFilter.h"
#include "filters/pdf/PDFFilter.h"
#include "filters/xls/XLSFilter.h"
#include "filters/print/SpoolFilter.h"
#include "pagemodel/GraphicStorage.h"
#include "core/Exception.h"
#include "tests/support/DialogTestSupport.h"
#include "tests/support/LineWriter.h"
#include "tests/support/PreviewTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace relata {
namespace {

using testing::child;
using testing::LineWriter;
using testing::whenShown;

// Reads the entries in list order, so comparing the result with a QStringList checks order and
// number as well as the texts. An empty box gives an empty list.
QStringList itemsOf(const QComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

// Collects the texts of labels, then buttons of every kind (push, radio, check, tool), then group
// box titles, at any depth and hidden ones included. The order is that of the three searches, not
// of the screen, so callers ask only whether a text is contained.
QStringList textsOf(const QWidget& parent)
{
    QStringList texts;
    for (const QLabel* label : parent.findChildren<QLabel*>())
        texts << label->text();
    for (const QAbstractButton* button : parent.findChildren<QAbstractButton*>())
        texts << button->text();
    for (const QGroupBox* box : parent.findChildren<QGroupBox*>())
        texts << box->title();
    return texts;
}

// Fills the save dialog and presses "Salvar".
void saveAs(QWidget& dialog, const QString& fileName, const QString& format, int fromPage = 0, int toPage = 0)
{
    // The format is chosen before the name is set, so the name given here stands whatever choosing
    // a format does to the box. A caption that is not listed makes findText return -1, which
    // leaves the box with no choice.
    auto* formats = child<QComboBox>(dialog, "ComboBoxFilters");
    formats->setCurrentIndex(formats->findText(format));
    child<QLineEdit>(dialog, "EditFileName")->setText(fileName);
    // A fromPage of 0 leaves the range as the dialog proposed it, and toPage is then ignored.
    if (fromPage > 0) {
        auto* from = child<QLineEdit>(dialog, "EditFromPage");
        // Typed keys go in at the cursor, so a number already in the box would mix with the new
        // one if it were not cleared first.
        from->clear();
        QTest::keyClicks(from, QString::number(fromPage)); // typing chooses "Páginas"
        child<QLineEdit>(dialog, "EditToPage")->setText(QString::number(toPage));
    }
    child<QPushButton>(dialog, "ButtonSave")->click();
}

// Asks the pdfinfo tool, so the count comes from a reader independent of the writer under test.
// The line "Pages:   2" is cut at the colon, trimmed and read as 2. Without such a line, as when
// the tool cannot be started, the result is -1, which no expected count matches.
int pdfPageCount(const QString& fileName)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {fileName});
    info.waitForFinished(30000);
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.section(QLatin1Char(':'), 1).trimmed().toInt();
    }
    return -1;
}

// Message boxes are caught in messages instead of waiting for a user, so a test can check both
// what was said and that nothing was. The shared parameters outlive a preview, so they are set
// back on both sides of each test.
class OutputDialogsTest : public testing::PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        // The interceptor holds this, so TearDown must take it out before the fixture is
        // destroyed. Title and kind are dropped; only the text is kept.
        SetMessageInterceptor([this](const QString&, const QString& text, MessageKind) { messages << text; });
        SharedSaveParams() = TRLSaveParams{};
        SharedPrintParams() = TRLPrintParams{};
    }
    void TearDown() override
    {
        SetMessageInterceptor({});
        // By now the test's own filters are destroyed, and the shared parameters may still point
        // to one as the format kept; a fresh value drops that pointer.
        SharedSaveParams() = TRLSaveParams{};
        SharedPrintParams() = TRLPrintParams{};
        PreviewTest::TearDown();
    }

    // A preview window on pages pages, on the screen.
    std::unique_ptr<TRLPreviewForm> preview(int pages)
    {
        // The fixture keeps a reference of its own, so the pages last longer than the form, which
        // is a local of the test.
        storage = testing::madeUpStorage(pages);
        return testing::shownPreview(storage);
    }
    static void press(TRLPreviewForm& form, const char* button) { testing::pressButton(form, button); }
    QString path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    std::shared_ptr<TRLGraphicStorage> storage;
    QStringList messages;
};

TEST_F(OutputDialogsTest, TheSaveDialogOffersThePageFileAndEverySaveFilterInRegistryOrder)
{
    // The filters are never handed to the dialog: constructing them is enough to list them, and
    // they are expected in the order they are declared here, after the "Padrão" entry.
    LineWriter lines;
    TRLPDFFilter pdf;
    TRLSpoolFilter printer; // a print filter, not listed
    TRLSaveParams params;
    // The 3 given here is the last page the dialog proposes in the to box, checked below.
    params.Reset(3);
    params.Filter = &pdf;
    TRLSaveDialog dialog(params);

    EXPECT_EQ(dialog.windowTitle(), "Salvar");
    EXPECT_EQ(itemsOf(*child<QComboBox>(dialog, "ComboBoxFilters")),
              (QStringList{QStringLiteral("Padrão"), "Linhas", "Documento PDF"}));
    EXPECT_EQ(child<QComboBox>(dialog, "ComboBoxFilters")->currentText(), "Documento PDF") << "the format kept";
    const QStringList texts = textsOf(dialog);
    for (const char* text : {"Nome do arquivo:", "...", "Usar Filtro:", "Intervalo de páginas", "Tudo", "Seleção",
                             "Páginas", "de:", "até", "Salvar em segundo plano", "Salvar", "Cancelar"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(child<QRadioButton>(dialog, "RadioButtonPagesSelect")->isEnabled());
    EXPECT_TRUE(child<QRadioButton>(dialog, "RadioButtonPagesAll")->isChecked());
    EXPECT_EQ(child<QLineEdit>(dialog, "EditToPage")->text(), "3");
    EXPECT_TRUE(child<QCheckBox>(dialog, "CheckBoxSaveInBackground")->isEnabled());
    EXPECT_EQ(TRLSaveDialog::FileTypeFilter(&pdf), "Documento PDF (*.pdf)");
    EXPECT_EQ(TRLSaveDialog::FileTypeFilter(nullptr), "Relata (*.rpf)");

    // Typing into the from box chooses "Páginas".
    QTest::keyClicks(child<QLineEdit>(dialog, "EditFromPage"), "2");
    EXPECT_TRUE(child<QRadioButton>(dialog, "RadioButtonPagesInterval")->isChecked());
}

TEST_F(OutputDialogsTest, ThePrintDialogsFilterListHoldsOnlyTheDefaultAndIsDisabled)
{
    // The filter exists but adds no entry, so "Padrão" stands alone and the list has nothing to
    // choose from.
    TRLSpoolFilter printer; // the default print filter has no caption
    TRLPrintParams params;
    params.Reset(5, 2, 1);
    TRLPrintDialog dialog(params);

    EXPECT_EQ(dialog.windowTitle(), "Imprimir");
    auto* filters = child<QComboBox>(dialog, "ComboBoxFilters");
    EXPECT_EQ(itemsOf(*filters), QStringList{QStringLiteral("Padrão")});
    EXPECT_FALSE(filters->isEnabled());
    EXPECT_TRUE(child<QComboBox>(dialog, "ComboBoxOptions")->isHidden());
    EXPECT_FALSE(child<QCheckBox>(dialog, "CheckBoxPrintToFile")->isHidden());
    EXPECT_FALSE(child<QCheckBox>(dialog, "CheckBoxPrintToFile")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(dialog, "CheckBoxPrintInBackground")->isEnabled());
    EXPECT_TRUE(child<QRadioButton>(dialog, "RadioButtonPagesSelect")->isEnabled());
    EXPECT_EQ(child<QSpinBox>(dialog, "EditCopies")->value(), 2);
    const QStringList texts = textsOf(dialog);
    for (const char* text : {"Impressora", "Nome:", "Usar Filtro:", "Imprimir em arquivo", "Imprimir em segundo plano",
                             "Intervalo de páginas", "Tudo", "Seleção", "Páginas", "de:", "até:", "Cópias",
                             "Número de cópias:", "Ok", "Cancelar"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;

    // "Seleção" prints the one page in the from box.
    child<QRadioButton>(dialog, "RadioButtonPagesSelect")->setChecked(true);
    child<QLineEdit>(dialog, "EditFromPage")->setText("4");
    // Pressing Ok writes the choices into params, which are therefore read only afterwards. With 4
    // in the from box both ends of the range become 4, and the "Padrão" entry comes back as a null
    // filter.
    child<QPushButton>(dialog, "ButtonOk")->click();
    EXPECT_EQ(params.PrintRange, rprSelection);
    EXPECT_EQ(params.FromPage, 4);
    EXPECT_EQ(params.ToPage, 4);
    EXPECT_EQ(params.Filter, nullptr);
}

TEST_F(OutputDialogsTest, TheExtensionDecidesTheFormat)
{
    LineWriter lines;
    TRLPDFFilter pdf;
    TRLHTMLFilter web;
    TRLXLSFilter sheet;
    struct Case {
        const char* name;
        TRLCustomSaveFilter* selected;
        const char* written;
        TRLCustomSaveFilter* writer; // none: the page file
    };
    // An extension in the name goes before the selected format: "lista.rpf" gives the page file
    // though PDF is selected. Without one, the selected format adds its own, or .rpf if none is
    // selected. Case does not matter for the match but is kept in the name, as in "lista.LIN", and
    // a dot in a folder's name, as in "pasta.x/lista", is no extension.
    const Case cases[] = {
        {"lista", &pdf, "lista.pdf", &pdf},
        {"lista.rpf", &pdf, "lista.rpf", nullptr},
        {"lista.txt", &pdf, "lista.txt", nullptr}, // an extension no writer claims
        {"lista.LIN", nullptr, "lista.LIN", &lines},
        {"lista", nullptr, "lista.rpf", nullptr},
        {"pasta.x/lista", &lines, "pasta.x/lista.lin", &lines},
        {"lista.html", &pdf, "lista.html", &web}, // claimed by the web page writer as well as .htm
        {"lista", &web, "lista.htm", &web},
        {"lista.XLS", &pdf, "lista.XLS", &sheet},
        {"lista", &sheet, "lista.xls", &sheet},
    };
    for (const Case& c : cases) {
        const SaveTarget target = SettleSaveFormat(QString::fromLatin1(c.name), c.selected);
        EXPECT_EQ(target.fileName, QString::fromLatin1(c.written)) << c.name;
        EXPECT_EQ(target.filter, c.writer) << c.name;
    }
}

TEST_F(OutputDialogsTest, TheProposedFileNameIsTheTitleWithoutWhatAFileNameCannotHold)
{
    // A title with nothing usable gives an empty name, not the path of the current folder.
    EXPECT_EQ(ProposeSaveFileName(""), "");
    EXPECT_EQ(ProposeSaveFileName("   "), "");
    // The blank and tab at the ends go, and so do the colon, question mark and angle brackets,
    // while the blanks between words stay. The byte E7 becomes "ç", and the name is placed in the
    // current folder.
    EXPECT_EQ(ProposeSaveFileName(" Lista: pre\xE7os? <2024>\t"), QDir::current().absoluteFilePath(QString::fromUtf8("Lista preços 2024")));
}

TEST_F(OutputDialogsTest, SavingPagesTwoTo99OfAThreePageListToPdfWritesPagesTwoAndThree)
{
    // Declared before the form, so it is destroyed after the preview that saves through it.
    TRLPDFFilter pdf;
    auto form = preview(3);
    // Set up before the button is pressed, because the press opens the dialog and the checks after
    // it already need the finished file.
    whenShown<TRLSaveDialog>([this](TRLSaveDialog& dialog) {
        saveAs(dialog, path("lista"), QStringLiteral("Documento PDF"), 2, 99);
    });
    press(*form, "SpeedButtonSave");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // The range 2 to 99 ends at the last page, 3, which leaves pages 2 and 3.
    EXPECT_EQ(pdfPageCount(path("lista.pdf")), 2) << "a name without extension gets the format's";
    EXPECT_EQ(SharedSaveParams().Filter, &pdf) << "kept for the next save";

    // The next save proposes nothing from the title, but the kept format's file.
    whenShown<TRLSaveDialog>([](TRLSaveDialog& dialog) {
        EXPECT_TRUE(child<QLineEdit>(dialog, "EditFileName")->text().endsWith("lista.pdf"));
        EXPECT_EQ(child<QComboBox>(dialog, "ComboBoxFilters")->currentText(), "Documento PDF");
        EXPECT_EQ(child<QLineEdit>(dialog, "EditToPage")->text(), "3") << "the range is reset";
        // PDF stays selected while the name ends in .rpf, so this save shows the extension winning
        // in the dialog too. No range is passed, so all three pages are expected.
        saveAs(dialog, dialog.findChild<QLineEdit*>("EditFileName")->text().replace(".pdf", ".rpf"),
               QStringLiteral("Documento PDF"));
    });
    press(*form, "SpeedButtonSave");
    auto copy = TRLGraphicStorage::Create();
    copy->LoadFromFile(path("lista.rpf"));
    EXPECT_EQ(copy->PageCount(), 3) << "a name ending in .rpf writes the page file, every page";
}

TEST_F(OutputDialogsTest, AFailedSaveIsShownAndThePreviewStaysOpen)
{
    LineWriter lines;
    lines.fullFromPage = 0;
    auto form = preview(2);
    // The two names fail in different ways: the first in the line writer, which reports no space,
    // the second because its extension calls for the page file in a folder that does not exist.
    for (const char* name : {"falha.lin", "nada/aqui/lista.rpf"}) {
        whenShown<TRLSaveDialog>([this, name](TRLSaveDialog& dialog) {
            // After the error the dialog comes back; this time the user gives up.
            whenShown<TRLSaveDialog>([](TRLSaveDialog& again) { child<QPushButton>(again, "ButtonCancel")->click(); });
            // Saving comes last, after the handler for the returning dialog is in place; otherwise
            // nobody would close that dialog.
            saveAs(dialog, path(name), QStringLiteral("Linhas"));
        });
        press(*form, "SpeedButtonSave");
    }
    // One message for each failed save. This must stop the test, since messages[0] is read next.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].contains(LineWriter::kNoSpace)) << messages[0].toStdString();
    EXPECT_FALSE(QFile::exists(path("falha.lin"))) << "a failed save leaves no file";
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->Preview().PageCount(), 2);
}

TEST_F(OutputDialogsTest, ClosingThePreviewWaitsForASaveRunningInTheBackground)
{
    LineWriter lines;
    // Slows the writer so that the run is still going when Running() is checked and the window is
    // closed.
    lines.pause = 100;
    auto pages = testing::madeUpStorage(6);
    SetPreviewShownHook([this, &lines](TRLPreviewForm& form) {
        whenShown<TRLSaveDialog>([this](TRLSaveDialog& dialog) {
            child<QCheckBox>(dialog, "CheckBoxSaveInBackground")->setChecked(true);
            saveAs(dialog, path("fundo.lin"), QStringLiteral("Linhas"));
        });
        press(form, "SpeedButtonSave");
        EXPECT_TRUE(lines.Running()) << "the save went to the background";
        form.close();
    });
    // Returns only after the hook has closed the window, so the checks below see the state the
    // closing left.
    OpenPreviewWindow(pages, PreviewSettings{});
    // The hook refers to lines, a local of this test, and must not stay behind after it.
    SetPreviewShownHook({});
    EXPECT_FALSE(lines.Running());
    QFile file(path("fundo.lin"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the run was finished before the window went";
    // The writer puts one line for each page, so a run cut short by the closing would leave fewer
    // than 6.
    EXPECT_EQ(file.readAll().count('\n'), 6);
}

} // namespace
} // namespace relata
