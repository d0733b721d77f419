// A product table saved from the preview's save dialog, driven as the user
// meets it on a modal preview (as OpenPreviewWindow shows it): the saves'
// progress window counts the products written, modal in the foreground while
// the preview goes on painting, beside a preview still in use in the
// background; Cancelar, pressed with the mouse, leaves the old file as it was
// and nothing behind; a background run tells its failure or warning when it
// ends, and a second product table waits for the first. A stand-in table
// that can be held at a row shows each of these at a moment of the test's
// choosing.

#include "tests/support/ProgressWindowTestSupport.h"

#include "windows/MessageBoxes.h"
#include "windows/Preview.h"
#include "windows/PreviewForm.h"
#include "windows/ProductTableOutput.h"
#include "windows/ProductTableRun.h"
#include "windows/SaveDialog.h"
#include "windows/SaveParams.h"
#include "core/LocaleTexts.h"
#include "core/SafeFileWriter.h"
#include "core/Exception.h"
#include "core/SystemLanguage.h"
#include "tests/support/DialogTestSupport.h"
#include "tests/support/PreviewTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace relata {
namespace {

using testing::CancelPresser;
using testing::child;
using testing::whenShown;

const QString kWorkbook = QStringLiteral("Tabela de produtos (Excel .xlsx)");
const QString kPhonePage = QStringLiteral("Tabela de produtos (página para celular)");

// A product table of kRows lines written through SafeFileWriter, as the
// program's are, telling every ten rows; held before row heldAt until
// released or cancelled.
class HeldTable {
public:
    static constexpr long long kRows = 900;

    std::atomic<long long> heldAt = -1; // -1: never held
    std::atomic<bool> holding = false;  // waiting at heldAt now
    std::atomic<bool> released = false;
    QString failure; // thrown at heldAt once released
    QString warning; // given back at the end

    ProductTableOutput output(const QString& caption, const QStringList& extensions, bool claims)
    {
        return {caption, extensions, claims, [this] {
                    ProductTableWrite write;
                    write.rowCount = kRows;
                    write.write = [this](const QString& fileName, const ProductTableRunControl& control) {
                        return writeTo(fileName, control);
                    };
                    return write;
                }};
    }

private:
    QString writeTo(const QString& fileName, const ProductTableRunControl& control)
    {
        SafeFileWriter file(fileName);
        for (long long row = 0; row < kRows; ++row) {
            if (row % 10 == 0) {
                control.rowsWritten(row);
                if (control.cancelled())
                    throw EAbort();
            }
            if (row == heldAt) {
                holding = true;
                while (!released && !control.cancelled())
                    QThread::msleep(1);
                holding = false;
                if (control.cancelled())
                    throw EAbort();
                if (!failure.isEmpty())
                    throw FileError(failure.toStdString());
            }
            file.file().write("produto " + QByteArray::number(row) + "\n");
        }
        control.rowsWritten(kRows);
        file.Commit();
        return warning;
    }
};

// The progress window of a save on the screen, or none.
QDialog* progressWindow(const TRLPreviewForm& preview)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog && dialog != &preview && dialog->isVisible() && dialog->findChild<QProgressBar*>())
            return dialog;
    }
    return nullptr;
}

// Waits, handling events, until done says so (a minute at most).
bool waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 60000)
        QTest::qWait(2);
    return done();
}

int lineCount(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count('\n')) : -1;
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Once a product table runs, closes every save dialog that comes up while
// this lives, counting them: a dialog that should not come back must not
// leave the test waiting on it.
class DialogWatch {
public:
    DialogWatch()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            armed_ = armed_ || ProductTableRunning();
            auto* dialog = dynamic_cast<TRLSaveDialog*>(QApplication::activeModalWidget());
            if (armed_ && dialog) {
                ++shown;
                dialog->reject();
            }
        });
        timer_.start();
    }
    int shown = 0;

private:
    QTimer timer_;
    bool armed_ = false;
};

