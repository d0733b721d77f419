// The preview's send button and the PDF for sending in the save dialog,
// driven as a user would with Qt Test. A stand-in xdg-email on PATH records
// what it was asked to do.

#include "windows/MessageBoxes.h"
#include "windows/PreviewForm.h"
#include "windows/SaveDialog.h"
#include "windows/SaveParams.h"
#include "windows/SavePath.h"
#include "windows/SendPath.h"
#include "filters/html/HTMLFilter.h"
#include "filters/pdf/PDFFilter.h"
#include "pagemodel/GraphicStorage.h"
#include "core/TempFiles.h"
#include "tests/support/DialogTestSupport.h"
#include "tests/support/PreviewTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

namespace relata {
namespace {

using testing::child;
using testing::whenShown;

// Both are compared with the texts of the dialog's format list and looked up in it by findText,
// which gives -1 for a text not listed, so they must match those texts letter for letter.
const QString kPlainPdf = QStringLiteral("Documento PDF");
const QString kSendPdf = QStringLiteral("PDF para enviar (compacto)");

// A file that cannot be opened reads as empty. A check for %PDF then fails, but a check that
// something is absent would pass, so the tests pair the two.
QByteArray contentsOf(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// lstat looks at the entry itself, so a symbolic link counts as present whatever became of its
// target, where QFile::exists would answer for the target.
bool existsAsItIs(const QString& name)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(name).constData(), &status) == 0;
}

// Gives the permission bits without the file type. A name that cannot be read gives 07777, which
// is none of the modes expected below, so a missing file fails the comparison.
unsigned modeOf(const QString& name)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(name).constData(), &status) == 0 ? status.st_mode & 07777 : 07777;
}

// Gives name (a link itself, not what it leads to) the time of hoursAgo.
void ageBy(const QString& name, int hoursAgo)
{
    // An hour is 3600 seconds, so 25 hours ago is 90000 seconds before now. The same time is set
    // as the last access and the last modification.
    const timespec when{std::time(nullptr) - hoursAgo * 3600L, 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(name).constData(), times, AT_SYMLINK_NOFOLLOW), 0)
        << name.toStdString();
}

