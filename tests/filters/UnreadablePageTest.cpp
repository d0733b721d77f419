// A save or a print whose range holds a page that cannot be read back from
// the page cache fails naming the page and the reason: the old file stays as
// it was, nothing else is left beside it, and no shorter document passes for
// the whole list. The end of a growing storage's build is still the end.

#include "filters/CustomSaveFilter.h"
#include "filters/html/HTMLFilter.h"
#include "filters/pdf/PDFFilter.h"
#include "filters/xls/XLSFilter.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "core/LocaleTexts.h"
#include "pagemodel/PageModelErrors.h"
#include "core/TempFiles.h"
#include "core/SystemLanguage.h"
#include "tests/pagemodel/PageModelTestSupport.h"
#include "tests/support/CountingPrinter.h"
#include "tests/support/DamagedPageCache.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace relata {
namespace {

using testing::CacheDamage;
using testing::CacheDamageCase;
using testing::kCacheDamages;

std::shared_ptr<TRLGraphicSurface> textPage(int n)
{
    auto page = std::make_shared<TRLGraphicSurface>();
    page->SetWidth(794);
    page->SetHeight(1123);
    page->SetOrientation(1);
    page->SetPaperWidth(210);
    page->SetPaperHeight(297);
    page->TextRectEx({38, 30, 300, 41}, 38, 30, "page " + std::to_string(n), 1, 1, 4);
    return page;
}

void addPages(TRLGraphicStorage& storage, int count)
{
    for (int n = 1; n <= count; ++n)
        storage.Add(textPage(n));
}

std::shared_ptr<TRLGraphicStorage> pagesOf(int count)
{
    auto storage = TRLGraphicStorage::Create();
    storage->SetPaperWidth(210);
    storage->SetPaperHeight(297);
    addPages(*storage, count);
    return storage;
}

// The message that ended a run, in the foreground or the background; empty
// when it ended normally.
std::string runError(TRLCustomFilter& filter, const std::shared_ptr<TRLGraphicStorage>& storage, int first,
                     bool inBackground)
{
    try {
        filter.ProcessPages(storage, first, -1, inBackground);
        if (!inBackground)
            return {};
        filter.WaitForRun();
        if (const std::exception_ptr error = filter.LastBackgroundError())
            std::rethrow_exception(error);
    } catch (const PageFileError& error) {
        return error.what();
    } catch (const std::exception& error) {
        return std::string("another error: ") + error.what();
    }
    return {};
}

struct Writer {
    const char* name;
    const char* fileName;
    std::function<std::unique_ptr<TRLCustomSaveFilter>()> make;
};

const Writer kWriters[] = {
    {"PDF", "lista.pdf", [] { return std::make_unique<TRLPDFFilter>(); }},
    {"web page", "lista.htm", [] { return std::make_unique<TRLHTMLFilter>(); }},
    {"workbook", "lista.xls", [] { return std::make_unique<TRLXLSFilter>(); }},
};

class UnreadablePageTest : public testing::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ASSERT_TRUE(QDir(folder.path()).mkdir("out"));
    }

    QString target(const char* fileName) const { return folder.filePath(QStringLiteral("out/") + fileName); }

    void writeOldFile(const QString& name)
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old file\n");
    }

    std::string contentsOf(const QString& name) const
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(missing)");
    }

    QStringList outputFiles() const
    {
        return QDir(folder.filePath("out")).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
    }

    std::string expectedStart(const CacheDamageCase& c) const
    {
        return "Page 2 cannot be read back: The page cache file " + TempFolder().toStdString() + "/(unnamed)" + c.reason;
    }
};

TEST_F(UnreadablePageTest, ASaveFailsNamingThePageAndKeepsTheOldFile)
{
    for (const Writer& writer : kWriters) {
        for (const CacheDamageCase& damage : kCacheDamages) {
            for (const bool inBackground : {false, true}) {
                const std::string name = std::string(writer.name) + ", " + damage.name
                    + (inBackground ? ", background" : ", foreground");
                const QString file = target(writer.fileName);
                writeOldFile(file);
                auto storage = pagesOf(8);
                testing::damageCachedPage(*storage, 1, damage.damage);
                const auto filter = writer.make();
                filter->ShowProgress = false;
                filter->FileName = file;
                const std::string error = runError(*filter, storage, 1, inBackground);
                EXPECT_EQ(error.rfind(expectedStart(damage), 0), 0u) << name << ": " << error;
                EXPECT_NE(error.find("a file being saved keeps what it had"), std::string::npos) << name;
                EXPECT_EQ(contentsOf(file), "old file\n") << name;
                EXPECT_EQ(outputFiles(), QStringList{writer.fileName}) << name;
                QFile::remove(file);
            }
        }
    }
}