class ProductTableRunTest : public testing::PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        SetMessageInterceptor([this](const QString&, const QString& text, MessageKind) { messages << text; });
        SetQuestionInterceptor([this](const QString&, const QString&) {
            ++questions;
            return true; // replace the file
        });
        SharedSaveParams() = TRLSaveParams{};
        SetProductTableOutputs({table.output(kWorkbook, {".xlsx"}, true), table.output(kPhonePage, {".html"}, false)});
        storage = testing::madeUpStorage(3);
    }
    void TearDown() override
    {
        SetProductTableOutputs({});
        SetPreviewShownHook({});
        SharedSaveParams() = TRLSaveParams{};
        SetQuestionInterceptor({});
        SetMessageInterceptor({});
        PreviewTest::TearDown();
    }

    // Opens the preview modally and runs during on it once it is up; closes it after.
    void withPreview(const std::function<void(TRLPreviewForm&)>& during)
    {
        SetPreviewShownHook([&during](TRLPreviewForm& form) {
            during(form);
            form.close();
        });
        OpenPreviewWindow(storage, PreviewSettings{});
        SetPreviewShownHook({});
    }

    // Presses the save button; the dialog saves format under name.
    void save(TRLPreviewForm& form, const QString& format, const QString& name, bool background)
    {
        whenShown<TRLSaveDialog>([format, name, background](TRLSaveDialog& dialog) {
            auto* formats = child<QComboBox>(dialog, "ComboBoxFilters");
            formats->setCurrentIndex(formats->findText(format));
            child<QLineEdit>(dialog, "EditFileName")->setText(name);
            child<QCheckBox>(dialog, "CheckBoxSaveInBackground")->setChecked(background);
            child<QPushButton>(dialog, "ButtonSave")->click();
        });
        testing::pressButton(form, "SpeedButtonSave");
    }

    QStringList folderEntries() const
    {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QString path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    HeldTable table;
    std::shared_ptr<TRLGraphicStorage> storage;
    QStringList messages;
    int questions = 0;
};

