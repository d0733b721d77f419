// Save and print runs started from the preview window, as the user meets
// them: Cancelar in the progress window, pressed with the mouse in the
// foreground and in the background while the preview is open, and while the
// preview closes (the preview runs modally, as OpenPreviewWindow shows it, so
// the progress window must take the click past the preview's modality): a
// cancelled save writes nothing, a cancelled print prints the sheets sent;
// and the failure of a run, told in the user's language also when the run
// went to the background.

#include "tests/support/ProgressWindowTestSupport.h"

#include "windows/MessageBoxes.h"
#include "windows/Preview.h"
#include "windows/PreviewForm.h"
#include "windows/PrintDialog.h"
#include "windows/PrintParams.h"
#include "windows/SaveDialog.h"
#include "windows/SaveParams.h"
#include "filters/html/HTMLFilter.h"
#include "filters/pdf/PDFFilter.h"
#include "filters/print/SpoolFilter.h"
#include "filters/xls/XLSFilter.h"
#include "windows/OutputErrors.h"
#include "core/ProgramMessages.h"
#include "platform/Bitmap.h"
#include "core/Cp1252.h"
#include "platform/PrinterWrapper.h"
#include "tests/support/CountingPrinter.h"
#include "tests/support/DamagedPageCache.h"
#include "tests/support/DialogTestSupport.h"
#include "tests/support/LineWriter.h"
#include "tests/support/PreviewTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace relata {
namespace {

using testing::CountingPrinter;

using testing::CancelPresser;
using testing::child;
using testing::whenShown;

constexpr int kPages = 120;

enum class When { Foreground, Background, Closing };

const char* describe(When when)
{
    switch (when) {
    case When::Foreground: return "foreground";
    case When::Background: return "background, preview open";
    case When::Closing: return "background, preview closing";
    }
    return "";
}

class OutputRunsTest : public testing::PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        SetMessageInterceptor([this](const QString&, const QString& text, MessageKind) { messages << text; });
        SharedSaveParams() = TRLSaveParams{};
        SharedPrintParams() = TRLPrintParams{};
        storage = testing::madeUpStorage(kPages);
    }
    void TearDown() override
    {
        SetPreviewShownHook({});
        SetMessageInterceptor({});
        SharedSaveParams() = TRLSaveParams{};
        SharedPrintParams() = TRLPrintParams{};
        PreviewTest::TearDown();
    }

    // Opens the preview modally; there button starts filter's run through
    // its dialog, which fill fills, and Cancelar is pressed in the progress
    // window. Returns the presses; previewOpenAfterRun tells whether the
    // preview was still open once the run had ended (unless it was closing).
    int runAndCancel(When when, const char* button, TRLCustomFilter& filter, std::function<void(QDialog&)> fill,
                     bool isPrint)
    {
        previewOpenAfterRun = false;
        std::shared_ptr<CancelPresser> presser;
        SetPreviewShownHook([&](TRLPreviewForm& form) {
            if (isPrint)
                whenShown<TRLPrintDialog>([&](TRLPrintDialog& dialog) { fill(dialog); });
            else
                whenShown<TRLSaveDialog>([&](TRLSaveDialog& dialog) { fill(dialog); });
            const QPointer<TRLPreviewForm> preview(&form);
            presser = std::make_shared<CancelPresser>(
                [preview, when] { return when != When::Closing || !preview || !preview->isVisible(); });
            testing::pressButton(form, button);
            // The preview stays open until a background run has ended.
            QElapsedTimer waited;
            waited.start();
            while (when == When::Background && filter.Running() && waited.elapsed() < 60000)
                QTest::qWait(5);
            previewOpenAfterRun = form.isVisible();
            form.close();
        });
        OpenPreviewWindow(storage, PreviewSettings{});
        return presser ? presser->presses : 0;
    }

    std::function<void(QDialog&)> saveAs(TRLCustomSaveFilter& filter, const QString& fileName, bool background)
    {
        return [&filter, fileName, background](QDialog& dialog) {
            // the format first: choosing it may change the name's extension
            auto* formats = child<QComboBox>(dialog, "ComboBoxFilters");
            formats->setCurrentIndex(formats->findText(fromCp1252(filter.ListCaption())));
            child<QLineEdit>(dialog, "EditFileName")->setText(fileName);
            child<QCheckBox>(dialog, "CheckBoxSaveInBackground")->setChecked(background);
            child<QPushButton>(dialog, "ButtonSave")->click();
        };
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    // Every entry of the test's folder (also the temporary folder), hidden ones included.
    QStringList listing() const
    {
        return QDir(folder.path())
            .entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    }

    std::shared_ptr<TRLGraphicStorage> storage;
    QStringList messages;
    bool previewOpenAfterRun = false;
};

