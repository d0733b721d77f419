// listaprecos-export run as a process, as a user or a script would.

#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "pagemodel/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace relata {
namespace {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class ExportToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkdir("tmp"));
        previous = qgetenv("TMPDIR");
        qputenv("TMPDIR", tempFolder().toLocal8Bit());
        InitializeTempFiles();
        writePageFile(path("lista.rpf"), 4);
    }
    void TearDown() override
    {
        FinalizeTempFiles();
        qputenv("TMPDIR", previous);
    }

    QString path(const QString& name) const { return folder.filePath(name); }
    QString tempFolder() const { return folder.filePath("tmp"); }

    static void writePageFile(const QString& name, int pages)
    {
        auto storage = TRLGraphicStorage::Create();
        storage->SetTitle("Lista");
        for (int i = 0; i < pages; ++i) {
            auto page = std::make_shared<TRLGraphicSurface>();
            page->SetWidth(794);
            page->SetHeight(1123);
            page->TextRectEx({10, 10, 200, 30}, 10, 10, "page " + std::to_string(i + 1), 1, 1, 5);
            storage->Add(page);
        }
        storage->SaveToFile(name);
    }

    static QByteArray contents(const QString& name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Runs the tool without a display and with its own temporary folder.
    ToolRun run(const QStringList& arguments) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.insert("TMPDIR", tempFolder());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(LISTAPRECOS_EXPORT), arguments);
        ToolRun result;
        if (!process.waitForFinished(60000))
            return result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    QTemporaryDir folder;
    QByteArray previous;
};

TEST_F(ExportToolTest, ConvertsAPageFileToAPageFile)
{
    const ToolRun result = run({"--from", path("lista.rpf"), path("copy.rpf")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, "Wrote 4 pages to " + path("copy.rpf") + "\n");
    EXPECT_TRUE(result.err.isEmpty());
    EXPECT_EQ(contents(path("copy.rpf")), contents(path("lista.rpf")));
    EXPECT_TRUE(QDir(tempFolder()).isEmpty()) << "the cache file is gone";

    const ToolRun quiet = run({"-q", "-f", "RPF", "--from", path("lista.rpf"), path("copy.out")});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err.toStdString();
    EXPECT_TRUE(quiet.out.isEmpty());
    EXPECT_EQ(contents(path("copy.out")), contents(path("lista.rpf")));
}

TEST_F(ExportToolTest, PageRangeKeepsThosePagesAsTheyWere)
{
    const ToolRun result = run({"-q", "-p", "2-9", "--from", path("lista.rpf"), path("part.rpf")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    auto whole = TRLGraphicStorage::Create();
    whole->LoadFromFile(path("lista.rpf"));
    auto part = TRLGraphicStorage::Create();
    part->LoadFromFile(path("part.rpf"));
    ASSERT_EQ(part->PageCount(), 3);
    EXPECT_EQ(part->Title(), "Lista");
    for (int i = 0; i < 3; ++i) {
        const auto& text = static_cast<const TRLTextObject&>(part->GetPage(i)->Objects(0));
        EXPECT_EQ(text.Text, "page " + std::to_string(i + 2));
    }
}

TEST_F(ExportToolTest, ExitCodesTellWhatWentWrong)
{
    QFile damaged(path("damaged.rpf"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(contents(path("lista.rpf")).left(100));
    damaged.close();

    struct Case {
        const char* name;
        QStringList arguments;
        int exitCode;
        QString inMessage;
    };
    const Case cases[] = {
        {"no output", {"--from", path("lista.rpf")}, 2, "Name the OUTPUT file"},
        {"two outputs", {"--from", path("lista.rpf"), "a.rpf", "b.rpf"}, 2, "Name one OUTPUT file"},
        {"unknown option", {"--colour", "x.rpf"}, 2, "Unknown option"},
        {"format not there yet", {"-f", "pdf", "--from", path("lista.rpf"), "x.pdf"}, 2, "\"pdf\" is not available"},
        {"no format", {"--from", path("lista.rpf"), path("noextension")}, 2, "Give the format"},
        {"no page file", {path("x.rpf")}, 2, "--from PAGEFILE"},
        {"range backwards", {"-p", "3-1", "--from", path("lista.rpf"), path("x.rpf")}, 2, "page range \"3-1\""},
        {"range not numbers", {"-p", "a-b", "--from", path("lista.rpf"), path("x.rpf")}, 2, "page range"},
        {"range past the end", {"-p", "7-8", "--from", path("lista.rpf"), path("x.rpf")}, 2, "has 4 pages"},
        {"missing input", {"--from", path("none.rpf"), path("x.rpf")}, 1, "Cannot open " + path("none.rpf")},
        {"damaged input", {"--from", path("damaged.rpf"), path("x.rpf")}, 1, path("damaged.rpf") + ": "},
        {"output folder missing", {"--from", path("lista.rpf"), path("no/x.rpf")}, 3, path("no/x.rpf")},
    };
    for (const Case& c : cases) {
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name << ": " << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(c.inMessage)) << c.name << ": " << result.err.toStdString();
        if (c.exitCode == 2 && !c.arguments.contains("7-8")) {
            EXPECT_TRUE(result.err.contains("Usage:")) << c.name << ": usage goes with a usage error";
        }
        EXPECT_TRUE(result.out.isEmpty()) << c.name;
    }
    EXPECT_FALSE(QFile::exists(path("x.rpf")));
    EXPECT_TRUE(QDir(tempFolder()).isEmpty());
}

TEST_F(ExportToolTest, HelpGoesToStandardOutput)
{
    const ToolRun result = run({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out.contains("--from <PAGEFILE>"));
}

} // namespace
} // namespace relata