// What the user sees while a foreground save holds at row 450 of 900, in each
// language: the saves' progress window, modal, counting the products written.
TEST_F(ProductTableRunTest, AForegroundSaveCountsTheProductsUnderAModalProgressWindowWhileThePreviewPaints)
{
    struct Case {
        int language;
        const char* caption;
        const char* line;
        const char* cancel;
    };
    const Case cases[] = {
        {kLanguagePortuguese, "Salvando o relatório...", "450 de 900 produtos gravados", "Cancelar"},
        {kLanguageSpanish, "Guardando el informe...", "450 de 900 productos escritos", "Cancelar"},
        {kLanguageFrench, "Enregistrement du rapport...", "450 sur 900 produits écrits", "Annuler"},
        {kLanguageEnglish, "Saving report...", "450 of 900 products written", "Cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        ChooseLocaleTexts(c.language);
        table.heldAt = 450;
        table.released = false;
        const QString file = path("tabela") + QString::number(c.language) + ".xlsx";
        struct Seen {
            QString caption, line, cancel;
            int value = -1, maximum = -1;
            bool modal = false;
            int paints = 0;
        } seen;
        withPreview([&](TRLPreviewForm& form) {
            PaintCounter painted(*form.Preview().viewport());
            // While the run holds: look, ask the preview to paint, see that it does, then let the run go.
            QTimer look;
            int step = 0;
            int turns = 0;
            QObject::connect(&look, &QTimer::timeout, [&] {
                QDialog* window = progressWindow(form);
                if (!window || !table.holding)
                    return;
                // The count reaches the window a turn of the event loop after
                // the run told it; should it never come, the test still ends.
                const bool counted = window->findChild<QProgressBar*>()->value() == 450;
                if (step == 0 && !counted && ++turns < 12000)
                    return;
                if (step == 0) {
                    seen.caption = window->windowTitle();
                    seen.line = window->findChild<QLabel*>()->text();
                    seen.cancel = window->findChild<QPushButton*>()->text();
                    seen.value = window->findChild<QProgressBar*>()->value();
                    seen.maximum = window->findChild<QProgressBar*>()->maximum();
                    seen.modal = QApplication::activeModalWidget() == window;
                    painted.paints = 0;
                    form.Preview().viewport()->update();
                } else if (step > 25) {
                    seen.paints = painted.paints;
                    table.released = true;
                }
                ++step;
            });
            look.start(5);
            save(form, kWorkbook, file, false);
            EXPECT_EQ(lineCount(file), HeldTable::kRows) << "a foreground save has ended when the dialog's path returns";
            EXPECT_EQ(progressWindow(form), nullptr);
        });
        EXPECT_EQ(seen.caption.toStdString(), c.caption);
        EXPECT_EQ(seen.line.toStdString(), c.line);
        EXPECT_EQ(seen.cancel.toStdString(), c.cancel);
        EXPECT_EQ(seen.maximum, HeldTable::kRows);
        EXPECT_EQ(seen.value, 450);
        EXPECT_TRUE(seen.modal) << "the preview takes no keys or clicks meanwhile";
        EXPECT_GT(seen.paints, 0) << "but it paints";
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        messages.clear();
    }
}

TEST_F(ProductTableRunTest, CancelarLeavesTheOldFileAsItWasAndNothingBehind)
{
    struct Case {
        const char* what;
        long long heldAt;
        bool background;
    };
    const Case cases[] = {
        {"at the first step, in the foreground", 0, false},
        {"in the middle, in the foreground", 450, false},
        {"at the first step, in the background", 0, true},
        {"in the middle, in the background", 450, true},
    };
    const QString file = path("tabela.xlsx");
    const QByteArray old = "a planilha de ontem\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            QFile existing(file);
            ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
            existing.write(old);
        }
        const QStringList before = folderEntries();
        table.heldAt = c.heldAt;
        table.released = false;
        questions = 0;
        int presses = 0;
        int dialogsAfter = 0;
        withPreview([&](TRLPreviewForm& form) {
            CancelPresser presser([this] { return table.holding.load(); });
            DialogWatch comesBack;
            save(form, kWorkbook, file, c.background);
            EXPECT_TRUE(waitUntil([] { return !ProductTableRunning(); }));
            QTest::qWait(20);
            presses = presser.presses;
            dialogsAfter = comesBack.shown;
        });
        EXPECT_EQ(questions, 1) << "replacing the file was asked first";
        EXPECT_EQ(presses, 1);
        EXPECT_EQ(dialogsAfter, 0) << "Cancelar ends the save; the dialog does not come back";
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        QFile kept(file);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), old) << "the old file, byte for byte";
        EXPECT_EQ(folderEntries(), before) << "nothing else in the folder, which is also $TMPDIR here";
        messages.clear();
    }
}

