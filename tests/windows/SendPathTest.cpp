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

#include <utility>

namespace relata {
namespace {

using testing::child;
using testing::whenShown;

const QString kPlainPdf = QStringLiteral("Documento PDF");
const QString kSendPdf = QStringLiteral("PDF para enviar (compacto)");

QByteArray contentsOf(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SendPathTest : public testing::PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        ASSERT_TRUE(tools.isValid());
        previousPath = qgetenv("PATH");
        SetMessageInterceptor([this](const QString&, const QString& text, MessageKind) { messages << text; });
        SetQuestionInterceptor([this](const QString&, const QString& text) {
            questions << text;
            return answer;
        });
        SharedSaveParams() = TRLSaveParams{};
        pdf = std::make_unique<TRLPDFFilter>("pdf");
        send = CreateSendFilter("send");
        SetSendCompany("Loja do Jo\xE3o");
    }
    void TearDown() override
    {
        send.reset();
        pdf.reset();
        SetSendCompany({});
        SharedSaveParams() = TRLSaveParams{};
        SetQuestionInterceptor({});
        SetMessageInterceptor({});
        qputenv("PATH", previousPath);
        PreviewTest::TearDown();
    }

    // An xdg-email on PATH that writes its arguments, one a line, and exits
    // with status; none at all when status is negative.
    void standInMailer(int status)
    {
        const QString script = tools.filePath(QStringLiteral("xdg-email"));
        QFile::remove(script);
        if (status >= 0) {
            QFile file(script);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\nexit %2\n")
                           .arg(recordFile(), QString::number(status))
                           .toUtf8());
            file.close();
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        // Only the stand-in's folder and the system's, so a real xdg-email is never reached.
        const QByteArray system = status >= 0 ? QByteArray("/usr/bin:/bin") : QByteArray("/nonexistent");
        qputenv("PATH", tools.path().toLocal8Bit() + ':' + system);
    }
    QString recordFile() const { return tools.filePath(QStringLiteral("arguments.txt")); }
    QStringList recordedArguments() const
    {
        QStringList lines = QString::fromUtf8(contentsOf(recordFile())).split(u'\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    std::unique_ptr<TRLPreviewForm> preview(int pages, const std::string& title = {})
    {
        storage = testing::madeUpStorage(pages);
        storage->SetTitle(title);
        return testing::shownPreview(storage);
    }
    static void press(TRLPreviewForm& form, const char* button) { testing::pressButton(form, button); }
    QString path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    QTemporaryDir tools;
    QByteArray previousPath;
    std::unique_ptr<TRLPDFFilter> pdf;
    std::unique_ptr<TRLPDFFilter> send;
    std::shared_ptr<TRLGraphicStorage> storage;
    QStringList messages;
    QStringList questions;
    bool answer = false;
};

TEST_F(SendPathTest, TheFileIsNamedAfterTheListAndTheDate)
{
    struct Case {
        const char* title; // Windows-1252
        const char* expected;
    };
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
    ASSERT_TRUE(button->isEnabled());
    press(*form, "SpeedButtonSend");

    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(questions.isEmpty()) << questions.join('\n').toStdString();
    const QStringList arguments = recordedArguments();
    ASSERT_EQ(arguments.size(), 5) << arguments.join(' ').toStdString();
    EXPECT_EQ(arguments[0], "--utf8") << "the subject's accents reach the mail program whatever the locale";
    EXPECT_EQ(arguments[1], "--attach");
    EXPECT_EQ(arguments[3], "--subject");
    EXPECT_EQ(arguments[4], QString::fromUtf8("Lista de Preços - Loja do João"));

    const QFileInfo sent(arguments[2]);
    EXPECT_EQ(sent.fileName(), "precos-de-verao-" + QDate::currentDate().toString(Qt::ISODate) + ".pdf");
    const QByteArray bytes = contentsOf(sent.filePath());
    EXPECT_TRUE(bytes.startsWith("%PDF")) << bytes.left(16).toStdString();
    EXPECT_TRUE(bytes.contains("/FlateDecode")) << "the PDF for sending is compact";
    const QFileInfo privateFolder(sent.path());
    EXPECT_NE(QDir(privateFolder.filePath()).canonicalPath(), QDir(folder.path()).canonicalPath())
        << "a folder of its own, not the shared temporary one";
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(privateFolder.permissions() & others, 0) << "the folder is its owner's alone";
    EXPECT_TRUE(RegisteredTempFiles().contains(sent.filePath())) << "removed when the program ends";
    EXPECT_TRUE(send->FileName.isEmpty()) << "the save dialog does not inherit the private name";
}

TEST_F(SendPathTest, WithoutAMailProgramTheUserIsToldAndOfferedTheSaveDialog)
{
    struct Case {
        const char* what;
        int status; // negative: no xdg-email at all
        bool yes;
    };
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
        SharedSaveParams() = TRLSaveParams{};
        const QString target = path("enviar.pdf");
        QFile::remove(target);
        auto form = preview(2);
        bool offered = false;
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
    const Case cases[] = {
        {"kept as offered", {}, nullptr, nullptr, true, true},
        {"pages 2 to 3 chosen", {}, "2", "3", false, true},
        {"every page typed as a range", {}, "1", "3", true, true},
        {"the plain PDF chosen", kPlainPdf, nullptr, nullptr, false, false},
    };
    const QByteArray mark = "\n% added after the send wrote it\n";
    const QString proposed
        = QDir::current().absoluteFilePath("lista-de-precos-" + QDate::currentDate().toString(Qt::ISODate) + ".pdf");
    for (const Case& c : cases) {
        standInMailer(3);
        answer = true;
        SharedSaveParams() = TRLSaveParams{};
        const QString target = path("salvo.pdf");
        QFile::remove(target);
        auto form = preview(3);
        QString shownName;
        whenShown<TRLSaveDialog>([&](TRLSaveDialog& dialog) {
            shownName = child<QLineEdit>(dialog, "EditFileName")->text();
            const QStringList sent = RegisteredTempFiles().filter(QStringLiteral(".pdf"));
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
                for (auto [name, text] : {std::pair{"EditFromPage", c.from}, std::pair{"EditToPage", c.to}}) {
                    auto* box = child<QLineEdit>(dialog, name);
                    box->selectAll();
                    QTest::keyClicks(box, QString::fromLatin1(text));
                }
            }
            child<QLineEdit>(dialog, "EditFileName")->setText(target);
            child<QPushButton>(dialog, "ButtonSave")->click();
        });
        press(*form, "SpeedButtonSend");

        EXPECT_TRUE(messages.isEmpty()) << c.what << ": " << messages.join('\n').toStdString();
        EXPECT_EQ(shownName.toStdString(), proposed.toStdString()) << c.what;
        const QByteArray saved = contentsOf(target);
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
            const QStringList expected = {QStringLiteral("Padrão"), kPlainPdf, kSendPdf,
                                          QStringLiteral("Página da Web")};
            for (int i = 0; i < expected.size(); ++i)
                EXPECT_EQ(formats->itemText(i), expected[i]) << c.what << ", item " << i;
            formats->setCurrentIndex(formats->findText(c.format));
            child<QLineEdit>(dialog, "EditFileName")->setText(path(c.name));
            child<QPushButton>(dialog, "ButtonSave")->click();
        });
        press(*form, "SpeedButtonSave");
        EXPECT_TRUE(messages.isEmpty()) << c.what << ": " << messages.join('\n').toStdString();
        QString written = path(c.name);
        if (QFileInfo(written).suffix().isEmpty())
            written += QStringLiteral(".pdf");
        const QByteArray bytes = contentsOf(written);
        EXPECT_TRUE(bytes.startsWith("%PDF")) << c.what;
        EXPECT_EQ(bytes.contains("/FlateDecode"), c.compressed) << c.what;
        EXPECT_EQ(SharedSaveParams().Filter, c.kept) << c.what;

        QString shown;
        whenShown<TRLSaveDialog>([&](TRLSaveDialog& dialog) {
            shown = child<QComboBox>(dialog, "ComboBoxFilters")->currentText();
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

} // namespace
} // namespace relata
