// The export tool in a process whose writers others use too: a run's options
// go to the writer that runs, and every writer is left as the tool found it.

#include "app/ExportTool.h"
#include "filters/FilterRegistry.h"
#include "filters/html/HTMLFilter.h"
#include "filters/pdf/PDFFilter.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "core/TempFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace relata {
namespace {

// Runs the tool in this process with another writer of the same kind already registered. The
// output shows that the option took effect, and the writers' fields afterwards show that it did
// not stay.
TEST(ExportFilterSetup, OptionsGoToTheWriterThatRunsAndNoneKeepsThem)
{
    QTemporaryDir folder;
    const QByteArray previous = qgetenv("TMPDIR");
    // Set before InitializeTempFiles and put back after FinalizeTempFiles, so the temporary files
    // of this test belong to its own folder.
    qputenv("TMPDIR", folder.path().toLocal8Bit());
    InitializeTempFiles();
    {
        // The inner block releases the storage before the tool reads the saved file.
        auto storage = TRLGraphicStorage::Create();
        for (int i = 0; i < 2; ++i) {
            auto page = std::make_shared<TRLGraphicSurface>();
            page->SetWidth(794);
            page->SetHeight(1123);
            page->TextRectEx({10, 10, 200, 30}, 10, 10, "page", 1, 1, 5);
            storage->Add(page);
        }
        storage->SaveToFile(folder.filePath("lista.rpf"));
    }
    // One option, the writer registered before the tool's own, and a check of the written output
    // that holds only if the option was used.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TRLCustomSaveFilter>()> earlier;
        QString option;
        QString output;
        std::function<bool()> written;
    };
    // A file that cannot be opened counts as not containing the bytes.
    const auto contains = [&](const QString& file, const QByteArray& bytes) {
        QFile read(folder.filePath(file));
        return read.open(QIODevice::ReadOnly) && read.readAll().contains(bytes);
    };
    // For the web pages the second file is the proof: two pages give pagina.htm and pagina1.htm
    // only when each page has its own file.
    const Case cases[] = {
        {"compressed PDF", [] { return std::make_unique<TRLPDFFilter>("Earlier"); }, "--compress", "lista.pdf",
         [&] { return contains("lista.pdf", "/FlateDecode"); }},
        {"PDF with its fonts", [] { return std::make_unique<TRLPDFFilter>("Earlier"); }, "--embed-fonts", "lista.pdf",
         [&] { return contains("lista.pdf", "/FontFile2"); }},
        {"web page per page", [] { return std::make_unique<TRLHTMLFilter>("Earlier"); }, "--html-pages",
         "pagina.htm", [&] { return QFile::exists(folder.filePath("pagina1.htm")); }},
    };
    for (const Case& c : cases) {
        // Registered first, the other user's writer is the one the extension finds.
        const auto earlier = c.earlier();
        // A marker value: a run that borrowed this writer and did not restore it would leave the
        // output's name here.
        earlier->FileName = QStringLiteral("earlier");
        ExportTool tool;
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        // The first argument stands for the program's name, as in argv.
        const QStringList arguments{"listaprecos-export", "-q", c.option, "--from", folder.filePath("lista.rpf"),
                                    folder.filePath(c.output)};
        ASSERT_EQ(tool.run(arguments, outStream, errStream), ExportTool::Done) << c.name << ": " << err.toStdString();
        EXPECT_TRUE(c.written()) << c.name;
        EXPECT_EQ(earlier->FileName.toStdString(), "earlier") << c.name;
        // The run is quiet, yet the other user's writer must still have its progress switched on.
        EXPECT_TRUE(earlier->ShowProgress) << c.name;
        // Looks at all registered writers, the earlier one and those the tool uses, and picks the
        // fields to check by their type.
        for (TRLCustomSaveFilter* filter : FilterRegistry::Instance().SaveFilters()) {
            if (const auto* pdf = dynamic_cast<TRLPDFFilter*>(filter)) {
                EXPECT_FALSE(pdf->CompressContentStreams) << c.name << ": " << pdf->Name();
                EXPECT_FALSE(pdf->EmbedFonts) << c.name << ": " << pdf->Name();
            }
            if (const auto* html = dynamic_cast<TRLHTMLFilter*>(filter)) {
                EXPECT_EQ(html->DocumentStyle, dsCSS2) << c.name << ": " << html->Name();
            }
        }
    }
    FinalizeTempFiles();
    qputenv("TMPDIR", previous);
}

} // namespace
} // namespace relata
