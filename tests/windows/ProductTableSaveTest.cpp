// The product tables in the preview's save dialog, driven with Qt Test: they
// stand after the page writers, a page range does not apply to them, and the
// name and the entry chosen decide which writer runs. Stand-in writers note
// what they were asked to write.

#include "windows/MessageBoxes.h"
#include "windows/PreviewForm.h"
#include "windows/ProductTableOutput.h"
#include "windows/SaveDialog.h"
#include "windows/SaveParams.h"
#include "filters/html/HTMLFilter.h"
#include "pagemodel/GraphicStorage.h"
#include "core/Exception.h"
#include "tests/support/DialogTestSupport.h"
#include "tests/support/PreviewTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace relata {
namespace {

using testing::child;
using testing::whenShown;

// The combo box is searched by these texts with findText, which gives -1 for one it does not hold,
// so each must match its entry letter for letter.
const QString kDefault = QStringLiteral("Padrão");
const QString kWebPage = QStringLiteral("Página da Web");
const QString kWorkbook = QStringLiteral("Tabela de produtos (Excel .xlsx)");
const QString kPhonePage = QStringLiteral("Tabela de produtos (página para celular)");

class ProductTableSaveTest : public testing::PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        SetMessageInterceptor([this](const QString&, const QString& text, MessageKind) { messages << text; });
        // These settings outlive a dialog and a test, so they are reset here and in TearDown;
        // otherwise the entry one test saved with could be the one the next test's dialog opens
        // on.
        SharedSaveParams() = TRLSaveParams{};
        // The byte E1 is á in Latin-1, so this entry reads the same as kWebPage.
        web.SetDisplayName("P\xE1gina da Web");
        // The last argument says whether the table claims its extensions under other entries. The
        // workbook does, so a .xlsx name picked under Padrão still runs it; the phone page does
        // not, so .html there stays with the page writer.
        SetProductTableOutputs({standIn(kWorkbook, {".xlsx"}, true), standIn(kPhonePage, {".html", ".htm"}, false)});
    }
    void TearDown() override
    {
        // The outputs hold lambdas that point to this fixture, so they are taken out before it
        // goes.
        SetProductTableOutputs({});
        SharedSaveParams() = TRLSaveParams{};
        SetMessageInterceptor({});
        PreviewTest::TearDown();
    }

    // A writer that notes its caption and file name, writes a line, and
    // gives back warning (or throws failure when set).
    ProductTableOutput standIn(const QString& caption, const QStringList& extensions, bool claims)
    {
        // Works in two steps: the outer lambda prepares the write and tells its row count, the
        // inner one does the writing. Both copy caption, since the reference passed in may be gone
        // by the time they run.
        return {caption, extensions, claims, [this, caption] {
                    ProductTableWrite write;
                    write.rowCount = 1;
                    write.write = [this, caption](const QString& fileName, const ProductTableRunControl&) {
                        // Checked before anything is noted or opened, so a failing write leaves
                        // neither an entry in written nor a file.
                        if (!failure.isEmpty())
                            throw FileError(failure.toStdString());
                        written << caption + QStringLiteral(": ") + fileName;
                        QFile file(fileName);
                        file.open(QIODevice::WriteOnly);
                        file.write("product table");
                        return warning;
                    };
                    return write;
                }};
    }

    // Saves through the dialog with format picked and the name typed.
    void save(TRLPreviewForm& form, const QString& format, const QString& name)
    {
        // Set before the button press that brings the dialog up. It holds the parameters by
        // reference, so it has to run before save returns.
        whenShown<TRLSaveDialog>([&](TRLSaveDialog& dialog) {
            auto* formats = child<QComboBox>(dialog, "ComboBoxFilters");
            // The format goes before the name: choosing an entry can change the extension of the
            // name already there, and the name has to reach the save as the test typed it.
            formats->setCurrentIndex(formats->findText(format));
            child<QLineEdit>(dialog, "EditFileName")->setText(path(name));
            child<QPushButton>(dialog, "ButtonSave")->click();
        });
        testing::pressButton(form, "SpeedButtonSave");
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    TRLHTMLFilter web{"web"};
    QStringList written;
    QStringList messages;
    QString warning;
    QString failure;
};

