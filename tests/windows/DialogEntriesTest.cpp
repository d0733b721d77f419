// What the save and print dialogs do with what the user typed: a range that
// holds no page is answered in the dialog, an existing file is replaced only
// when the user says so, the save dialog comes back as it was after an error,
// choosing a format follows the name's extension, and "Seleção" stands for the
// page in view. Driven through the preview's buttons as a user would.

#include "windows/MessageBoxes.h"
#include "windows/Preview.h"
#include "windows/PreviewForm.h"
#include "windows/PrintDialog.h"
#include "windows/PrintParams.h"
#include "windows/SaveDialog.h"
#include "windows/SaveParams.h"
#include "filters/CustomSaveFilter.h"
#include "filters/html/HTMLFilter.h"
#include "filters/pdf/PDFFilter.h"
#include "filters/xls/XLSFilter.h"
#include "pagemodel/GraphicSurface.h"
#include "core/ProgramMessages.h"
#include "core/Cp1252.h"
#include "core/Exception.h"
#include "core/SystemLanguage.h"
#include "tests/support/CountingPrinter.h"
#include "tests/support/DialogTestSupport.h"
#include "tests/support/LineWriter.h"
#include "tests/support/PreviewTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <utility>

#include <gtest/gtest.h>

namespace relata {
namespace {

using testing::child;
using testing::LineWriter;
using testing::whenShown;

// What the user leaves in the save dialog.
struct SaveEntries {
    QString name;
    QString format;
    // The boxes' text as shown, not numbers, so an emptied box compares as an empty string and not
    // as page 0.
    QString from;
    QString to;
    bool pages = false; // "Páginas" chosen
    bool background = false;
    // Compares all six fields, so one EXPECT_EQ covers the whole dialog. A field added to the
    // struct joins the comparison at once and then has to be read in entriesOf as well.
    friend bool operator==(const SaveEntries&, const SaveEntries&) = default;
};

// GoogleTest prints both sides of a failed EXPECT_EQ through this, as in "lista.lin | Linhas | 2-3
// pages". It finds the operator by the argument's namespace, so it has to stay beside SaveEntries.
std::ostream& operator<<(std::ostream& out, const SaveEntries& entries)
{
    return out << entries.name.toStdString() << " | " << entries.format.toStdString() << " | "
               << entries.from.toStdString() << "-" << entries.to.toStdString() << (entries.pages ? " pages" : "")
               << (entries.background ? " background" : "");
}

SaveEntries entriesOf(QWidget& dialog)
{
    // Filled by position: the order has to be that of the fields in SaveEntries. With from and to
    // swapped it would still compile, as both are strings.
    return {child<QLineEdit>(dialog, "EditFileName")->text(),
            child<QComboBox>(dialog, "ComboBoxFilters")->currentText(),
            child<QLineEdit>(dialog, "EditFromPage")->text(),
            child<QLineEdit>(dialog, "EditToPage")->text(),
            child<QRadioButton>(dialog, "RadioButtonPagesInterval")->isChecked(),
            child<QCheckBox>(dialog, "CheckBoxSaveInBackground")->isChecked()};
}

// Types the range as a user does: into the from box (which chooses
// "Páginas"), then the to box.
void typeRange(QWidget& dialog, const QString& from, const QString& to)
{
    auto* fromBox = child<QLineEdit>(dialog, "EditFromPage");
    auto* toBox = child<QLineEdit>(dialog, "EditToPage");
    // The from box comes first, then the to box, each emptied before it is typed into.
    for (auto [box, text] : {std::pair{fromBox, from}, std::pair{toBox, to}}) {
        // Typed keys go in at the cursor, so the old number has to go first: "5" typed after a "1"
        // left there would read "15". An empty text types nothing and leaves the box empty, which
        // the "3" to "" case needs.
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
}

void chooseFormat(QWidget& dialog, const QString& format)
{
    auto* formats = child<QComboBox>(dialog, "ComboBoxFilters");
    // A format that is not listed gives index -1, which leaves the box with nothing chosen instead
    // of failing here; the test then fails at a later check.
    formats->setCurrentIndex(formats->findText(format));
}

void typeName(QWidget& dialog, const QString& name)
{
    auto* box = child<QLineEdit>(dialog, "EditFileName");
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, name);
}

void fillSaveDialog(QWidget& dialog, const SaveEntries& entries)
{
    // The format goes before the name: choosing one can change the extension of a name already in
    // the box, while a name typed afterwards stands as given.
    chooseFormat(dialog, entries.format);
    typeName(dialog, entries.name);
    // Typing a range also chooses "Páginas", so it is left out when every page is meant; from and
    // to in entries are then ignored, and the dialog has to have opened with the whole list
    // chosen.
    if (entries.pages)
        typeRange(dialog, entries.from, entries.to);
    child<QCheckBox>(dialog, "CheckBoxSaveInBackground")->setChecked(entries.background);
}

// Counts line ends, which for the "Linhas" format means pages: pages 2 to 5 give 4. A file that
// can't be opened gives -1, which tells it apart from an empty one at 0.
int linesIn(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count('\n')) : -1;
}

// Sets up the preview and catches the program's message and question boxes, which would otherwise
// wait for a user. Messages pile up in messages and questions in questions until a test clears
// them; each question is answered with the value replace has at that moment.
class DialogEntriesTest : public testing::PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        SetMessageInterceptor([this](const QString&, const QString& text, MessageKind) { messages << text; });
        SetQuestionInterceptor([this](const QString&, const QString& text) {
            questions << text;
            return replace;
        });
        // The save and print parameters are shared beyond one dialog, so each test starts from
        // fresh ones and puts fresh ones back in TearDown; otherwise a range or format chosen in
        // one test could show up in the next.
        SharedSaveParams() = TRLSaveParams{};
        SharedPrintParams() = TRLPrintParams{};
    }
    void TearDown() override
    {
        // The form goes first, while the interceptors still catch what it might say on closing.
        // They hold this and have to be removed before the fixture is destroyed.
        form.reset();
        SetQuestionInterceptor({});
        SetMessageInterceptor({});
        SharedSaveParams() = TRLSaveParams{};
        SharedPrintParams() = TRLPrintParams{};
        PreviewTest::TearDown();
    }

    // A preview on pages made-up pages, in the language given.
    void openPreview(int pages, int language = kLanguagePortuguese)
    {
        // The language is set before the form is built. A form from an earlier round is destroyed
        // only when the new one is assigned, so a test may call this once per case.
        ChooseLocaleTexts(language);
        storage = testing::madeUpStorage(pages);
        form = testing::shownPreview(storage);
    }
    void press(const char* button) { testing::pressButton(*form, button); }
    QString path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    std::shared_ptr<TRLGraphicStorage> storage;
    std::unique_ptr<TRLPreviewForm> form;
    QStringList messages;
    QStringList questions;
    // The answer to the next question: false is No, and the file is kept.
    bool replace = false;
};

