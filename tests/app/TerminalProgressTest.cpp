/*
 * Checks the progress text two ways: TerminalProgress driven by hand into a string stream, then a
 * whole export run through ExportTool with its error stream captured. Both compare the exact
 * Portuguese wording and control characters, which the fixture chooses before each test body runs.
 */
#include "app/ExportTool.h"
#include "app/TerminalProgress.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "core/LocaleTexts.h"
#include "core/TempFiles.h"
#include "core/Exception.h"

#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

namespace relata {
namespace {

// Portuguese texts for the length of a test.
class PortugueseTest : public ::testing::Test {
protected:
    void SetUp() override { ChooseLocaleTexts(22); }
    void TearDown() override { ReleaseLocaleTexts(); }
};

TEST_F(PortugueseTest, TerminalProgressCountsPagesOnOneLine)
{
    QString text;
    QTextStream stream(&text);
    TerminalProgress progress(stream);
    progress.open(LocaleSaving(), [] {});
    progress.init(2);
    progress.step();
    progress.step();
    progress.close();
    // init(2) and two steps give three states, 0, 1 and 2 of 2. Each begins with a carriage
    // return, so it overwrites the one before.
    EXPECT_EQ(text, QStringLiteral("\rSalvando o relatório... Página 0 de 2"
                                   "\rSalvando o relatório... Página 1 de 2"
                                   "\rSalvando o relatório... Página 2 de 2\n"));
    EXPECT_THROW(progress.init(-1), Exception);
}

TEST_F(PortugueseTest, TheToolShowsProgressOnATerminalUnlessQuiet)
{
    QTemporaryDir folder;
    const QByteArray previous = qgetenv("TMPDIR");
    qputenv("TMPDIR", folder.path().toLocal8Bit());
    // TMPDIR is set first, so that temporary files are set up with the test's folder already in
    // the environment.
    InitializeTempFiles();
    {
        auto storage = TRLGraphicStorage::Create();
        for (int i = 0; i < 3; ++i) {
            auto page = std::make_shared<TRLGraphicSurface>();
            page->SetWidth(794);
            page->SetHeight(1123);
            page->FillRect({0, 0, 10, 10});
            storage->Add(page);
        }
        storage->SaveToFile(folder.filePath("lista.rpf"));
    }
    struct Case {
        const char* name;
        bool quiet;
        QString expected;
    };
    const Case cases[] = {
        {"terminal", false, QStringLiteral("\rSalvando o relatório... Página 0 de 2\rSalvando o relatório... Página 1 "
                                           "de 2\rSalvando o relatório... Página 2 de 2\n")},
        {"quiet", true, QString()},
    };
    for (const Case& c : cases) {
        ExportTool tool;
        // The error stream here is a string, not a terminal, so progress is asked for explicitly.
        tool.ProgressOnError = true;
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        // The file has three pages and "2-" leaves out the first, hence a total of 2, not 3.
        QStringList arguments{"listaprecos-export", "-p", "2-", "--from", folder.filePath("lista.rpf"),
                              folder.filePath("lista.pdf")};
        if (c.quiet)
            arguments << "-q";
        EXPECT_EQ(tool.run(arguments, outStream, errStream), ExportTool::Done) << c.name << ": " << err.toStdString();
        EXPECT_EQ(err, c.expected) << c.name;
    }
    FinalizeTempFiles();
    qputenv("TMPDIR", previous);
}

} // namespace
} // namespace relata