// Pages around the damaged one are as good as ever: a range that leaves it
// out is written.
TEST_F(UnreadablePageTest, ARangeWithoutThePageIsWritten)
{
    for (const Writer& writer : kWriters) {
        const QString file = target(writer.fileName);
        writeOldFile(file);
        auto storage = pagesOf(8);
        testing::damageCachedPage(*storage, 1, CacheDamage::LengthPastTheEnd);
        const auto filter = writer.make();
        filter->ShowProgress = false;
        filter->FileName = file;
        EXPECT_EQ(runError(*filter, storage, 3, false), "") << writer.name;
        EXPECT_NE(contentsOf(file), "old file\n") << writer.name;
        QFile::remove(file);
    }
}

// The run follows a build whose pages it has fallen behind, so that page 2
// comes back from the cache file: the build's end is the end of the
// document, a page lost on the way is a failure, not the end.
TEST_F(UnreadablePageTest, ASaveFollowingABuildTellsALostPageFromTheBuildsEnd)
{
    struct Case {
        const char* name;
        bool damaged;
        std::string error; // the start of it; none for a run that ends normally
    };
    const Case cases[] = {
        {"every page there", false, ""},
        {"page 2 damaged", true, "Page 2 cannot be read back: The page cache file "},
    };
    for (const Case& c : cases) {
        const QString file = target("lista.pdf");
        writeOldFile(file);
        auto storage = TRLGraphicStorage::Create();
        storage->SetPaperWidth(210);
        storage->SetPaperHeight(297);
        storage->BeginGrowing();
        // More than the pages a growing storage holds for its reader and the
        // five in memory: the first pages are in the cache file alone.
        addPages(*storage, TRLGraphicStorage::MostPagesAwaitingReader + TRLGraphicStorage::MaxCachedPages + 3);
        if (c.damaged)
            testing::damageCachedPage(*storage, 1, CacheDamage::LengthPastTheEnd);
        TRLPDFFilter filter;
        filter.ShowProgress = false;
        filter.FileName = file;
        filter.ProcessPages(storage, 1, -1, true);
        storage->EndGrowing(true);
        filter.WaitForRun();
        std::string error;
        try {
            if (const std::exception_ptr failure = filter.LastBackgroundError())
                std::rethrow_exception(failure);
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        if (c.error.empty()) {
            EXPECT_EQ(error, "") << c.name;
            EXPECT_EQ(filter.LastPage, 16) << c.name;
            EXPECT_NE(contentsOf(file), "old file\n") << c.name;
        } else {
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << ": " << error;
            EXPECT_EQ(contentsOf(file), "old file\n") << c.name;
        }
        EXPECT_EQ(outputFiles(), QStringList{"lista.pdf"}) << c.name;
    }
}

// A print that loses a page says so instead of "printed": the sheets sent
// before it stay sent (they may be on paper already), nothing after it goes.
TEST_F(UnreadablePageTest, APrintFailsNamingThePage)
{
    for (const bool inBackground : {false, true}) {
        const char* name = inBackground ? "background" : "foreground";
        auto storage = pagesOf(8);
        testing::damageCachedPage(*storage, 1, CacheDamage::RecordHeader);
        testing::CountingPrinter printer;
        printer.ShowProgress = false;
        const std::string error = runError(printer, storage, 1, inBackground);
        EXPECT_EQ(error.rfind(expectedStart(kCacheDamages[1]), 0), 0u) << name << ": " << error;
        EXPECT_EQ(printer.target.jobs, 1) << name;
        EXPECT_EQ(printer.target.sheets, 1) << name;
        EXPECT_EQ(printer.target.endedJobs, printer.target.jobs) << name << ": a job left open";
    }
}

TEST_F(UnreadablePageTest, TheMessageIsInTheUsersLanguage)
{
    struct Case {
        int language;
        std::string start;
    };
    const std::string cache = TempFolder().toStdString() + "/(unnamed)";
    const Case cases[] = {
        {kLanguagePortuguese, "A página 2 não pode ser lida de volta: O arquivo temporário de páginas " + cache
                                  + " está danificado: a página 2 declara 2147483647 bytes"},
        {kLanguageSpanish, "La página 2 no se puede volver a leer: El archivo temporal de páginas " + cache
                               + " está dañado: la página 2 declara 2147483647 bytes"},
        {kLanguageFrench, "La page 2 ne peut pas être relue : Le fichier cache des pages " + cache
                              + " est endommagé : la page 2 annonce 2147483647 octets"},
        {kLanguageEnglish, "Page 2 cannot be read back: The page cache file " + cache
                               + " is damaged: page 2 claims 2147483647 bytes"},
    };
    for (const Case& c : cases) {
        ChooseLocaleTexts(c.language);
        const QString file = target("lista.pdf");
        writeOldFile(file);
        auto storage = pagesOf(8);
        testing::damageCachedPage(*storage, 1, CacheDamage::LengthPastTheEnd);
        TRLPDFFilter filter;
        filter.ShowProgress = false;
        filter.FileName = file;
        const std::string error = runError(filter, storage, 1, false);
        EXPECT_EQ(error.rfind(c.start, 0), 0u) << c.language << ": " << error;
        EXPECT_EQ(contentsOf(file), "old file\n") << c.language;
    }
    ReleaseLocaleTexts();
}

} // namespace
} // namespace relata
