// Cancelar during a save, for every writer: a save cut short writes nothing
// (the user's files keep their bytes, and no file of the run is left beside
// them or in the temporary folder), whether the run goes in the foreground or
// the background, and also where the file system has no unnamed files (the
// output is then a hidden file beside the target); a cancel that comes as
// the last page is done stops nothing, and the document is the whole one.

#include "PdfTestSupport.h"

#include "CancelOnFirstStep.h"
#include "filters/FilterProgress.h"
#include "filters/html/HTMLFilter.h"
#include "filters/xls/XLSFilter.h"
#include "core/SafeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace relata {
namespace {

using testing::CancelOnStep;
using testing::fixedMoment;
using testing::newPage;
using testing::readFile;
using testing::setFont;
using testing::storageOf;

constexpr int kPages = 3;

// Texts for the workbook, and an ellipse of its own size on each page, which
// the web pages of a file a page write as a picture file beside them.
std::shared_ptr<TRLGraphicSurface> listPage(int number)
{
    auto page = newPage();
    setFont(*page, "Arial", 10);
    page->TextRectEx({40, 40, 400, 56}, 40, 40, "Lista de pre\xE7os, p\xE1gina " + std::to_string(number), 1, 1, 4);
    for (int line = 0; line < 5; ++line) {
        const int y = 70 + line * 16;
        page->TextRectEx({40, y, 400, y + 14}, 40, y, "Produto " + std::to_string(number * 10 + line), 1, 1, 4);
        page->TextRectEx({600, y, 756, y + 14}, 600, y, std::to_string(line) + ",99", 2, 1, 4);
    }
    auto& ellipse = TRLEllipseObject::Create(*page);
    ellipse.BoundsRect = {600, 200, 640 + 10 * number, 240};
    ellipse.Brush.Color = {255, 255, 0};
    return page;
}

std::shared_ptr<TRLGraphicStorage> listPages()
{
    std::vector<std::shared_ptr<TRLGraphicSurface>> pages;
    for (int number = 1; number <= kPages; ++number)
        pages.push_back(listPage(number));
    return storageOf(pages);
}

std::unique_ptr<TRLCustomSaveFilter> pdfWriter(bool forSending)
{
    auto pdf = std::make_unique<TRLPDFFilter>();
    pdf->Clock = fixedMoment;
    pdf->CompressContentStreams = forSending;
    pdf->EmbedFonts = forSending;
    return pdf;
}

std::unique_ptr<TRLCustomSaveFilter> webPageWriter(TRLHTMLDocumentStyle style)
{
    auto html = std::make_unique<TRLHTMLFilter>();
    html->DocumentStyle = style;
    return html;
}

struct Writer {
    const char* name;
    std::function<std::unique_ptr<TRLCustomSaveFilter>()> make;
    QString fileName;
    // The files an earlier save of the whole list left, which this one replaces.
    QStringList earlierFiles;
};

const Writer kWriters[] = {
    {"PDF", [] { return pdfWriter(false); }, "lista.pdf", {"lista.pdf"}},
    {"PDF for sending", [] { return pdfWriter(true); }, "lista.pdf", {"lista.pdf"}},
    {"workbook", [] { return std::make_unique<TRLXLSFilter>(); }, "lista.xls", {"lista.xls"}},
    {"web page, one file", [] { return webPageWriter(dsCSS2); }, "lista.htm",
     {"lista.htm", "lista-img1.bmp", "lista-img2.bmp", "lista-img3.bmp"}},
    {"web pages, a file a page", [] { return webPageWriter(dsOldStyle); }, "lista.htm",
     {"lista.htm", "lista1.htm", "lista2.htm", "lista-img1.bmp", "lista-img2.bmp", "lista-img3.bmp"}},
};

struct CancelPoint {
    const char* name;
    int afterPage;
    bool wholeDocument;
};

const CancelPoint kCancelPoints[] = {
    {"cancelled after the first page", 1, false},
    {"cancelled in the middle", 2, false},
    {"cancelled as the last page is done", kPages, true},
};

// A file's bytes as a failure message shows them: short ones as they are,
// others by length and hash.
std::string shown(const std::string& bytes)
{
    if (bytes.size() <= 60)
        return bytes;
    return std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
}

using Files = std::map<std::string, std::string>; // name: shown bytes

// Outputs go to out/, the temporary folder (page caches, working files) is tmp/.
class CancelledSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkdir("out"));
        ASSERT_TRUE(QDir(folder.path()).mkdir("tmp"));
        previous = qgetenv("TMPDIR");
        qputenv("TMPDIR", folder.filePath("tmp").toLocal8Bit());
        InitializeTempFiles();
    }
    void TearDown() override
    {
        SafeFileWriter::SetUnnamedFilesAllowed(true);
        SetFilterProgressFactory(nullptr);
        FinalizeTempFiles();
        qputenv("TMPDIR", previous);
    }

    QString out(const QString& name) const { return folder.filePath("out/" + name); }

    // Every entry of a folder, hidden ones and folders included, by name.
    QStringList listing(const QString& name) const
    {
        return QDir(folder.filePath(name))
            .entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    }

    // The files of out/ with their bytes.
    Files outputs() const
    {
        Files files;
        for (const QString& name : listing("out"))
            files[name.toStdString()] = shown(readFile(out(name)));
        return files;
    }

    void putEarlierFiles(const Writer& writer)
    {
        QDir(folder.filePath("out")).removeRecursively();
        ASSERT_TRUE(QDir(folder.path()).mkdir("out"));
        for (const QString& name : writer.earlierFiles) {
            QFile file(out(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("the user's earlier " + name.toLatin1());
        }
    }

    void save(TRLCustomSaveFilter& filter, const Writer& writer, bool inBackground)
    {
        filter.FileName = out(writer.fileName);
        filter.ProcessPages(storage, 1, -1, inBackground);
        if (inBackground) {
            filter.WaitForRun();
            EXPECT_EQ(filter.LastBackgroundError(), nullptr) << "a cancel is no failure";
        }
    }

    // Saves over the earlier files of writer, cancelled at point; the files
    // must be as they were, or, for a cancel on the last page, as a save not
    // cancelled leaves them.
    void checkCancelledSave(const Writer& writer, bool inBackground, const CancelPoint& point, const std::string& name)
    {
        putEarlierFiles(writer);
        const Files earlier = outputs();
        auto filter = writer.make();
        filter->ShowProgress = true;
        SetFilterProgressFactory([&point] { return std::make_unique<CancelOnStep>(point.afterPage); });
        save(*filter, writer, inBackground);
        SetFilterProgressFactory(nullptr);
        EXPECT_TRUE(filter->Canceled) << name << ": the cancel reached the run";
        const Files afterCancel = outputs();
        if (!point.wholeDocument) {
            EXPECT_EQ(afterCancel, earlier) << name << ": the user's files are as they were, and only they";
            return;
        }
        putEarlierFiles(writer);
        auto whole = writer.make();
        whole->ShowProgress = false;
        save(*whole, writer, inBackground);
        const Files wholeFiles = outputs();
        EXPECT_EQ(afterCancel, wholeFiles) << name << ": the whole document, and nothing beside it";
        EXPECT_NE(wholeFiles.at(writer.fileName.toStdString()), earlier.at(writer.fileName.toStdString())) << name;
    }

    QTemporaryDir folder;
    QByteArray previous;
    std::shared_ptr<TRLGraphicStorage> storage;
};

TEST_F(CancelledSaveTest, ACancelledSaveWritesNothingAndOneOnTheLastPageTheWholeDocument)
{
    storage = listPages();
    const QStringList temporaryFiles = listing("tmp");
    for (const bool unnamedFiles : {true, false}) {
        SafeFileWriter::SetUnnamedFilesAllowed(unnamedFiles);
        for (const Writer& writer : kWriters) {
            for (const bool inBackground : {false, true}) {
                for (const CancelPoint& point : kCancelPoints) {
                    const std::string name = std::string(writer.name)
                        + (inBackground ? ", background, " : ", foreground, ") + point.name
                        + (unnamedFiles ? "" : ", without unnamed files");
                    checkCancelledSave(writer, inBackground, point, name);
                    EXPECT_EQ(listing("tmp").join(' ').toStdString(), temporaryFiles.join(' ').toStdString()) << name;
                }
            }
        }
    }
}

} // namespace
} // namespace relata