// Cancelar during a save writes nothing: the file the user had (and, for
// the web pages, every file of the earlier set) keeps its bytes, nothing is
// left beside it or in the temporary folder, no box is shown and the
// preview stays open.
TEST_F(OutputRunsTest, CancelarStopsEverySaveWhereverItRunsAndLeavesTheUsersFilesAsTheyWere)
{
    TRLPDFFilter pdf;
    TRLXLSFilter xls;
    TRLHTMLFilter html;
    TRLHTMLFilter pagedHtml;
    pagedHtml.SetDisplayName("P\xE1ginas separadas");
    pagedHtml.DocumentStyle = dsOldStyle;
    struct Case {
        TRLCustomSaveFilter* filter;
        QString name;
        QStringList laterFiles; // of an earlier save of the set, beside the first
    };
    const Case cases[] = {
        {&pdf, "lista.pdf", {}},
        {&xls, "lista.xls", {}},
        {&html, "lista.htm", {}},
        {&pagedHtml, "pagina.htm", {"pagina1.htm", "pagina2.htm"}},
    };
    int questions = 0;
    SetQuestionInterceptor([&questions](const QString&, const QString&) {
        ++questions;
        return true; // replace it
    });
    for (When when : {When::Foreground, When::Background, When::Closing}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name.toStdString() + ", " + describe(when));
            // A file of its own for each run, there before it as the user's.
            const QString prefix = QString::number(static_cast<int>(when));
            QStringList earlier{prefix + c.name};
            for (const QString& later : c.laterFiles)
                earlier << prefix + later;
            for (const QString& name : earlier) {
                QFile file(path(name));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("the user's own " + name.toLatin1());
            }
            const QStringList before = listing();
            questions = 0;
            const int presses = runAndCancel(when, "SpeedButtonSave", *c.filter,
                                             saveAs(*c.filter, path(prefix + c.name), when != When::Foreground), false);
            EXPECT_EQ(questions, 1) << "asked before replacing the file";
            EXPECT_EQ(presses, 1);
            EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
            EXPECT_FALSE(c.filter->Running());
            EXPECT_TRUE(c.filter->Canceled) << "the press reached the run";
            if (when != When::Closing) {
                EXPECT_TRUE(previewOpenAfterRun);
            }
            for (const QString& name : earlier) {
                QFile file(path(name));
                ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
                const QByteArray bytes = file.readAll();
                EXPECT_TRUE(bytes == "the user's own " + name.toLatin1())
                    << name.toStdString() << " holds " << bytes.size() << " bytes of the run";
            }
            EXPECT_EQ(listing(), before) << "nothing of the run is left";
            messages.clear();
        }
    }
    SetQuestionInterceptor({});
}

TEST_F(OutputRunsTest, CancelarStopsAPrintWhereverItRunsAndPrintsThePagesDone)
{
    for (When when : {When::Foreground, When::Background, When::Closing}) {
        SCOPED_TRACE(describe(when));
        CountingPrinter printer;
        const int presses = runAndCancel(
            when, "SpeedButtonPrint", printer,
            [&printer, when](QDialog& dialog) {
                auto* filters = child<QComboBox>(dialog, "ComboBoxFilters");
                filters->setCurrentIndex(filters->findText(QStringLiteral("Contador")));
                child<QCheckBox>(dialog, "CheckBoxPrintInBackground")->setChecked(when != When::Foreground);
                child<QPushButton>(dialog, "ButtonOk")->click();
            },
            true);
        EXPECT_EQ(presses, 1);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_FALSE(printer.Running());
        EXPECT_TRUE(printer.Canceled);
        EXPECT_EQ(printer.target.jobs, 1);
        EXPECT_EQ(printer.target.endedJobs, 1) << "the pages done go to the printer";
        EXPECT_EQ(printer.target.discardedJobs, 0) << "the job is printed, not dropped";
        EXPECT_GE(printer.target.sheets, 1);
        EXPECT_LT(printer.target.sheets, kPages);
        messages.clear();
    }
}