TEST_F(DialogEntriesTest, ARangeWithoutPagesIsAnsweredInTheDialogWhichKeepsWhatWasTyped)
{
    LineWriter lines;
    struct Case {
        int language;
        bool print; // else save
        const char* from;
        const char* to;
        const char* answer;
    };
    // The list has 10 pages. 5 to 2 is reversed, 12 to 15 lies wholly past the end, and 11 to 11
    // is the first page that no longer exists. An empty last box counts as 0, so 3 to "" is
    // answered as a reversed range, 3 to 0.
    const Case cases[] = {
        {kLanguagePortuguese, false, "5", "2",
         "As páginas de 5 até 2 não formam um intervalo: a primeira vem depois da última. Digite o número menor no "
         "primeiro campo."},
        {kLanguagePortuguese, true, "5", "2",
         "As páginas de 5 até 2 não formam um intervalo: a primeira vem depois da última. Digite o número menor no "
         "primeiro campo."},
        {kLanguageSpanish, true, "12", "15",
         "Las páginas de 12 a 15 no existen: la lista tiene 10 páginas. Escriba una primera página de 1 a 10."},
        {kLanguageFrench, false, "11", "11",
         "Les pages de 11 à 11 n'existent pas : la liste a 10 pages. Saisissez une première page de 1 à 10."},
        {kLanguageEnglish, false, "3", "",
         "The pages from 3 to 0 are not a range: the first page comes after the last. Type the smaller number in "
         "the first box."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.print ? "print " : "save ") + c.from + "-" + c.to);
        openPreview(10, c.language);
        messages.clear();
        // Starts false, so a dialog that is not shown fails the check below.
        bool stayed = false;
        QString fromAfter, toAfter;
        // Shared by both dialogs, which differ here in the name of the accepting button and in the
        // file name that only saving needs.
        const auto answer = [&](QDialog& dialog, const char* accept) {
            if (!c.print)
                typeName(dialog, path("faixa.lin"));
            typeRange(dialog, QString::fromLatin1(c.from), QString::fromLatin1(c.to));
            child<QPushButton>(dialog, accept)->click();
            // click() returns after the button's handlers have run, so a dialog that accepted the
            // range would already be hidden here.
            stayed = dialog.isVisible();
            fromAfter = child<QLineEdit>(dialog, "EditFromPage")->text();
            toAfter = child<QLineEdit>(dialog, "EditToPage")->text();
            // The boxes are read before this, and the dialog has to be closed by hand: the press
            // that opened it comes back only once it is gone.
            child<QPushButton>(dialog, "ButtonCancel")->click();
        };
        if (c.print) {
            // Set up before the press, because the press does not return until the dialog has
            // closed. The lambdas refer to locals of this round, which live past the press.
            whenShown<TRLPrintDialog>([&](TRLPrintDialog& dialog) { answer(dialog, "ButtonOk"); });
            press("SpeedButtonPrint");
        } else {
            whenShown<TRLSaveDialog>([&](TRLSaveDialog& dialog) {
                chooseFormat(dialog, QStringLiteral("Linhas"));
                answer(dialog, "ButtonSave");
            });
            press("SpeedButtonSave");
        }
        EXPECT_TRUE(stayed) << "the dialog stays open";
        // Comparing the whole list also proves that the answer came once.
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.answer)});
        EXPECT_EQ(fromAfter, QString::fromLatin1(c.from));
        EXPECT_EQ(toAfter, QString::fromLatin1(c.to));
        EXPECT_FALSE(QFile::exists(path("faixa.lin")));
    }

    // Put right in the same dialog, the range is written.
    openPreview(10);
    whenShown<TRLSaveDialog>([&](TRLSaveDialog& dialog) {
        chooseFormat(dialog, QStringLiteral("Linhas"));
        typeName(dialog, path("faixa.lin"));
        typeRange(dialog, QStringLiteral("5"), QStringLiteral("2"));
        child<QPushButton>(dialog, "ButtonSave")->click();
        typeRange(dialog, QStringLiteral("2"), QStringLiteral("5"));
        child<QPushButton>(dialog, "ButtonSave")->click();
    });
    // Cleared before the press that runs the dialog, so the one message counted is for 5 to 2; the
    // corrected 2 to 5 adds none.
    messages.clear();
    press("SpeedButtonSave");
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(linesIn(path("faixa.lin")), 4);
}