// The fixture sends the program's two outside contacts to temporary folders: PATH leads to a
// script that records its arguments, and XDG_CACHE_HOME to the folder where attachments are kept.
// A test chooses how the script ends with standInMailer, opens a preview, presses a button, and
// then reads the record, the kept files and the collected messages and questions.
class SendPathTest : public testing::PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        ASSERT_TRUE(tools.isValid());
        ASSERT_TRUE(cacheHome.isValid());
        // Both variables belong to the whole process, so they are read before anything changes
        // them and put back in TearDown.
        previousPath = qgetenv("PATH");
        previousCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", cacheHome.path().toLocal8Bit());
        SetMessageInterceptor([this](const QString&, const QString& text, MessageKind) { messages << text; });
        // The answer is read when the question comes, not when the interceptor is set, so a test
        // may change it between one press and the next.
        SetQuestionInterceptor([this](const QString&, const QString& text) {
            questions << text;
            return answer;
        });
        SharedSaveParams() = TRLSaveParams{};
        // The plain writer is made before the one for sending. The tests rely on that order: it
        // decides their places in the format list and which of them gets a .pdf name when neither
        // was picked.
        pdf = std::make_unique<TRLPDFFilter>("pdf");
        send = CreateSendFilter("send");
        // The company name goes in as Windows-1252, \xE3 being ã; the send test expects it back in
        // the subject as João.
        SetSendCompany("Loja do Jo\xE3o");
    }
    void TearDown() override
    {
        // SharedSaveParams().Filter may still hold the address of one of these writers after a
        // save. The assignment below clears it, so the next test does not start with a writer that
        // is gone.
        send.reset();
        pdf.reset();
        SetSendCompany({});
        SharedSaveParams() = TRLSaveParams{};
        SetQuestionInterceptor({});
        SetMessageInterceptor({});
        qputenv("PATH", previousPath);
        // qgetenv gives a null array for a variable that was not set and an empty one for a
        // variable set to nothing. Only the first is unset again, so the environment ends as it
        // began.
        if (previousCache.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", previousCache);
        PreviewTest::TearDown();
    }

    // An xdg-email on PATH that writes its arguments, one a line, and exits
    // with status; none at all when status is negative.
    void standInMailer(int status)
    {
        const QString script = tools.filePath(QStringLiteral("xdg-email"));
        // Removed whatever the status, as a test may call this several times: with a negative
        // status this alone takes away the script of an earlier call.
        QFile::remove(script);
        if (status >= 0) {
            QFile file(script);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Both values go in with one arg call, so a %2 within the path would not be taken for
            // a place to fill. The single > makes each run replace the record of the run before.
            file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\nexit %2\n")
                           .arg(recordFile(), QString::number(status))
                           .toUtf8());
            // Closed before it is run, so that its bytes are on disk and it is no longer open for
            // writing, which would keep the system from executing it.
            file.close();
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        // Only the stand-in's folder and the system's, so a real xdg-email is never reached.
        const QByteArray system = status >= 0 ? QByteArray("/usr/bin:/bin") : QByteArray("/nonexistent");
        // The fixture's folder stands first, so its script is found before one of the same name in
        // the system's folders.
        qputenv("PATH", tools.path().toLocal8Bit() + ':' + system);
    }
    QString recordFile() const { return tools.filePath(QStringLiteral("arguments.txt")); }
    QStringList recordedArguments() const
    {
        // Each argument ends with a newline, so splitting leaves one empty item at the end:
        // "a\nb\n" gives a, b and an empty text, and the last is dropped. A missing record gives
        // an empty list, which the size checks of the tests catch.
        QStringList lines = QString::fromUtf8(contentsOf(recordFile())).split(u'\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    // The title is in Windows-1252. Left empty, the file written by a send gets the default name,
    // lista-de-precos and the date. The storage stays in the fixture until the next call replaces
    // it.
    std::unique_ptr<TRLPreviewForm> preview(int pages, const std::string& title = {})
    {
        storage = testing::madeUpStorage(pages);
        storage->SetTitle(title);
        return testing::shownPreview(storage);
    }
    static void press(TRLPreviewForm& form, const char* button) { testing::pressButton(form, button); }
    QString path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
    // Where the attachments are kept: the user's cache folder.
    QString sendCache() const { return cacheHome.filePath(QStringLiteral("relata/send")); }
    // The attachments kept there, oldest folder name first.
    QStringList keptAttachments() const
    {
        QStringList files;
        // A cache folder not made yet gives an empty list. Files with a name starting with a dot
        // are left out, since QDir lists hidden ones only when asked.
        for (const QString& send : QDir(sendCache()).entryList({QStringLiteral("send-*")}, QDir::Dirs, QDir::Name)) {
            const QDir sendFolder(sendCache() + u'/' + send);
            for (const QString& file : sendFolder.entryList({QStringLiteral("*.pdf")}, QDir::Files))
                files << sendFolder.filePath(file);
        }
        return files;
    }

    QTemporaryDir tools;
    QTemporaryDir cacheHome;
    QByteArray previousPath;
    QByteArray previousCache;
    std::unique_ptr<TRLPDFFilter> pdf;
    std::unique_ptr<TRLPDFFilter> send;
    std::shared_ptr<TRLGraphicStorage> storage;
    QStringList messages;
    QStringList questions;
    // By default the user declines, so a question no test expected does not open a save dialog
    // that nothing would close.
    bool answer = false;
};

TEST_F(SendPathTest, TheFileIsNamedAfterTheListAndTheDate)
{
    struct Case {
        const char* title; // Windows-1252
        const char* expected;
    };
    // Accents are dropped, capitals lowered, and each run of other characters becomes one hyphen,
    // with none left at the ends: "Preços: Verão/2027!" gives precos-verao-2027, then the date. No
    // slash or dot of the title survives, so ../../etc/passwd cannot lead out of the folder. A
    // title with no letter or digit, such as "¿?", falls back to lista-de-precos.
    const Case cases[] = {
        {"", "lista-de-precos-2026-12-15.pdf"},
        {"  ", "lista-de-precos-2026-12-15.pdf"},
        {"Lista de Pre\xE7os", "lista-de-precos-2026-12-15.pdf"},
        {"Pre\xE7os: Ver\xE3o/2027!", "precos-verao-2027-2026-12-15.pdf"},
        {"../../etc/passwd", "etc-passwd-2026-12-15.pdf"},
        {"\xBF?", "lista-de-precos-2026-12-15.pdf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendFileName(c.title, QDate(2026, 12, 15)), QString::fromLatin1(c.expected)) << c.title;
}

TEST_F(SendPathTest, SendWritesTheCompactPdfPrivatelyAndHandsItToTheMailProgram)
{
    standInMailer(0);
    auto form = preview(3, "Pre\xE7os de Ver\xE3o");
    QToolButton* button = form->findChild<QToolButton*>(QStringLiteral("SpeedButtonSend"));
    // A click on a disabled button does nothing, and the failure would show only later, as a
    // missing record.
    ASSERT_TRUE(button->isEnabled());
    press(*form, "SpeedButtonSend");

    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(questions.isEmpty()) << questions.join('\n').toStdString();
    const QStringList arguments = recordedArguments();
    // One option for the encoding and two options with a value each make five. The record has one
    // argument a line, so a path or subject split at its spaces would raise the count. The test
    // stops on another number because it reads items 0 to 4 next.
    ASSERT_EQ(arguments.size(), 5) << arguments.join(' ').toStdString();
    EXPECT_EQ(arguments[0], "--utf8") << "the subject's accents reach the mail program whatever the locale";
    EXPECT_EQ(arguments[1], "--attach");
    EXPECT_EQ(arguments[3], "--subject");
    // The subject is made from the company's name. The title of the list, Preços de Verão, appears
    // only in the file name.
    EXPECT_EQ(arguments[4], QString::fromUtf8("Lista de Preços - Loja do João"));

    const QFileInfo sent(arguments[2]);
    EXPECT_EQ(sent.fileName(), "precos-de-verao-" + QDate::currentDate().toString(Qt::ISODate) + ".pdf");
    const QByteArray bytes = contentsOf(sent.filePath());
    EXPECT_TRUE(bytes.startsWith("%PDF")) << bytes.left(16).toStdString();
    // The names of a PDF stream's filters stand in plain text before its compressed bytes, so a
    // search of the raw file tells whether anything in it is compressed.
    EXPECT_TRUE(bytes.contains("/FlateDecode")) << "the PDF for sending is compact";
    EXPECT_EQ(QFileInfo(sent.path()).path(), sendCache()) << "a folder of its own in the user's cache folder";
    EXPECT_TRUE(QFileInfo(sent.path()).fileName().startsWith("send-")) << sent.path().toStdString();
    struct Case {
        QString name;
        unsigned mode;
    };
    // Each level from relata down to the file is checked, as the folders are made by the send as
    // well: 0700 lets only the owner enter, 0600 lets only the owner read and write.
    const Case cases[] = {
        {cacheHome.filePath("relata"), 0700},
        {sendCache(), 0700},
        {sent.path(), 0700},
        {sent.filePath(), 0600},
    };
    for (const Case& c : cases)
        EXPECT_EQ(modeOf(c.name), c.mode) << c.name.toStdString() << ": the user's alone";
    EXPECT_FALSE(RegisteredTempFiles().contains(sent.filePath())) << "the mail program may still read it after the end";
    EXPECT_TRUE(send->FileName.isEmpty()) << "the save dialog does not inherit the private name";
}

TEST_F(SendPathTest, WithoutAMailProgramTheUserIsToldAndOfferedTheSaveDialog)
{
    struct Case {
        const char* what;
        int status; // negative: no xdg-email at all
        bool yes;
    };
    // A failing xdg-email and a missing one must end alike, in one question. The third case fails
    // as the first does but answers no, so only the answer makes the difference.
    const Case cases[] = {
        {"xdg-email finds no mail program", 3, true},
        {"xdg-email is not installed", -1, true},
        {"the user declines to save", 3, false},
    };
    for (const Case& c : cases) {
        standInMailer(c.status);
        messages.clear();
        questions.clear();
        answer = c.yes;
        // The preselected format must come from the offer and not from the save of the case
        // before, and the target must not be left from it either: the last case expects no file
        // under the same name.
        SharedSaveParams() = TRLSaveParams{};
        const QString target = path("enviar.pdf");
        QFile::remove(target);
        auto form = preview(2);
        bool offered = false;
        // The dialog is driven only where the answer is yes; after a no, the absence of the target
        // file shows that nothing was saved.
        if (c.yes) {
            whenShown<TRLSaveDialog>([&](TRLSaveDialog& dialog) {
                offered = true;
                EXPECT_EQ(child<QComboBox>(dialog, "ComboBoxFilters")->currentText(), kSendPdf) << c.what;
                child<QLineEdit>(dialog, "EditFileName")->setText(target);
                child<QPushButton>(dialog, "ButtonSave")->click();
            });
        }
        press(*form, "SpeedButtonSend");

        EXPECT_TRUE(messages.isEmpty()) << c.what << ": " << messages.join('\n').toStdString();
        ASSERT_EQ(questions.size(), 1) << c.what;
        EXPECT_TRUE(questions[0].startsWith(QString::fromUtf8("Nenhum programa de e-mail respondeu por meio de xdg-email")))
            << questions[0].toStdString();
        EXPECT_EQ(offered, c.yes) << c.what;
        EXPECT_EQ(QFile::exists(target), c.yes) << c.what;
        if (c.yes) {
            EXPECT_TRUE(contentsOf(target).contains("/FlateDecode")) << c.what << ": saved as the PDF for sending";
            // The parameters hold the very writer that wrote. An ordinary save after the failed
            // send thus starts from the PDF for sending.
            EXPECT_EQ(SharedSaveParams().Filter, send.get()) << c.what << ": kept for the next save";
        }
    }
}

// The save dialog offered after a failed send proposes the name of the PDF
// the send wrote and, kept as it is, saves that file: a mark added to it
// after it was written shows in the saved file. Another format or a page
// range writes anew.
TEST_F(SendPathTest, TheFallbackProposesTheSendNameAndSavesThePdfAlreadyWritten)
{
    struct Case {
        const char* what;
        QString format; // empty: the PDF for sending, as offered
        const char* from;
        const char* to; // with from: "Páginas"
        bool copied;
        bool compressed;
    };
    // The preview has three pages. A range of 1 to 3 covers them all, so the file already written
    // still serves, while 2 to 3 needs a new one. The plain PDF has other contents, so it is
    // written anew and without compression.
    const Case cases[] = {
        {"kept as offered", {}, nullptr, nullptr, true, true},
        {"pages 2 to 3 chosen", {}, "2", "3", false, true},
        {"every page typed as a range", {}, "1", "3", true, true},
        {"the plain PDF chosen", kPlainPdf, nullptr, nullptr, false, false},
    };
    // A line starting with % is a comment in a PDF. Put after the end of the file already written,
    // it can reach the saved file only if that file was copied; one written anew has no trace of
    // it.
    const QByteArray mark = "\n% added after the send wrote it\n";
    // The dialog proposes the same file name the send used, but in the working folder and not in
    // the private cache folder. The preview has no title, so the name starts with lista-de-precos.
    const QString proposed
        = QDir::current().absoluteFilePath("lista-de-precos-" + QDate::currentDate().toString(Qt::ISODate) + ".pdf");
    for (const Case& c : cases) {
        standInMailer(3);
        answer = true;
        SharedSaveParams() = TRLSaveParams{};
        QDir(sendCache()).removeRecursively(); // this case's attachment is the only one
        const QString target = path("salvo.pdf");
        QFile::remove(target);
        auto form = preview(3);
        QString shownName;
        whenShown<TRLSaveDialog>([&](TRLSaveDialog& dialog) {
            // Read before anything in the dialog changes, since the target's name replaces the
            // proposal further down.
            shownName = child<QLineEdit>(dialog, "EditFileName")->text();
            // The file is there while the dialog is open, because the send writes it before it
            // tries the mail program and offers the save only afterwards.
            const QStringList sent = keptAttachments();
            ASSERT_FALSE(sent.isEmpty()) << c.what << ": the send wrote its PDF";
            QFile written(sent.last());
            ASSERT_TRUE(written.open(QIODevice::Append));
            written.write(mark);
            written.close();
            if (!c.format.isEmpty()) {
                auto* formats = child<QComboBox>(dialog, "ComboBoxFilters");
                formats->setCurrentIndex(formats->findText(c.format));
            }
            if (c.from) {
                // The numbers are typed key by key, as setText would not emit textEdited, the
                // signal of a change made by the user. Selecting the old text first lets the new
                // number replace it rather than add to it.
                for (auto [name, text] : {std::pair{"EditFromPage", c.from}, std::pair{"EditToPage", c.to}}) {
                    auto* box = child<QLineEdit>(dialog, name);
                    box->selectAll();
                    QTest::keyClicks(box, QString::fromLatin1(text));
                }
            }
            // Set after the format and the range, so that this is the name in the box when the
            // save button is clicked.
            child<QLineEdit>(dialog, "EditFileName")->setText(target);
            child<QPushButton>(dialog, "ButtonSave")->click();
        });
        press(*form, "SpeedButtonSend");

        EXPECT_TRUE(messages.isEmpty()) << c.what << ": " << messages.join('\n').toStdString();
        EXPECT_EQ(shownName.toStdString(), proposed.toStdString()) << c.what;
        const QByteArray saved = contentsOf(target);
        // Needed beside the two checks below: a file that was not saved reads as empty, and the
        // case of the plain PDF, which expects neither the mark nor compression, would otherwise
        // pass.
        EXPECT_TRUE(saved.startsWith("%PDF")) << c.what;
        EXPECT_EQ(saved.endsWith(mark), c.copied) << c.what;
        EXPECT_EQ(saved.contains("/FlateDecode"), c.compressed) << c.what;
        EXPECT_FALSE(QFile::exists(proposed)) << c.what << ": nothing is written under the name only proposed";
    }
}

TEST_F(SendPathTest, TheSaveDialogListsThePdfForSendingAfterThePlainOneAndKeepsTheChoice)
{
    TRLHTMLFilter web; // made after both PDF writers, listed after them
    auto form = preview(2);
    struct Case {
        const char* what;
        QString format; // as picked in the list
        const char* name;
        bool compressed;
        TRLCustomSaveFilter* kept; // the writer that wrote, kept for the next save
        QString shownNext;
    };
    // The parameters are not reset between the cases, so each starts from what the last one kept.
    // In the first, the name decides over the default format: padrao.pdf goes to the plain PDF
    // writer, and the next dialog shows that writer and no longer Padrão.
    const Case cases[] = {
        {"the default with a .pdf name is the plain PDF", QStringLiteral("Padrão"), "padrao.pdf", false, pdf.get(),
         kPlainPdf},
        {"picked in the list", kSendPdf, "enviar.pdf", true, send.get(), kSendPdf},
        {"picked, without extension", kSendPdf, "enviar2", true, send.get(), kSendPdf},
        {"the plain one picked", kPlainPdf, "plano.pdf", false, pdf.get(), kPlainPdf},
    };
    for (const Case& c : cases) {
        whenShown<TRLSaveDialog>([&](TRLSaveDialog& dialog) {
            auto* formats = child<QComboBox>(dialog, "ComboBoxFilters");
            // The default comes first, then the writers in the order they were made.
            const QStringList expected = {QStringLiteral("Padrão"), kPlainPdf, kSendPdf,
                                          QStringLiteral("Página da Web")};
            // An index past the end of the list gives an empty text, so a missing entry fails the
            // comparison without stopping the loop.
            for (int i = 0; i < expected.size(); ++i)
                EXPECT_EQ(formats->itemText(i), expected[i]) << c.what << ", item " << i;
            formats->setCurrentIndex(formats->findText(c.format));
            child<QLineEdit>(dialog, "EditFileName")->setText(path(c.name));
            child<QPushButton>(dialog, "ButtonSave")->click();
        });
        press(*form, "SpeedButtonSave");
        EXPECT_TRUE(messages.isEmpty()) << c.what << ": " << messages.join('\n').toStdString();
        QString written = path(c.name);
        // A name typed without an extension gets the one of its format, so enviar2 is looked for
        // as enviar2.pdf.
        if (QFileInfo(written).suffix().isEmpty())
            written += QStringLiteral(".pdf");
        const QByteArray bytes = contentsOf(written);
        EXPECT_TRUE(bytes.startsWith("%PDF")) << c.what;
        EXPECT_EQ(bytes.contains("/FlateDecode"), c.compressed) << c.what;
        // The addresses are compared because both PDF writers are of the same class, and the type
        // alone would not tell them apart.
        EXPECT_EQ(SharedSaveParams().Filter, c.kept) << c.what;

        QString shown;
        whenShown<TRLSaveDialog>([&](TRLSaveDialog& dialog) {
            shown = child<QComboBox>(dialog, "ComboBoxFilters")->currentText();
            // Closed without saving: this second opening serves only to read the format proposed.
            dialog.reject();
        });
        press(*form, "SpeedButtonSave");
        EXPECT_EQ(shown, c.shownNext) << c.what << ": the next save starts from the writer that wrote";
    }
}

TEST_F(SendPathTest, AnExtensionTwoWritersClaimGoesToThePickedOneElseToTheFirst)
{
    TRLHTMLFilter web;
    struct Case {
        const char* name;
        TRLCustomSaveFilter* selected;
        TRLCustomSaveFilter* writer;
    };
    // The picked writer wins if it claims the extension, in capitals or not. Picking the web
    // writer for lista.pdf does not help it, as it does not claim .pdf, so the first PDF writer
    // gets the file; lista.htm goes to the web writer even with a PDF picked. A name without an
    // extension stays with the picked writer. SettleSaveFormat is called directly, without a
    // dialog.
    const Case cases[] = {
        {"lista.pdf", nullptr, pdf.get()},
        {"lista.pdf", send.get(), send.get()},
        {"lista.PDF", send.get(), send.get()},
        {"lista.pdf", &web, pdf.get()},
        {"lista.htm", send.get(), &web},
        {"lista", send.get(), send.get()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettleSaveFormat(QString::fromLatin1(c.name), c.selected).filter, c.writer) << c.name;
}

// Many mail programs return at once and read the attachment later, or only
// when the message goes: the attachment stays after the preview, the end of
// the program and a termination signal have removed the program's own
// temporary files.
TEST_F(SendPathTest, TheAttachmentOutlivesThePreviewAndTheProgram)
{
    standInMailer(0);
    auto form = preview(2);
    press(*form, "SpeedButtonSend");
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    const QStringList arguments = recordedArguments();
    ASSERT_EQ(arguments.size(), 5) << arguments.join(' ').toStdString();
    const QString attachment = arguments[2];
    // The preview is closed first, so that what its own end removes is part of the test too.
    form.reset();

    // What a termination signal does to the temporary files, in a copy of this process.
    EXPECT_EXIT(std::raise(SIGTERM), ::testing::KilledBySignal(SIGTERM), "");
    // The copy of the process died, but it worked on the same disk: anything its cleaning removed
    // would be missing here as well.
    EXPECT_TRUE(contentsOf(attachment).startsWith("%PDF")) << "after a termination signal";

    FinalizeTempFiles(); // what the program's end does
    EXPECT_TRUE(contentsOf(attachment).startsWith("%PDF")) << "after the program's end";
    // Also leaves the temporary files set up again for whatever runs after this test in the same
    // process.
    InitializeTempFiles();
    EXPECT_TRUE(contentsOf(attachment).startsWith("%PDF")) << "after the next start";
    // The list is compared whole, so a second file left in the cache would fail as much as a lost
    // attachment.
    EXPECT_EQ(keptAttachments(), QStringList{attachment});
}

// Two sends on the same day keep both attachments under the same name, each
// in a folder of its own: the first may not have been read yet.
TEST_F(SendPathTest, TwoSendsTheSameDayDoNotShareAFile)
{
    standInMailer(0);
    auto form = preview(2);
    press(*form, "SpeedButtonSend");
    // Read before the second press, because the next run of the script overwrites the record. If
    // neither send recorded anything, both paths are empty and the check that they differ fails.
    const QString first = recordedArguments().value(2);
    press(*form, "SpeedButtonSend");
    const QString second = recordedArguments().value(2);
    EXPECT_NE(first, second);
    EXPECT_EQ(QFileInfo(first).fileName(), QFileInfo(second).fileName());
    EXPECT_EQ(keptAttachments().size(), 2) << keptAttachments().join(' ').toStdString();
}

// The next send sweeps the attachments older than a day and keeps the fresh
// ones; it never follows a symbolic link nor removes what it did not make.
TEST_F(SendPathTest, TheNextSendSweepsStaleAttachmentsOnly)
{
    // Lies beyond the send cache and holds what the links below lead to: a file, and a folder
    // named like a send folder with an attachment in it.
    const QString outside = path("outside");
    ASSERT_TRUE(QDir().mkpath(outside + "/send-7"));
    const QString name = QStringLiteral("lista-de-precos-2026-12-15.pdf");
    enum class Kind { Folder, File, LinkToFile, LinkToFolder };
    struct Case {
        const char* what;
        QString entry; // in the send cache
        Kind kind;
        int hoursAgo;
        bool kept;
    };
    // The limit lies between 23 and 25 hours. In send-4 one fresh attachment keeps the stale one
    // and the folder; in send-5 the stale attachment goes, but notas.txt is not the program's, so
    // it stays and its folder with it. Links stay even under names the sweep looks for, as do the
    // folder outra and the plain file send-8, which only has a folder's name.
    const Case cases[] = {
        {"a stale attachment", "send-1/" + name, Kind::File, 25, false},
        {"its folder", "send-1", Kind::Folder, 25, false},
        {"a stale working name", "send-2/." + name + ".~123.tmp", Kind::File, 48, false},
        {"its folder", "send-2", Kind::Folder, 48, false},
        {"a fresh attachment", "send-3/" + name, Kind::File, 23, true},
        {"its folder", "send-3", Kind::Folder, 23, true},
        {"a stale attachment beside a fresh one", "send-4/" + name, Kind::File, 30, true},
        {"the fresh one", "send-4/lista-2026-12-17.pdf", Kind::File, 1, true},
        {"their folder", "send-4", Kind::Folder, 30, true},
        {"a stale attachment beside a foreign file", "send-5/" + name, Kind::File, 30, false},
        {"the foreign file", "send-5/notas.txt", Kind::File, 30, true},
        {"their folder", "send-5", Kind::Folder, 30, true},
        {"a link with an attachment's name", "send-6/" + name, Kind::LinkToFile, 30, true},
        {"its folder", "send-6", Kind::Folder, 30, true},
        {"a link with a send folder's name", "send-7", Kind::LinkToFolder, 30, true},
        {"a foreign folder", "outra/" + name, Kind::File, 30, true},
        {"its folder", "outra", Kind::Folder, 30, true},
        {"a foreign file with a send folder's name", "send-8", Kind::File, 30, true},
    };
    const QString victim = outside + "/" + name;
    for (const QString& file : {victim, outside + "/send-7/" + name}) {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly)) << file.toStdString();
        // Made as old as the links that lead to them, so that if they survive it is not because
        // they look fresh.
        ageBy(file, 30);
    }
    const QString cache = sendCache();
    for (const Case& c : cases) {
        const QString entry = cache + u'/' + c.entry;
        // An attachment's case comes before its folder's, so the folder is usually made here
        // already; mkpath succeeds on a folder that exists.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(entry).path()));
        if (c.kind == Kind::File) {
            QFile made(entry);
            ASSERT_TRUE(made.open(QIODevice::WriteOnly)) << c.what;
            made.write("%PDF-1.4\n");
        } else if (c.kind == Kind::Folder) {
            ASSERT_TRUE(QDir().mkpath(entry)) << c.what;
        } else {
            const QString target = c.kind == Kind::LinkToFile ? victim : outside + "/send-7";
            ASSERT_TRUE(QFile::link(target, entry)) << c.what;
        }
    }
    // A second pass, because making an entry renews the modification time of the folder that holds
    // it: send-4, aged before its second file was made, would look new again.
    for (const Case& c : cases) // folders last, as files change their times
        ageBy(cache + u'/' + c.entry, c.hoursAgo);

    standInMailer(0);
    auto form = preview(1);
    // The sweep is part of the send, so this one press both clears the old entries and writes a
    // new attachment among them.
    press(*form, "SpeedButtonSend");
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    for (const Case& c : cases)
        EXPECT_EQ(existsAsItIs(cache + u'/' + c.entry), c.kept) << c.what << ": " << c.entry.toStdString();
    EXPECT_TRUE(QFile::exists(victim)) << "what a link leads to is never touched";
    EXPECT_TRUE(QFile::exists(outside + "/send-7/" + name)) << "nor a folder a link leads to";
    EXPECT_TRUE(contentsOf(recordedArguments().value(2)).startsWith("%PDF")) << "and the new attachment is sent";
}

// A cache folder that is not the user's own is not written into; the user is
// told which folder it is and why, and nothing is handed to the mail program.
TEST_F(SendPathTest, ACacheFolderThatIsNotTheUsersOwnIsRefusedByName)
{
    struct Case {
        const char* what;
        const char* file; // made in place of relata/ or relata/send
        bool link;
        int language;
        const char* expected; // %1: the folder
    };
    // Each of the two levels is tried as a link and as a plain file, and each case uses another
    // language, so the text of the refusal is checked in all four. The folder named must be the
    // one at fault, relata or relata/send.
    const Case cases[] = {
        {"send/ is a symbolic link", "relata/send", true, kLanguagePortuguese,
         "A pasta %1 para anexos não é uma pasta só sua"},
        {"relata/ is a symbolic link", "relata", true, kLanguageSpanish,
         "La carpeta %1 para adjuntos no es una carpeta solo suya"},
        {"send/ is a file", "relata/send", false, kLanguageFrench,
         "Le dossier %1 des pièces jointes n'est pas un dossier à vous seul"},
        {"relata/ is a file", "relata", false, kLanguageEnglish,
         "The folder %1 for attachments is not a folder of yours alone"},
    };
    for (const Case& c : cases) {
        // The first call removes a real folder, the second a link or a file that the case before
        // put in its place. The same pair further down clears the spot for this case's entry.
        QDir(cacheHome.filePath("relata")).removeRecursively();
        QFile::remove(cacheHome.filePath("relata"));
        QDir(path("elsewhere")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(path("elsewhere")));
        ASSERT_TRUE(QDir().mkpath(cacheHome.path() + "/relata"));
        const QString made = cacheHome.filePath(c.file);
        QDir(made).removeRecursively();
        QFile::remove(made);
        if (c.link) {
            ASSERT_TRUE(QFile::link(path("elsewhere"), made)) << c.what;
        } else {
            QFile file(made);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << c.what;
        }
        standInMailer(0);
        // A record left by an earlier run would look as if the mail program had been called.
        QFile::remove(recordFile());
        messages.clear();
        // The language is chosen before the preview is made, so that the whole press runs in it.
        ChooseLocaleTexts(c.language);
        auto form = preview(1);
        press(*form, "SpeedButtonSend");
        ASSERT_EQ(messages.size(), 1) << c.what;
        const QString expected = QString::fromUtf8(c.expected).arg(cacheHome.filePath(QString::fromLatin1(c.file)));
        // Only the start is compared, as the message goes on after it.
        EXPECT_TRUE(messages[0].startsWith(expected)) << c.what << ": " << messages[0].toStdString();
        EXPECT_FALSE(QFile::exists(recordFile())) << c.what << ": nothing handed to the mail program";
        EXPECT_TRUE(QDir(path("elsewhere")).isEmpty()) << c.what << ": nothing written through the link";
    }
}

} // namespace
} // namespace relata