// A background run that fails has nobody waiting for it: the preview tells
// the user when it ends, with the reason, as it does for a foreground run.
TEST_F(OutputRunsTest, ABackgroundSaveOrPrintThatFailsIsToldWhenItEnds)
{
    testing::LineWriter writer;
    writer.fullFromPage = 1;
    SetPreviewShownHook([this, &writer](TRLPreviewForm& form) {
        whenShown<TRLSaveDialog>(
            [this, &writer](TRLSaveDialog& dialog) { saveAs(writer, path("cheio.lin"), true)(dialog); });
        testing::pressButton(form, "SpeedButtonSave");
        EXPECT_TRUE(messages.isEmpty()) << "the run has only begun";
        QElapsedTimer waited;
        waited.start();
        while (messages.isEmpty() && waited.elapsed() < 60000)
            QTest::qWait(5);
        EXPECT_TRUE(form.isVisible()) << "told while the preview is open";
        form.close();
    });
    OpenPreviewWindow(storage, PreviewSettings{});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QString::fromUtf8("Não foi possível gravar ") + path("cheio.lin")
                               + QString::fromUtf8(": No space left on device. Verifique o espaço livre e se você tem "
                                                   "permissão para gravar ali."));
    EXPECT_FALSE(QFile::exists(path("cheio.lin"))) << "a failed save leaves no file";
    messages.clear();

    // Closed at once, the preview waits for the run, and tells its failure before it goes.
    CountingPrinter printer;
    printer.target.refusal = "The printer or class is not accepting jobs.";
    SetPreviewShownHook([&printer](TRLPreviewForm& form) {
        whenShown<TRLPrintDialog>([](TRLPrintDialog& dialog) {
            auto* filters = child<QComboBox>(dialog, "ComboBoxFilters");
            filters->setCurrentIndex(filters->findText(QStringLiteral("Contador")));
            child<QCheckBox>(dialog, "CheckBoxPrintInBackground")->setChecked(true);
            child<QPushButton>(dialog, "ButtonOk")->click();
        });
        testing::pressButton(form, "SpeedButtonPrint");
        EXPECT_TRUE(printer.Running());
        form.close();
    });
    OpenPreviewWindow(storage, PreviewSettings{});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QString::fromUtf8("A impressora relata-closed não aceitou o trabalho de impressão. O "
                                             "servidor de impressão respondeu: \"The printer or class is not "
                                             "accepting jobs.\". Verifique se a impressora está ligada e aceitando "
                                             "trabalhos e imprima de novo."));
}

// The printer's refusal reads in the user's language; only the server's own
// words stay as the server gave them, in quotes.
TEST_F(OutputRunsTest, APrintersRefusalReadsInTheUsersLanguage)
{
    struct Case {
        int language;
        const char* text;
    };
    const Case cases[] = {
        {kLanguagePortuguese, "A impressora relata-closed não aceitou o trabalho de impressão. O servidor de impressão "
                              "respondeu: \"client-error-not-possible\"."},
        {kLanguageEnglish, "The printer relata-closed did not take the print job. The print server answered: "
                           "\"client-error-not-possible\"."},
        {kLanguageFrench, "L'imprimante relata-closed n'a pas accepté le travail d'impression. Le serveur "
                          "d'impression a répondu : « client-error-not-possible »."},
        {kLanguageSpanish, "La impresora relata-closed no aceptó el trabajo de impresión. El servidor de impresión "
                           "respondió: \"client-error-not-possible\"."},
    };
    const PrinterRefusedError refusal("relata-closed", "client-error-not-possible");
    for (const Case& c : cases) {
        ChooseLocaleTexts(c.language);
        EXPECT_TRUE(OutputErrorText(refusal).startsWith(QString::fromUtf8(c.text))) << OutputErrorText(refusal).toStdString();
    }
    ChooseLocaleTexts(kLanguagePortuguese);

    // Printed in the foreground from the preview, the box says the same.
    CountingPrinter printer;
    printer.target.refusal = "client-error-not-possible";
    auto form = testing::shownPreview(storage);
    whenShown<TRLPrintDialog>([](TRLPrintDialog& dialog) {
        auto* filters = child<QComboBox>(dialog, "ComboBoxFilters");
        filters->setCurrentIndex(filters->findText(QStringLiteral("Contador")));
        child<QPushButton>(dialog, "ButtonOk")->click();
    });
    testing::pressButton(*form, "SpeedButtonPrint");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8(cases[0].text))) << messages[0].toStdString();
}