TEST_F(DialogEntriesTest, SavingOverAFileAsksFirstAndNoGoesBackToTheDialog)
{
    LineWriter lines;
    struct Case {
        int language;
        const char* question; // %1: the file
    };
    const Case cases[] = {
        {kLanguagePortuguese, "O arquivo %1 já existe. Deseja substituí-lo?"},
        {kLanguageSpanish, "El archivo %1 ya existe. ¿Desea reemplazarlo?"},
        {kLanguageFrench, "Le fichier %1 existe déjà. Voulez-vous le remplacer ?"},
        {kLanguageEnglish, "The file %1 already exists. Do you want to replace it?"},
    };
    const QString existing = path("lista.lin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        {
            // The block closes the file, so its one line is on disk before the dialog looks for
            // it. Saving pages 2 to 3 would leave two lines, which is how a replaced file would be
            // noticed.
            QFile file(existing);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("kept\n");
        }
        openPreview(3, c.language);
        questions.clear();
        replace = false;
        const SaveEntries typed{existing, QStringLiteral("Linhas"), QStringLiteral("2"), QStringLiteral("3"), true,
                                false};
        SaveEntries back;
        whenShown<TRLSaveDialog>([&](TRLSaveDialog& dialog) {
            // Waits for the dialog's second showing and has to be set before Save is clicked,
            // since the question is asked and answered No during what that click starts. If the
            // dialog does not come back, back stays empty and the comparison fails.
            whenShown<TRLSaveDialog>([&](TRLSaveDialog& again) {
                back = entriesOf(again);
                child<QPushButton>(again, "ButtonCancel")->click();
            });
            fillSaveDialog(dialog, typed);
            child<QPushButton>(dialog, "ButtonSave")->click();
        });
        press("SpeedButtonSave");
        EXPECT_EQ(questions, QStringList{QString::fromUtf8(c.question).arg(existing)});
        EXPECT_EQ(back, typed) << "No: back in the dialog as it was left";
        EXPECT_EQ(linesIn(existing), 1) << "the file is kept";
    }

    // Yes replaces it; a name that is free asks nothing.
    openPreview(3);
    replace = true;
    for (const char* name : {"lista.lin", "nova.lin"}) {
        whenShown<TRLSaveDialog>([&](TRLSaveDialog& dialog) {
            // No range is given, so all 3 pages are written: 3 lines in both files. lista.lin
            // still exists from the rounds above and asks once; nova.lin is new and asks nothing.
            fillSaveDialog(dialog, {path(name), QStringLiteral("Linhas")});
            child<QPushButton>(dialog, "ButtonSave")->click();
        });
        questions.clear();
        press("SpeedButtonSave");
        EXPECT_EQ(questions.size(), QString::fromLatin1(name) == "lista.lin" ? 1 : 0) << name;
        EXPECT_EQ(linesIn(path(name)), 3) << name;
    }
    // messages is not cleared in this test, so this covers the four No rounds too.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(DialogEntriesTest, AfterAnErrorTheSaveDialogComesBackWithTheEntries)
{
    LineWriter lines;
    struct Case {
        const char* what;
        SaveEntries typed;
        bool writerFails;
    };
    // Three places to fail: before any file is named, when the file can't be created, and while
    // the pages are being written.
    const Case cases[] = {
        {"no name", {QString(), QStringLiteral("Linhas"), QStringLiteral("2"), QStringLiteral("3"), true, true}, false},
        {"no such folder",
         {path("nada/aqui/lista.lin"), QStringLiteral("Documento PDF"), QStringLiteral("1"), QStringLiteral("2"), true,
          false},
         false},
        {"writer fails", {path("falha.lin"), QStringLiteral("Linhas"), "1", "3", false, false}, true},
    };
    TRLPDFFilter pdf;
    // One preview serves all the cases. The last one expects the whole list although the round
    // before it chose pages, so a range from a cancelled dialog must not carry over.
    openPreview(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew in each round: 0 for the case where the writer has to fail, -1 for the others,
        // so a failure does not leak into the next case.
        lines.fullFromPage = c.writerFails ? 0 : -1;
        messages.clear();
        SaveEntries back;
        whenShown<TRLSaveDialog>([&](TRLSaveDialog& dialog) {
            whenShown<TRLSaveDialog>([&](TRLSaveDialog& again) {
                back = entriesOf(again);
                child<QPushButton>(again, "ButtonCancel")->click();
            });
            fillSaveDialog(dialog, c.typed);
            child<QPushButton>(dialog, "ButtonSave")->click();
        });
        press("SpeedButtonSave");
        EXPECT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
        SaveEntries expected = c.typed;
        // With no range typed the boxes show the whole list, here 1 to 3, whatever the case itself
        // holds.
        if (!expected.pages) { // "Tudo" shows every page
            expected.from = QStringLiteral("1");
            expected.to = QStringLiteral("3");
        }
        EXPECT_EQ(back, expected);
        EXPECT_TRUE(form->isVisible());
    }
}