TEST_F(ProductTableRunTest, ABackgroundSaveLeavesThePreviewToUseAndEndsWithTheWholeFile)
{
    table.heldAt = 450;
    const QString file = path("fundo.xlsx");
    withPreview([&](TRLPreviewForm& form) {
        save(form, kWorkbook, file, true);
        ASSERT_TRUE(ProductTableRunning()) << "the save path returned with the run going on";
        ASSERT_TRUE(waitUntil([this] { return table.holding.load(); }));
        QDialog* window = progressWindow(form);
        ASSERT_NE(window, nullptr);
        const QString line = QStringLiteral("450 de 900 produtos gravados");
        // the count reaches the window a turn of the event loop after the run told it
        waitUntil([&] { return window->findChild<QLabel*>()->text() == line; });
        EXPECT_EQ(window->findChild<QLabel*>()->text().toStdString(), line.toStdString());
        EXPECT_NE(QApplication::activeModalWidget(), window) << "the progress window leaves the preview free";

        testing::pressButton(form, "SpeedButtonNext");
        EXPECT_EQ(form.Preview().PageIndex(), 1) << "the preview pages meanwhile";
        QTest::keyClick(&form.Preview(), Qt::Key_PageDown);
        EXPECT_EQ(form.Preview().PageIndex(), 2);

        // The tables read the same data: a second one waits for the first,
        // and the dialog comes back with what was typed.
        QString nameAfterRefusal;
        whenShown<TRLSaveDialog>([&](TRLSaveDialog& dialog) {
            auto* formats = child<QComboBox>(dialog, "ComboBoxFilters");
            formats->setCurrentIndex(formats->findText(kPhonePage));
            child<QLineEdit>(dialog, "EditFileName")->setText(path("celular.html"));
            whenShown<TRLSaveDialog>([&](TRLSaveDialog& again) {
                nameAfterRefusal = child<QLineEdit>(again, "EditFileName")->text();
                again.reject();
            });
            child<QPushButton>(dialog, "ButtonSave")->click();
        });
        testing::pressButton(form, "SpeedButtonSave");
        EXPECT_EQ(messages, QStringList{QString::fromUtf8("Tabela de produtos (Excel .xlsx): uma execução desta saída "
                                                          "ainda está em andamento. Aguarde o fim e tente de novo.")});
        EXPECT_EQ(nameAfterRefusal, path("celular.html"));
        EXPECT_FALSE(QFile::exists(path("celular.html")));

        table.released = true;
        EXPECT_TRUE(waitUntil([] { return !ProductTableRunning(); }));
        EXPECT_TRUE(waitUntil([&] { return progressWindow(form) == nullptr; }));
    });
    EXPECT_EQ(lineCount(file), HeldTable::kRows);
    EXPECT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
}

// Nobody waits for a background run: its failure, or its warning of products
// without a price, is told when it ends, not before.
TEST_F(ProductTableRunTest, ABackgroundSaveTellsItsFailureOrWarningWhenItEnds)
{
    struct Case {
        const char* what;
        QString failure;
        QString warning;
        QString told;
        int lines; // in the file afterwards; -1 none
    };
    const QString failure = QString::fromUtf8("Não foi possível gravar x: disco cheio");
    const QString warning = QString::fromUtf8("3 produtos não têm preço");
    const Case cases[] = {
        {"a failure", failure, {}, failure + QLatin1Char('.'), -1},
        {"a warning", {}, warning, warning, static_cast<int>(HeldTable::kRows)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        table.heldAt = 450;
        table.released = false;
        table.failure = c.failure;
        table.warning = c.warning;
        const QString file = path(c.what) + ".xlsx";
        bool visibleWhenTold = false;
        withPreview([&](TRLPreviewForm& form) {
            save(form, kWorkbook, file, true);
            ASSERT_TRUE(waitUntil([this] { return table.holding.load(); }));
            QTest::qWait(20);
            EXPECT_TRUE(messages.isEmpty()) << "nothing is told while the run goes on";
            table.released = true;
            EXPECT_TRUE(waitUntil([this] { return !messages.isEmpty(); }));
            visibleWhenTold = form.isVisible();
        });
        EXPECT_EQ(messages, QStringList{c.told});
        EXPECT_TRUE(visibleWhenTold) << "told while the preview is open";
        EXPECT_EQ(lineCount(file), c.lines);
        messages.clear();
    }
}

TEST_F(ProductTableRunTest, ClosingThePreviewWaitsForABackgroundSave)
{
    table.heldAt = 450;
    const QString file = path("ao-fechar.xlsx");
    bool runningAtClose = false;
    withPreview([&](TRLPreviewForm& form) {
        save(form, kWorkbook, file, true);
        ASSERT_TRUE(waitUntil([this] { return table.holding.load(); }));
        runningAtClose = ProductTableRunning();
        // let the run go once the preview has gone
        QTimer::singleShot(50, [this] { table.released = true; });
    });
    EXPECT_TRUE(runningAtClose);
    EXPECT_FALSE(ProductTableRunning());
    EXPECT_EQ(lineCount(file), HeldTable::kRows) << "the run was finished before the window went";
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

} // namespace
} // namespace relata