// A page the page cache cannot give back ends a save from the preview with a
// box naming the page, in the user's language, in the foreground and the
// background alike and with the keyboard alone; the user's file keeps its
// bytes and nothing is left beside it. (Before, the pages ahead of it were
// saved as the whole list, without a word.)
TEST_F(OutputRunsTest, ASaveThatCannotReadAPageBackSaysSoAndKeepsTheUsersFile)
{
    enum class Driven { Mouse, MouseInBackground, Keyboard, KeyboardInBackground };
    struct Case {
        int language;
        Driven driven;
        const char* start;
    };
    const Case cases[] = {
        {kLanguagePortuguese, Driven::Mouse, "A página 50 não pode ser lida de volta: "},
        {kLanguagePortuguese, Driven::MouseInBackground, "A página 50 não pode ser lida de volta: "},
        {kLanguagePortuguese, Driven::Keyboard, "A página 50 não pode ser lida de volta: "},
        {kLanguagePortuguese, Driven::KeyboardInBackground, "A página 50 não pode ser lida de volta: "},
        {kLanguageSpanish, Driven::Mouse, "La página 50 no se puede volver a leer: "},
        {kLanguageSpanish, Driven::MouseInBackground, "La página 50 no se puede volver a leer: "},
        {kLanguageFrench, Driven::Mouse, "La page 50 ne peut pas être relue : "},
        {kLanguageFrench, Driven::MouseInBackground, "La page 50 ne peut pas être relue : "},
        {kLanguageEnglish, Driven::Mouse, "Page 50 cannot be read back: "},
        {kLanguageEnglish, Driven::MouseInBackground, "Page 50 cannot be read back: "},
    };
    SetQuestionInterceptor([](const QString&, const QString&) { return true; });
    int run = 0;
    for (const Case& c : cases) {
        const bool background = c.driven == Driven::MouseInBackground || c.driven == Driven::KeyboardInBackground;
        const bool keyboard = c.driven == Driven::Keyboard || c.driven == Driven::KeyboardInBackground;
        const std::string name = std::to_string(c.language) + (keyboard ? ", keyboard" : ", mouse")
            + (background ? ", background" : ", foreground");
        ChooseLocaleTexts(c.language);
        SharedSaveParams() = TRLSaveParams{};
        // The keyboard leaves the background box as an earlier save left it.
        SharedSaveParams().SaveInBackground = keyboard && background;
        TRLPDFFilter pdf;
        const QString file = path(QStringLiteral("lista%1.pdf").arg(++run));
        {
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("the user's own");
        }
        const QStringList before = listing();
        storage = testing::madeUpStorage(kPages);
        testing::damageCachedPage(*storage, 49, testing::CacheDamage::RecordHeader);
        messages.clear();
        SetPreviewShownHook([&](TRLPreviewForm& form) {
            whenShown<TRLSaveDialog>([&](TRLSaveDialog& dialog) {
                if (keyboard) {
                    // The name takes the keyboard once the dialog is active,
                    // which a slow build (the sanitizers') reaches a moment
                    // after the dialog is shown.
                    QLineEdit* edit = child<QLineEdit>(dialog, "EditFileName");
                    QElapsedTimer focusWait;
                    focusWait.start();
                    while (QApplication::focusWidget() != edit && focusWait.elapsed() < 10000)
                        QTest::qWait(5);
                    QWidget* focused = QApplication::focusWidget();
                    if (focused != edit) {
                        ADD_FAILURE() << name << ": the name has not the keyboard";
                        dialog.reject(); // so that the run goes on to its checks
                        return;
                    }
                    QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(focused, file);
                    QTest::keyClick(focused, Qt::Key_Return);
                } else {
                    saveAs(pdf, file, background)(dialog);
                }
                // After a failure in the foreground the dialog comes back, as the user left it.
                if (!background)
                    whenShown<TRLSaveDialog>([](TRLSaveDialog& again) { again.reject(); });
            });
            if (keyboard) {
                // The window's keys reach it once it is the active window.
                form.activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(&form)) << name;
                form.Preview().setFocus();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
            } else {
                testing::pressButton(form, "SpeedButtonSave");
            }
            QElapsedTimer waited;
            waited.start();
            while (messages.isEmpty() && waited.elapsed() < 60000)
                QTest::qWait(5);
            form.close();
        });
        OpenPreviewWindow(storage, PreviewSettings{});
        ASSERT_EQ(messages.size(), 1) << name;
        EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8(c.start))) << name << ": " << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QStringLiteral("(File is corrupted!)"))) << name << ": the reason";
        QFile kept(file);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll().toStdString(), "the user's own") << name;
        EXPECT_EQ(listing(), before) << name << ": nothing of the run is left";
    }
    SetQuestionInterceptor({});
    ChooseLocaleTexts(kLanguagePortuguese);
}

} // namespace
} // namespace relata