TEST_F(DialogEntriesTest, ChoosingAFormatGivesTheNameItsExtensionWhenAnotherFormatClaimedIt)
{
    TRLXLSFilter sheet;
    TRLPDFFilter pdf;
    TRLHTMLFilter web;
    struct Case {
        const char* typed;
        TRLCustomSaveFilter* before; // the format the dialog opens with; none: "Padrão"
        const char* chosen;
        const char* shown;
    };
    // Only an extension that some format claims is replaced, in any letter case, and only the last
    // one: lista.v2.htm keeps its .v2. A dot in a folder's name does not count, and an extension
    // the chosen format claims itself stays as typed.
    const Case cases[] = {
        {"lista.pdf", nullptr, "Planilha Excel", "lista.xls"},
        {"/pasta/lista.PDF", &pdf, "Página da Web", "/pasta/lista.htm"},
        {"lista.rpf", nullptr, "Documento PDF", "lista.pdf"},
        {"lista.xls", &sheet, "Padrão", "lista.rpf"},
        {"lista.html", nullptr, "Página da Web", "lista.html"}, // the web page writer claims .html too
        {"lista.v2.htm", nullptr, "Documento PDF", "lista.v2.pdf"},
        {"lista.txt", nullptr, "Documento PDF", "lista.txt"}, // claimed by nobody: part of the name
        {"lista", nullptr, "Documento PDF", "lista"},
        {"pasta.pdf/lista", nullptr, "Planilha Excel", "pasta.pdf/lista"},
    };
    for (const Case& c : cases) {
        // Parameters of its own and a dialog that is not shown: the change of name happens on the
        // choice alone, with no Save needed.
        TRLSaveParams params;
        params.Reset(3);
        params.Filter = c.before;
        TRLSaveDialog dialog(params);
        // The name goes in before the format, the reverse of fillSaveDialog, because the choice
        // has to find a name to change.
        typeName(dialog, QString::fromUtf8(c.typed));
        chooseFormat(dialog, QString::fromUtf8(c.chosen));
        EXPECT_EQ(child<QLineEdit>(dialog, "EditFileName")->text(), QString::fromUtf8(c.shown)) << c.typed;
    }

    // Saved, the name shown is the file written: a workbook, no PDF.
    openPreview(3);
    whenShown<TRLSaveDialog>([&](TRLSaveDialog& dialog) {
        typeName(dialog, path("lista.pdf"));
        chooseFormat(dialog, QStringLiteral("Planilha Excel"));
        child<QPushButton>(dialog, "ButtonSave")->click();
    });
    press("SpeedButtonSave");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(path("lista.xls")));
    EXPECT_FALSE(QFile::exists(path("lista.pdf")));
}

