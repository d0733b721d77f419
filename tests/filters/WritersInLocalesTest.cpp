// Every page writer run where the users are: with the C library's locale set
// process-wide to the user's (as the application object does), each writes
// the very bytes it writes under C. A writer that formats or reads a number
// through printf or strtod would write 0,75 for a PDF real, a width or a
// paper size, which readers refuse or read as another number.

#include "PdfTestSupport.h"

#include "filters/html/HTMLFilter.h"
#include "filters/xls/XLSFilter.h"
#include "tests/filters/XlsTestSupport.h"
#include "tests/pagemodel/PageModelTestSupport.h"
#include "tests/support/InstalledLocale.h"

#include <QBuffer>
#include <QImage>
#include <QDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace relata {
namespace {

using namespace testing;

// A picture whose every pixel is set, in the form an image object holds.
std::string pictureOfSevenByThree()
{
    QImage image(7, 3, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(30 * x, 80 * y, 200));
    }
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return "BMP" + file.toStdString();
}

// Shapes and a picture, then texts that hold numbers (which the spreadsheet
// writer may take as numbers), in fonts of several sizes at odd positions,
// so that every real a writer computes has a fraction.
std::shared_ptr<TRLGraphicStorage> pagesWithNumbers()
{
    auto first = newPage();
    first->Rectangle(11, 13, 417, 211);
    first->FillRect({21, 23, 97, 61});
    first->Polygon({{5, 7}, {61, 9}, {33, 71}});
    first->StretchDraw({301, 303, 377, 341}, pictureOfSevenByThree(), false);
    auto second = newPage();
    setFont(*second, "Arial", 7);
    addText(*second, {13, 17, 133, 31}, "Arroz 5 kg");
    addText(*second, {137, 17, 211, 31}, "16,61");
    setFont(*second, "Times New Roman", 11, 1);
    addText(*second, {13, 37, 133, 55}, "Geladeira");
    addText(*second, {137, 37, 233, 55}, "1.234.567,89");
    addText(*second, {237, 37, 301, 55}, "0.62");
    second->Rectangle(3, 5, 701, 9);
    second->SetPaperWidth(215.9);
    return storageOf({first, second});
}

using WriterRun = std::function<QByteArray(const std::shared_ptr<TRLGraphicStorage>&, const QString& folder)>;

QByteArray fileBytes(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

template <typename Filter>
QByteArray writeFile(Filter& filter, const std::shared_ptr<TRLGraphicStorage>& storage, const QString& name)
{
    filter.ShowProgress = false;
    filter.FileName = name;
    filter.ProcessPages(storage, 1, -1, false);
    return fileBytes(name);
}

QByteArray pdf(const std::shared_ptr<TRLGraphicStorage>& storage, const QString& folder, bool compressed)
{
    TRLPDFFilter filter;
    filter.Clock = fixedMoment;
    filter.CompressContentStreams = compressed;
    return writeFile(filter, storage, folder + "/lista.pdf");
}

// The document a print job sends to CUPS: fonts embedded, each page handed
// over as it is written, into a device instead of a file.
QByteArray printJob(const std::shared_ptr<TRLGraphicStorage>& storage)
{
    TRLPDFFilter filter;
    filter.Clock = fixedMoment;
    filter.EmbedFonts = true;
    filter.FlushEachPage = true;
    filter.ShowProgress = false;
    QByteArray sent;
    QBuffer queue(&sent);
    queue.open(QIODevice::WriteOnly);
    filter.WriteInto(&queue);
    filter.ProcessPages(storage, 1, -1, false);
    return sent;
}

QByteArray spreadsheet(const std::shared_ptr<TRLGraphicStorage>& storage, const QString& folder)
{
    TRLXLSFilter filter;
    filter.Options = foFindValueCells; // "16,61" read under the regional separator, as asked
    filter.DecimalSeparator = ',';
    return writeFile(filter, storage, folder + "/lista.xls");
}

// The page and every file beside it (pictures), by name.
QByteArray webPage(const std::shared_ptr<TRLGraphicStorage>& storage, const QString& folder)
{
    TRLHTMLFilter filter;
    writeFile(filter, storage, folder + "/lista.htm");
    QByteArray all;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
        all += name.toUtf8() + '\n' + fileBytes(folder + u'/' + name);
    return all;
}

QByteArray pageFile(const std::shared_ptr<TRLGraphicStorage>& storage, const QString& folder)
{
    storage->SaveToFile(folder + "/lista.rpf");
    return fileBytes(folder + "/lista.rpf");
}

class WritersInLocales : public TempFolderTest {};

TEST_F(WritersInLocales, EveryWriterWritesTheBytesItWritesInC)
{
    struct Case {
        const char* writer;
        WriterRun run;
    };
    const Case cases[] = {
        {"PDF", [](const auto& storage, const QString& folder) { return pdf(storage, folder, false); }},
        {"compressed PDF", [](const auto& storage, const QString& folder) { return pdf(storage, folder, true); }},
        {"print job's PDF", [](const auto& storage, const QString&) { return printJob(storage); }},
        {"XLS (BIFF8)", spreadsheet},
        {"HTML", webPage},
        {"page file", pageFile},
    };
    const char* const locales[] = {"pt_BR.UTF-8", "fr_FR.UTF-8"};
    const std::shared_ptr<TRLGraphicStorage> storage = pagesWithNumbers();
    int run = 0;
    const auto written = [&](const Case& c) {
        const QString out = folder.filePath(QStringLiteral("run%1").arg(++run));
        EXPECT_TRUE(QDir().mkpath(out));
        return c.run(storage, out);
    };
    for (const Case& c : cases) {
        QByteArray inC;
        {
            const test::InstalledLocale cLocale("C");
            ASSERT_TRUE(cLocale.installed());
            inC = written(c);
        }
        ASSERT_FALSE(inC.isEmpty()) << c.writer;
        for (const char* locale : locales) {
            const test::InstalledLocale user(locale);
            ASSERT_TRUE(user.installed());
            const QByteArray inLocale = written(c);
            EXPECT_EQ(inLocale.size(), inC.size()) << c.writer << " under " << locale;
            EXPECT_TRUE(inLocale == inC) << c.writer << " under " << locale << " differs from C";
        }
    }
}

} // namespace
} // namespace relata