TEST_F(ProductTableSaveTest, TheyStandAfterThePageWritersAndTurnTheRangeOffButNotTheBackgroundWhileChosen)
{
    auto form = testing::shownPreview(testing::madeUpStorage(3));
    QStringList listed;
    struct State {
        QString format;
        bool range;
        bool background;
    };
    std::vector<State> states;
    whenShown<TRLSaveDialog>([&](TRLSaveDialog& dialog) {
        auto* formats = child<QComboBox>(dialog, "ComboBoxFilters");
        for (int i = 0; i < formats->count(); ++i)
            listed << formats->itemText(i);
        // Tables and page writers take turns in this order, so the page range has to go off, on,
        // off and on again; a state left over from the entry before would show.
        for (const QString& format : {kPhonePage, kDefault, kWorkbook, kWebPage}) {
            formats->setCurrentIndex(formats->findText(format));
            states.push_back({format, child<QGroupBox>(dialog, "GroupBoxPages")->isEnabled(),
                              child<QCheckBox>(dialog, "CheckBoxSaveInBackground")->isEnabled()});
        }
        dialog.reject();
    });
    testing::pressButton(*form, "SpeedButtonSave");
    EXPECT_EQ(listed, (QStringList{kDefault, kWebPage, kWorkbook, kPhonePage}));
    ASSERT_EQ(states.size(), 4u);
    for (const State& state : states) {
        const bool pages = state.format == kDefault || state.format == kWebPage;
        EXPECT_EQ(state.range, pages) << state.format.toStdString();
        EXPECT_TRUE(state.background) << state.format.toStdString() << ": every output may go to the background";
    }
}

// Choosing an entry turns a name whose extension another format claims into
// one of the chosen output's own; a name of its own or none stays.
TEST_F(ProductTableSaveTest, ChoosingAProductTableTurnsTheNamesExtensionIntoItsOwn)
{
    auto form = testing::shownPreview(testing::madeUpStorage(1));
    struct Case {
        QString typed;
        QString format;
        QString shown;
    };
    // The phone page lists .html first, so lista.xlsx becomes lista.html, while lista.htm already
    // has one of its extensions and stays. No format claims .v2, so it counts as part of the name.
    // The page writer gives .htm where the phone page gives .html.
    const std::vector<Case> cases = {
        {"lista.rpf", kPhonePage, "lista.html"},
        {"lista.xlsx", kPhonePage, "lista.html"},
        {"lista.htm", kPhonePage, "lista.htm"},
        {"lista", kPhonePage, "lista"},
        {"lista.html", kWorkbook, "lista.xlsx"},
        {"lista.v2", kWorkbook, "lista.v2"},
        {"tabela.xlsx", kWebPage, "tabela.htm"},
        {"tabela.xlsx", kDefault, "tabela.rpf"},
    };
    for (const Case& c : cases) {
        QString shown;
        whenShown<TRLSaveDialog>([&](TRLSaveDialog& dialog) {
            auto* formats = child<QComboBox>(dialog, "ComboBoxFilters");
            // from an entry that leaves the typed name alone
            formats->setCurrentIndex(formats->findText(c.format == kPhonePage ? kWorkbook : kPhonePage));
            child<QLineEdit>(dialog, "EditFileName")->setText(c.typed);
            // The name changes when the entry does, and choosing the current entry again signals
            // no change; hence the start from another one. For tabela.xlsx and Padrão the dialog
            // starts at the phone page, takes the name as typed, and turns it into tabela.rpf
            // here.
            formats->setCurrentIndex(formats->findText(c.format));
            shown = child<QLineEdit>(dialog, "EditFileName")->text();
            dialog.reject();
        });
        testing::pressButton(*form, "SpeedButtonSave");
        EXPECT_EQ(shown, c.shown) << c.typed.toStdString() << " -> " << c.format.toStdString();
    }
}