TEST_F(DialogEntriesTest, SelectionPutsThePageInViewIntoTheFromBox)
{
    openPreview(8);
    for (int i = 0; i < 4; ++i)
        press("SpeedButtonNext");
    // PageIndex counts from 0: four steps on from the first page give index 4, which the dialog
    // shows as page 5.
    ASSERT_EQ(form->Preview().PageIndex(), 4);
    // Printed on a counting printer: the test queue of a print server
    // running for other tests is theirs.
    testing::CountingPrinter printer;
    QString fromShown;
    whenShown<TRLPrintDialog>([&](TRLPrintDialog& dialog) {
        EXPECT_EQ(child<QLineEdit>(dialog, "EditFromPage")->text(), "1") << "before the choice";
        auto* filters = child<QComboBox>(dialog, "ComboBoxFilters");
        filters->setCurrentIndex(filters->findText(QStringLiteral("Contador")));
        // A click, as by the user, rather than setChecked. The from box is read before OK, so it
        // shows what the choice alone did: "1" became "5".
        child<QRadioButton>(dialog, "RadioButtonPagesSelect")->click();
        fromShown = child<QLineEdit>(dialog, "EditFromPage")->text();
        child<QPushButton>(dialog, "ButtonOk")->click();
    });
    press("SpeedButtonPrint");
    EXPECT_EQ(printer.target.sheets, 1) << "the one page in view";
    EXPECT_EQ(fromShown, "5");
    // The shared parameters keep page numbers counted from 1, with both ends on the page in view:
    // index 4 is stored as 5 to 5.
    EXPECT_EQ(SharedPrintParams().PrintRange, rprSelection);
    EXPECT_EQ(SharedPrintParams().FromPage, 5);
    EXPECT_EQ(SharedPrintParams().ToPage, 5);
}

} // namespace
} // namespace relata