TEST_F(ProductTableSaveTest, TheEntryAndTheNameDecideWhichWriterRuns)
{
    auto form = testing::shownPreview(testing::madeUpStorage(2));
    struct Case {
        const char* what;
        QString format;
        QString name;
        QString expected; // the product table that wrote, and where; empty: the pages' writer
        QString kept;     // the entry the next save opens with
    };
    // The cases share one preview and run in order, each under a new name, so no save meets an
    // existing file; this fixture has no answer ready for a question about replacing one.
    const std::vector<Case> cases = {
        {"the phone page chosen", kPhonePage, "celular.html", kPhonePage + ": " + path("celular.html"), kPhonePage},
        {"the phone page gets .html", kPhonePage, "celular2", kPhonePage + ": " + path("celular2.html"), kPhonePage},
        {"and takes .htm", kPhonePage, "celular3.HTM", kPhonePage + ": " + path("celular3.HTM"), kPhonePage},
        {"a .html name under Padrão is the page writer's", kDefault, "paginas.html", {}, kWebPage},
        {".xlsx is the workbook's under Padrão", kDefault, "tabela.xlsx", kWorkbook + ": " + path("tabela.xlsx"),
         kWorkbook},
        {"and under the page writer", kWebPage, "tabela2.xlsx", kWorkbook + ": " + path("tabela2.xlsx"), kWorkbook},
        {"the workbook gets .xlsx", kWorkbook, "tabela3", kWorkbook + ": " + path("tabela3.xlsx"), kWorkbook},
    };
    for (const Case& c : cases) {
        written.clear();
        save(*form, c.format, c.name);
        EXPECT_TRUE(messages.isEmpty()) << c.what << ": " << messages.join('\n').toStdString();
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(written.isEmpty()) << c.what;
            QFile page(path(c.name));
            ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << c.what;
            EXPECT_TRUE(page.readAll().contains("<html")) << c.what << ": written by the page writer";
        } else {
            EXPECT_EQ(written, QStringList{c.expected}) << c.what;
        }
        QString shown;
        // A second opening only reads the entry the dialog starts with, then leaves without
        // saving.
        whenShown<TRLSaveDialog>([&](TRLSaveDialog& dialog) {
            shown = child<QComboBox>(dialog, "ComboBoxFilters")->currentText();
            dialog.reject();
        });
        testing::pressButton(*form, "SpeedButtonSave");
        EXPECT_EQ(shown, c.kept) << c.what << ": the next save starts from the writer that wrote";
    }
}

TEST_F(ProductTableSaveTest, TheWritersWarningsAndErrorsShowInABox)
{
    auto form = testing::shownPreview(testing::madeUpStorage(1));
    warning = QStringLiteral("3 produtos sem preço");
    save(*form, kPhonePage, "com-aviso.html");
    EXPECT_EQ(messages, QStringList{warning});

    messages.clear();
    failure = QStringLiteral("Não foi possível gravar x: disco cheio");
    QString nameAfterFailure, formatAfterFailure;
    whenShown<TRLSaveDialog>([&](TRLSaveDialog& dialog) {
        auto* formats = child<QComboBox>(dialog, "ComboBoxFilters");
        formats->setCurrentIndex(formats->findText(kPhonePage));
        child<QLineEdit>(dialog, "EditFileName")->setText(path("falha.html"));
        // after the failure the dialog comes back as it was left
        whenShown<TRLSaveDialog>([&](TRLSaveDialog& again) {
            nameAfterFailure = child<QLineEdit>(again, "EditFileName")->text();
            formatAfterFailure = child<QComboBox>(again, "ComboBoxFilters")->currentText();
            again.reject();
        });
        // The handler for the returning dialog has to be in place before this click, because the
        // save fails and the dialog comes back in answer to it.
        child<QPushButton>(dialog, "ButtonSave")->click();
    });
    testing::pressButton(*form, "SpeedButtonSave");
    // The box ends the text with a full stop that the exception's own text lacks.
    EXPECT_EQ(messages, QStringList{failure + QLatin1Char('.')});
    EXPECT_EQ(nameAfterFailure, path("falha.html"));
    EXPECT_EQ(formatAfterFailure, kPhonePage);
    EXPECT_TRUE(form->isVisible()) << "the preview stays open";
}

} // namespace
} // namespace relata
