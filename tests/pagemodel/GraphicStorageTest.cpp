#include "PageModelTestSupport.h"

#include "pagemodel/GraphicStorage.h"
#include "pagemodel/PageModelErrors.h"
#include "core/Exception.h"
#include "tests/support/DamagedPageCache.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <sys/stat.h>
#include <random>
#include <thread>
#include <utility>

namespace relata {
namespace {

using testing::pageRecord;
using testing::samePage;

const std::string kStorageHeader("RLGraphicStorage3\x1A", 18);
const std::string kPageHeader("RLGraphicSurface3\x1A", 18);

class GraphicStorageTest : public testing::TempFolderTest {
protected:
    // A page whose contents tell its number: n + 1 text objects.
    static std::shared_ptr<TRLGraphicSurface> numberedPage(int n)
    {
        auto page = std::make_shared<TRLGraphicSurface>();
        page->SetWidth(794);
        page->SetHeight(1123);
        page->SetOrientation(1);
        for (int i = 0; i <= n; ++i)
            page->TextRectEx({0, i * 10, 100, i * 10 + 10}, 0, i * 10, "page " + std::to_string(n), 1, 1, 5);
        return page;
    }

    static std::shared_ptr<TRLGraphicStorage> storageOf(int pages)
    {
        auto storage = TRLGraphicStorage::Create();
        storage->SetFirstPageNumber(1);
        storage->SetTitle("Lista de Pre\xE7os");
        for (int i = 0; i < pages; ++i)
            storage->Add(numberedPage(i));
        storage->SetLastPageNumber(pages);
        return storage;
    }

    static QByteArray savedBytes(TRLGraphicStorage& storage)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        storage.SaveToStream(buffer);
        return bytes;
    }

    static std::string loadError(const QByteArray& bytes)
    {
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        auto storage = TRLGraphicStorage::Create();
        storage->SetTitle("left over");
        try {
            storage->LoadFromStream(buffer, "lista.rpf");
        } catch (const PageFileError& error) {
            if (storage->PageCount() != 0 || storage->Properties().count() != 0)
                return "storage not left empty";
            return error.what();
        }
        return "no error";
    }

    static std::int32_t int32At(const QByteArray& bytes, qsizetype at)
    {
        ByteReader reader(std::string_view(bytes.constData() + at, 4));
        return reader.readInt32();
    }

    static void putInt32(QByteArray& bytes, qsizetype at, std::int32_t value)
    {
        ByteWriter writer;
        writer.writeInt32(value);
        bytes.replace(at, 4, QByteArray(writer.bytes().data(), 4));
    }
};

TEST_F(GraphicStorageTest, EmptyStorageSavesTo26Bytes)
{
    auto storage = TRLGraphicStorage::Create();
    const QByteArray bytes = savedBytes(*storage);
    EXPECT_EQ(bytes.toStdString(), kStorageHeader + std::string(8, '\0'));
    EXPECT_EQ(bytes.size(), 26);
}

TEST_F(GraphicStorageTest, PageFileLaysOutPropertiesTableAndPages)
{
    auto storage = storageOf(3);
    const QByteArray bytes = savedBytes(*storage);
    ByteReader reader(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    EXPECT_EQ(reader.readBytes(18), kStorageHeader);
    ASSERT_EQ(reader.readInt32(), 3);
    EXPECT_EQ(reader.readCountedString(), "FirstPageNumber=1");
    EXPECT_EQ(reader.readCountedString(), "Title=Lista de Pre\xE7os");
    EXPECT_EQ(reader.readCountedString(), "LastPageNumber=3");
    const std::size_t propertiesEnd = reader.position();
    ASSERT_EQ(reader.readInt32(), 3);
    std::vector<std::int32_t> table;
    for (int i = 0; i < 3; ++i)
        table.push_back(reader.readInt32());
    EXPECT_EQ(static_cast<std::size_t>(table[0]), propertiesEnd + 4 + 4 * 3);
    for (int i = 0; i < 3; ++i) {
        const std::int32_t length = int32At(bytes, table[i]);
        const std::string record = bytes.mid(table[i] + 4, length).toStdString();
        EXPECT_EQ(record, pageRecord(*numberedPage(i))) << "page " << i;
        const qsizetype next = i < 2 ? table[i + 1] : bytes.size();
        EXPECT_EQ(table[i] + 4 + length, next) << "pages follow each other without gaps";
    }
}

TEST_F(GraphicStorageTest, PropertiesKeepTheirTextFormsAndTypedReaders)
{
    auto storage = TRLGraphicStorage::Create();
    EXPECT_EQ(storage->FirstPageNumber(), 0);
    EXPECT_EQ(storage->Orientation(), 1);
    EXPECT_EQ(storage->PaperWidth(), 0);
    EXPECT_EQ(storage->Title(), "");

    storage->SetPaperWidth(215.9);
    storage->SetPaperHeight(-3);
    storage->SetOrientation(2);
    storage->SetWidth(794);
    storage->SetHeight(1123);
    storage->SetTitle("T");
    EXPECT_EQ(storage->Properties().lines(),
              (std::vector<std::string>{"PaperWidth=215.9000", "PaperHeight=-1.0000", "Orientation=2", "Width=794",
                                        "Height=1123", "Title=T"}));

    struct Case {
        const char* name;
        const char* property;
        const char* text;
        double expected;
        double (*read)(const TRLGraphicStorage&);
    };
    const auto paperWidth = [](const TRLGraphicStorage& s) { return s.PaperWidth(); };
    const auto orientation = [](const TRLGraphicStorage& s) { return double(s.Orientation()); };
    const auto firstPage = [](const TRLGraphicStorage& s) { return double(s.FirstPageNumber()); };
    const Case cases[] = {
        {"paper 210", "PaperWidth", "210.0000", 210, paperWidth},
        {"paper not a number", "PaperWidth", "abc", 0, paperWidth},
        {"paper negative", "PaperWidth", "-3", -1, paperWidth},
        {"paper with blanks", "PaperWidth", " 297.5 ", 297.5, paperWidth},
        {"orientation not a number", "Orientation", "x", 1, orientation},
        {"orientation 2", "orientation", "2", 2, orientation},
        {"first page 12", "FirstPageNumber", "12", 12, firstPage},
        {"first page with junk", "FirstPageNumber", "12x", 0, firstPage},
        {"first page too large", "FirstPageNumber", "99999999999", 0, firstPage},
        {"first page negative", "FIRSTPAGENUMBER", "-4", -4, firstPage},
    };
    for (const Case& c : cases) {
        storage->SetProperty(c.property, c.text);
        EXPECT_EQ(c.read(*storage), c.expected) << c.name;
    }
    // A name set in another case replaced the line in its place, as written last.
    EXPECT_EQ(storage->Properties().lines()[2], "orientation=2");
    storage->SetTitle("");
    EXPECT_FALSE(storage->FindProperty("title").has_value());
}

TEST_F(GraphicStorageTest, OrientedValuesFollowTheOrientation)
{
    auto storage = TRLGraphicStorage::Create();
    storage->SetPaperWidth(210);
    storage->SetPaperHeight(297);
    EXPECT_EQ(storage->OrientedWidth(), 210);
    EXPECT_EQ(storage->OrientedPixelWidth(), 794);
    EXPECT_EQ(storage->OrientedPixelHeight(), 1123);
    storage->SetOrientation(2);
    EXPECT_EQ(storage->OrientedWidth(), 297);
    EXPECT_EQ(storage->OrientedHeight(), 210);
    EXPECT_EQ(storage->OrientedPixelWidth(), 1123);
    EXPECT_EQ(storage->OrientedPixelHeight(), 794);
    storage->SetPaperWidth(-5);
    EXPECT_EQ(storage->OrientedPixelHeight(), -1);
}

TEST_F(GraphicStorageTest, SixthPageEvictsTheFirstWhichReadsBackIdentical)
{
    auto storage = TRLGraphicStorage::Create();
    std::vector<std::shared_ptr<TRLGraphicSurface>> added;
    for (int i = 0; i < 6; ++i) {
        added.push_back(numberedPage(i));
        storage->Add(added.back());
        EXPECT_EQ(added.back()->PageIndex(), i);
        EXPECT_FALSE(added.back()->Modified());
    }
    EXPECT_EQ(storage->PageCount(), 6);
    EXPECT_EQ(storage->GetPage(5), added[5]);
    EXPECT_EQ(storage->GetPage(1), added[1]);

    const auto first = storage->GetPage(0);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, added[0]) << "page 0 was read back from the cache file";
    EXPECT_TRUE(samePage(*first, *added[0]));
    EXPECT_EQ(first->PageIndex(), 0);
    EXPECT_EQ(first->Storage(), storage);
    EXPECT_FALSE(first->Modified());

    // Fetching page 1 earlier did not renew it: it was the oldest and went.
    EXPECT_NE(storage->GetPage(1), added[1]);
    // Memory holds five pages: pages 3 to 5 as added and the two read back;
    // page 2 made way for the second of those.
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(storage->GetPage(i), added[i]) << "page " << i;
    EXPECT_NE(storage->GetPage(2), added[2]);
    // The page its user still holds stays whole after the cache let it go.
    EXPECT_EQ(added[1]->ObjectCount(), 2);
    EXPECT_EQ(static_cast<TRLTextObject&>(added[1]->Objects(0)).Text, "page 1");

    EXPECT_EQ(storage->GetPage(-1), nullptr);
    EXPECT_EQ(storage->GetPage(6), nullptr);
}

TEST_F(GraphicStorageTest, ChangedPagesReachTheFileInTheirNewestFormOnce)
{
    auto storage = storageOf(2);
    auto page = storage->GetPage(0);
    page->FillRect({1, 1, 2, 2});
    ASSERT_TRUE(page->Modified());
    const QByteArray bytes = savedBytes(*storage);
    EXPECT_FALSE(page->Modified());
    EXPECT_EQ(storage->PageCount(), 2);
    ByteReader reader(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    reader.skip(18);
    const std::int32_t properties = reader.readInt32();
    for (int i = 0; i < properties; ++i)
        reader.readCountedString();
    ASSERT_EQ(reader.readInt32(), 2);
    const std::int32_t first = reader.readInt32();
    EXPECT_EQ(bytes.mid(first + 4, int32At(bytes, first)).toStdString(), pageRecord(*page));

    // A changed page that leaves memory is stored first.
    page->FillRect({3, 3, 4, 4});
    for (int i = 0; i < 5; ++i)
        storage->Add(numberedPage(10 + i));
    EXPECT_EQ(storage->GetPage(0)->ObjectCount(), page->ObjectCount());
}

TEST_F(GraphicStorageTest, UnreadableCachedPageIsAbsent)
{
    auto storage = storageOf(6);
    QFile cache(storage->CacheFileName());
    ASSERT_TRUE(cache.open(QIODevice::ReadWrite));
    ASSERT_TRUE(cache.seek(4 + 16)); // page 0's record begins after its length field
    ASSERT_EQ(cache.write("2", 1), 1);
    cache.close();
    EXPECT_EQ(storage->GetPage(0), nullptr);
    EXPECT_NE(storage->GetPage(1), nullptr);
}

// A preview shows nothing for a page it cannot read back; a save or a print
// reads it with ReadPage (or WaitForPage), which names the page and the
// reason, so that the page is never taken for the end of the pages.
TEST_F(GraphicStorageTest, APageThatCannotBeReadBackIsAnErrorForItsReaders)
{
    for (const testing::CacheDamageCase& c : testing::kCacheDamages) {
        auto storage = storageOf(8);
        testing::damageCachedPage(*storage, 1, c.damage);
        EXPECT_EQ(storage->GetPage(1), nullptr) << c.name;
        for (const auto& read : {&TRLGraphicStorage::ReadPage, &TRLGraphicStorage::WaitForPage}) {
            try {
                ((*storage).*read)(1);
                ADD_FAILURE() << c.name << ": read";
            } catch (const PageFileError& error) {
                const std::string expected = "Page 2 cannot be read back: The page cache file "
                    + TempFolder().toStdString() + "/(unnamed)" + c.reason;
                EXPECT_EQ(std::string(error.what()).rfind(expected, 0), 0u) << c.name << ": " << error.what();
                EXPECT_NE(std::string(error.what()).find(". The output stops before it"), std::string::npos)
                    << c.name << ": " << error.what();
            }
        }
        EXPECT_NE(storage->ReadPage(0), nullptr) << c.name;
        EXPECT_EQ(storage->ReadPage(8), nullptr) << c.name << ": past the last page";
        EXPECT_EQ(storage->ReadPage(-1), nullptr) << c.name;
    }
}

TEST_F(GraphicStorageTest, PageFileReadsBackIntoAStorageThatWritesTheSameBytes)
{
    auto storage = TRLGraphicStorage::Create();
    storage->SetTitle("x");
    for (int i = 0; i < 8; ++i) {
        auto page = std::make_shared<TRLGraphicSurface>();
        testing::fillWithEveryKind(*page);
        storage->Add(page);
    }
    storage->Add(numberedPage(3));
    const QString first = path("first.rpf");
    storage->SaveToFile(first);

    auto reread = TRLGraphicStorage::Create();
    reread->LoadFromFile(first);
    EXPECT_EQ(reread->PageCount(), 9);
    EXPECT_EQ(reread->Title(), "x");
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(samePage(*reread->GetPage(i), *storage->GetPage(i))) << "page " << i;

    const QString second = path("second.rpf");
    reread->SaveToFile(second);
    QFile a(first);
    QFile b(second);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
}

// A file takes the pages straight from the cache file; the bytes, and where
// the file stands afterwards, are those a buffer gets.
TEST_F(GraphicStorageTest, AFileGetsThePageFileABufferGets)
{
    auto storage = storageOf(12);
    QByteArray expected("before");
    {
        QBuffer buffer(&expected);
        buffer.open(QIODevice::Append);
        storage->SaveToStream(buffer);
        buffer.write("after");
    }
    QFile file(path("lista.rpf"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write("before");
    storage->SaveToStream(file);
    EXPECT_EQ(file.pos(), expected.size() - 5);
    file.write("after");
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), expected);

    storage->SaveToFile(path("again.rpf"));
    QFile again(path("again.rpf"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), savedBytes(*storage));
}

TEST_F(GraphicStorageTest, EveryTruncationOfAPageFileIsOneClearError)
{
    const QByteArray bytes = savedBytes(*storageOf(3));
    for (qsizetype size = 0; size < bytes.size(); ++size) {
        const std::string message = loadError(bytes.left(size));
        EXPECT_EQ(message.rfind("lista.rpf: ", 0), 0u) << "cut at " << size << ": " << message;
    }
    EXPECT_EQ(loadError(bytes), "no error");
}

TEST_F(GraphicStorageTest, DamagedPageFilesNameTheFileAndThePlace)
{
    const QByteArray good = savedBytes(*storageOf(3));
    // Where things are in the good file.
    const qsizetype propertiesAt = 18;
    qsizetype at = propertiesAt + 4;
    for (int i = 0; i < 3; ++i)
        at += 4 + int32At(good, at);
    const qsizetype pageCountAt = at;
    const qsizetype tableAt = pageCountAt + 4;
    const std::int32_t page3 = int32At(good, tableAt + 8);
    const qsizetype page3Record = page3 + 4;
    // Page 3's first object entry: after header, size, two counts with its
    // strings ("Orientation=1" and "Arial") and the object count.
    const qsizetype page3Object1 = page3Record + 18 + 8 + 4 + 4 + 13 + 4 + 4 + 5 + 4;

    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
        std::string message;
    };
    const Case cases[] = {
        {"empty file", [](QByteArray& b) { b.clear(); }, "lista.rpf: is not a report page file: it is only 0 bytes long"},
        {"other header", [](QByteArray& b) { b[16] = '2'; }, "lista.rpf: is not a report page file: its header is wrong"},
        {"negative property count", [&](QByteArray& b) { putInt32(b, propertiesAt, -1); },
         "lista.rpf: the property count is -1"},
        {"huge property count", [&](QByteArray& b) { putInt32(b, propertiesAt, 0x7FFFFFFF); },
         "lista.rpf: the property count claims 2147483647 properties but only " + std::to_string(good.size() - 22)
             + " bytes remain"},
        {"property longer than the file", [&](QByteArray& b) { putInt32(b, propertiesAt + 4, 9000); },
         "lista.rpf: property 1 claims 9000 bytes but " + std::to_string(good.size() - 26) + " remain"},
        {"huge page count", [&](QByteArray& b) { putInt32(b, pageCountAt, 0x40000000); },
         "lista.rpf: the page count claims 1073741824 pages but only "
             + std::to_string(good.size() - pageCountAt - 4) + " bytes remain"},
        {"page outside the file", [&](QByteArray& b) { putInt32(b, tableAt + 4, 1 << 30); },
         "lista.rpf: page 2 is said to start at byte 1073741824, outside the pages (bytes "
             + std::to_string(tableAt + 12) + " to " + std::to_string(good.size()) + ")"},
        {"page pointing into the header", [&](QByteArray& b) { putInt32(b, tableAt, 0); },
         "lista.rpf: page 1 is said to start at byte 0, outside the pages (bytes " + std::to_string(tableAt + 12)
             + " to " + std::to_string(good.size()) + ")"},
        {"page longer than the file", [&](QByteArray& b) { putInt32(b, page3, 9000); },
         "lista.rpf: page 3 claims 9000 bytes but " + std::to_string(good.size() - page3 - 4) + " remain"},
        {"page header wrong", [&](QByteArray& b) { b[page3Record + 16] = '2'; },
         "lista.rpf: page 3 does not begin with a page header: File is corrupted!"},
        {"object longer than its page", [&](QByteArray& b) { putInt32(b, page3Object1 + 1, 9000); },
         "lista.rpf: page 3, object 1 (Text) claims 9000 bytes but "
             + std::to_string(good.size() - page3Object1 - 5) + " remain"},
        {"negative object count", [&](QByteArray& b) { putInt32(b, page3Object1 - 4, -1); },
         "lista.rpf: page 3, the object count is -1"},
        {"negative font name count", [&](QByteArray& b) { putInt32(b, page3Object1 - 4 - 9 - 4, -2); },
         "lista.rpf: page 3, the font name count is -2"},
        // A table pointing many pages at one record would copy it again for each.
        {"two pages sharing a record", [&](QByteArray& b) { putInt32(b, tableAt + 8, int32At(good, tableAt)); },
         "lista.rpf: page 3 (bytes " + std::to_string(int32At(good, tableAt)) + " to "
             + std::to_string(int32At(good, tableAt + 4)) + ") overlaps page 1 (bytes "
             + std::to_string(int32At(good, tableAt)) + " to " + std::to_string(int32At(good, tableAt + 4))
             + "); every page must have bytes of its own"},
    };
    for (const Case& c : cases) {
        QByteArray bytes = good;
        c.damage(bytes);
        EXPECT_EQ(loadError(bytes), c.message) << c.name;
    }
}

TEST_F(GraphicStorageTest, AFontOutsideThePagesFontNamesIsADamagedPage)
{
    auto storage = TRLGraphicStorage::Create();
    auto page = numberedPage(1);
    dynamic_cast<TRLTextObject&>(page->Objects(1)).Font.NameIndex = 12345;
    storage->Add(page);
    EXPECT_EQ(loadError(savedBytes(*storage)), "lista.rpf: page 1, object 2 (Text) names font 12345 but the page has 1 font names");
}

// A page file of a few kilobytes naming a long value many times would fill
// the memory and the output each time its pages are drawn or written: the
// texts of a page may grow through their macros by what a page can show at
// most (one character a page pixel, at least 1 MiB), the page's own macros
// and the file's properties alike.
TEST_F(GraphicStorageTest, MacrosThatGrowPastWhatThePageCanShowAreADamagedPage)
{
    const std::string value(65536, 'x');
    std::string twenty;
    for (int i = 0; i < 20; ++i)
        twenty += "{Long}";
    struct Case {
        const char* name;
        int texts;
        std::string text;
        bool pageMacro;
        const char* refusal; // none: read
    };
    const Case cases[] = {
        {"one text naming a property 20 times", 1, twenty, false, "by object 2"},
        {"20 texts naming a page macro once", 20, "{long}", true, "by object 18"},
        {"15 texts, within the page", 15, "{Long}", false, nullptr},
        {"a name no one has beside them", 1, twenty + "{Other}", true, "by object 2"},
    };
    for (const Case& c : cases) {
        auto storage = TRLGraphicStorage::Create();
        auto page = numberedPage(0);
        if (c.pageMacro)
            page->SetMacro("Long", value);
        else
            storage->SetProperty("Long", value);
        for (int i = 0; i < c.texts; ++i)
            page->TextRectEx({0, 0, 100, 10}, 0, 0, c.text, 1, 1, 5);
        storage->Add(page);
        const std::string error = loadError(savedBytes(*storage));
        if (!c.refusal) {
            EXPECT_EQ(error, "no error") << c.name;
            continue;
        }
        EXPECT_EQ(error.rfind("lista.rpf: page 1: the macros of its texts come to more than 1048576 characters ("
                              + std::string(c.refusal) + "), more than the page can show.", 0),
                  0u)
            << c.name << ": " << error;
    }
}

// A FIFO would wait for a writer and a device never end: neither is read.
TEST_F(GraphicStorageTest, OnlyAFileIsReadAsAPageFile)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.rpf")).constData(), 0600), 0);
    struct Case {
        QString name;
        std::string expected;
    };
    const Case cases[] = {
        {path("fifo.rpf"), "it is not a file but a FIFO"},
        {"/dev/zero", "it is not a file but a device"},
        {folder.path(), "it is not a file but a folder"},
    };
    for (const Case& c : cases) {
        auto storage = TRLGraphicStorage::Create();
        try {
            storage->LoadFromFile(c.name);
            ADD_FAILURE() << "no error for " << c.name.toStdString();
        } catch (const FileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.name.toStdString()), std::string::npos) << error.what();
        }
    }
}

// The cache has no name, so that a killed run leaves nothing in the temporary folder.
TEST_F(GraphicStorageTest, CacheFileIsPrivateUnnamedAndGoesWithTheStorage)
{
    {
        auto storage = TRLGraphicStorage::Create();
        EXPECT_TRUE(storage->CacheFileName().isEmpty());
        storage->Add(numberedPage(0));
        const QString name = storage->CacheFileName();
        EXPECT_TRUE(name.startsWith("/proc/self/fd/")) << name.toStdString();
        EXPECT_EQ(QFileInfo(name).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
        EXPECT_TRUE(QDir(folder.path()).isEmpty());
        EXPECT_TRUE(RegisteredTempFiles().isEmpty());

        auto other = storageOf(1);
        EXPECT_NE(other->CacheFileName(), name);

        storage->SetTitle("t");
        storage->Clear();
        EXPECT_EQ(storage->PageCount(), 0);
        EXPECT_EQ(storage->Properties().count(), 0);
        EXPECT_EQ(QFileInfo(name).size(), 0);
        storage->Add(numberedPage(1));
        EXPECT_EQ(storage->PageCount(), 1);
        EXPECT_EQ(storage->GetPage(0)->ObjectCount(), 2);
    }
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(GraphicStorageTest, LivesWhileAnyUserHoldsItAndNoLongerThanThat)
{
    std::weak_ptr<TRLGraphicStorage> watch;
    std::shared_ptr<TRLGraphicStorage> preview;
    std::shared_ptr<TRLGraphicSurface> page;
    {
        const auto report = storageOf(2);
        watch = report;
        preview = report;
        page = report->GetPage(1);
    }
    ASSERT_FALSE(watch.expired()) << "the preview still uses it";
    EXPECT_EQ(page->Storage(), preview);
    preview.reset();
    EXPECT_TRUE(watch.expired()) << "freed with its last user: neither its pages nor its cache hold it";
}

TEST_F(GraphicStorageTest, PagesOutliveTheirStorage)
{
    std::shared_ptr<TRLGraphicSurface> page;
    {
        auto storage = storageOf(1);
        page = storage->GetPage(0);
        page->SetMacro("Title", "own");
        page->TextRectEx({}, 0, 0, "{Title} {LastPageNumber}", 1, 1, 5);
        EXPECT_EQ(static_cast<TRLTextObject&>(page->Objects(1)).DisplayText(), "own 1");
    }
    EXPECT_EQ(page->Storage(), nullptr);
    EXPECT_EQ(static_cast<TRLTextObject&>(page->Objects(1)).DisplayText(), "own {LastPageNumber}");
}

TEST_F(GraphicStorageTest, PageMovedToAnotherStorageLeavesTheFirstOnesMemory)
{
    auto first = storageOf(5); // all five in memory
    auto second = TRLGraphicStorage::Create();
    const auto kept = first->GetPage(0);
    auto page = first->GetPage(4);
    second->Add(page);
    EXPECT_EQ(page->Storage(), second);
    EXPECT_EQ(page->PageIndex(), 0);
    EXPECT_EQ(first->PageCount(), 5);
    EXPECT_NE(first->GetPage(4), page) << "read back from the first one's cache file";
    // Had the moved page stayed in the first one's memory, reading page 4
    // back would have pushed page 0 out, and the moved page, now index 0,
    // would stand in for it.
    EXPECT_EQ(first->GetPage(0), kept);
}

TEST_F(GraphicStorageTest, SaveToFileKeepsTheOldFileWhenItCannotWrite)
{
    auto storage = storageOf(2);
    EXPECT_THROW(storage->SaveToFile(path("no such folder/out.rpf")), FileError);

    const QString target = path("out.rpf");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    // The pages cannot be copied once the cache file has lost them.
    QFile cache(storage->CacheFileName());
    ASSERT_TRUE(cache.resize(10));
    EXPECT_THROW(storage->SaveToFile(target), Exception);
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old contents");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).filter("out.rpf").size(), 1)
        << "no partial file left beside it";

    auto good = storageOf(1);
    good->SaveToFile(target);
    EXPECT_EQ(QFileInfo(target).size(), savedBytes(*good).size());
}

TEST_F(GraphicStorageTest, ThreadsReadAndSavePagesAtOnce)
{
    constexpr int kPages = 24;
    auto storage = storageOf(kPages);
    const QByteArray reference = savedBytes(*storage);
    std::atomic<int> wrong = 0;
    const auto check = [&](int index) {
        const auto page = storage->GetPage(index);
        if (!page || page->ObjectCount() != index + 1) {
            ++wrong;
            return;
        }
        const auto& text = static_cast<const TRLTextObject&>(page->Objects(index));
        if (text.DisplayText() != "page " + std::to_string(index))
            ++wrong;
    };
    // The preview pages through in order, a filter reads at random, and a
    // background save writes the page file meanwhile.
    std::thread inOrder([&] {
        for (int round = 0; round < 20; ++round) {
            for (int i = 0; i < kPages; ++i)
                check(i);
        }
    });
    std::thread atRandom([&] {
        std::mt19937 random(7);
        for (int n = 0; n < 20 * kPages; ++n)
            check(static_cast<int>(random() % kPages));
    });
    std::thread saving([&] {
        for (int n = 0; n < 10; ++n) {
            if (savedBytes(*storage) != reference)
                ++wrong;
        }
    });
    inOrder.join();
    atRandom.join();
    saving.join();
    EXPECT_EQ(wrong.load(), 0);
    // Memory still holds five pages: read in order, the last five are held
    // there and the one before them is not.
    std::vector<std::shared_ptr<TRLGraphicSurface>> read;
    for (int i = 0; i < kPages; ++i)
        read.push_back(storage->GetPage(i));
    for (int i = kPages - 5; i < kPages; ++i)
        EXPECT_EQ(storage->GetPage(i), read[i]) << "page " << i;
    EXPECT_NE(storage->GetPage(kPages - 6), read[kPages - 6]);
}

// Pages and the last page number of a storage still growing: a reader waits
// for what is not there yet, and is told when the build gave up.
TEST_F(GraphicStorageTest, AReaderWaitsForAGrowingStorage)
{
    auto storage = TRLGraphicStorage::Create();
    storage->BeginGrowing();
    storage->SetLastPageNumber(0);
    std::vector<int> seen;
    std::string lastPage;
    std::thread reader([&] {
        for (int i = 0;; ++i) {
            const auto page = storage->WaitForPage(i);
            if (!page)
                break;
            seen.push_back(page->PageIndex());
        }
        lastPage = storage->Property("lastpagenumber");
    });
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        storage->Add(numberedPage(i));
    }
    storage->SetLastPageNumber(3);
    storage->EndGrowing(true);
    reader.join();
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(lastPage, "3");
    EXPECT_NO_THROW(storage->WaitForEnd());

    storage->BeginGrowing();
    std::thread abandoned([&] { EXPECT_THROW(storage->WaitForPage(3), EAbort); });
    storage->EndGrowing(false);
    abandoned.join();
    EXPECT_NE(storage->WaitForPage(2), nullptr) << "pages built stay readable";
    EXPECT_THROW(storage->WaitForEnd(), EAbort);
}

// A growing storage leaves storing a page to whoever takes it; read or not,
// every page reaches the cache and the page file is the ordinary one.
TEST_F(GraphicStorageTest, AGrowingStorageKeepsEveryPageWhetherReadOrNot)
{
    const QByteArray expected = savedBytes(*storageOf(8));
    for (const int pagesRead : {0, 3, 8}) {
        auto storage = TRLGraphicStorage::Create();
        storage->SetFirstPageNumber(1);
        storage->SetTitle("Lista de Pre\xE7os");
        storage->BeginGrowing();
        for (int i = 0; i < 8; ++i)
            storage->Add(numberedPage(i));
        for (int i = 0; i < pagesRead; ++i)
            ASSERT_NE(storage->WaitForPage(i), nullptr);
        storage->SetLastPageNumber(8);
        storage->EndGrowing(true);
        EXPECT_EQ(savedBytes(*storage), expected) << pagesRead << " pages read";
        EXPECT_EQ(storage->GetPage(0)->ObjectCount(), 1) << "the first page, long gone from memory, reads back";
    }
}

// Pages handed over to a reader stay in memory until it takes them, as many
// as the storage holds for it; beyond that the oldest go to the cache file
// and come back from there, the same pages.
TEST_F(GraphicStorageTest, AGrowingStorageHoldsPagesForItsReaderAndStoresTheRest)
{
    constexpr int kHeld = TRLGraphicStorage::MostPagesAwaitingReader;
    constexpr int kPages = kHeld + 8; // the first 8 go to the cache file
    const QByteArray expected = savedBytes(*storageOf(kPages));
    auto storage = TRLGraphicStorage::Create();
    storage->SetFirstPageNumber(1);
    storage->SetTitle("Lista de Pre\xE7os");
    storage->BeginGrowing();
    std::vector<std::shared_ptr<TRLGraphicSurface>> added;
    for (int i = 0; i < kPages; ++i) {
        added.push_back(numberedPage(i));
        storage->Add(added.back()); // nobody reads: never waits
    }
    for (int i = 0; i < kPages; ++i) {
        const auto page = storage->WaitForPage(i);
        ASSERT_NE(page, nullptr) << "page " << i;
        EXPECT_TRUE(samePage(*page, *added[static_cast<std::size_t>(i)])) << "page " << i;
        // Those read back push the rest of the first 8 out of the memory cache.
        EXPECT_EQ(page == added[static_cast<std::size_t>(i)], i >= kPages - kHeld)
            << "page " << i << " read back from the file or not";
        EXPECT_FALSE(page->Modified()) << "page " << i << " is stored once taken";
    }
    storage->SetLastPageNumber(kPages);
    storage->EndGrowing(true);
    EXPECT_EQ(savedBytes(*storage), expected);
}

// A reader that keeps up makes the builder wait for it, storing meanwhile the
// pages the reader will take; however the two threads meet, every page
// arrives whole and is stored once.
TEST_F(GraphicStorageTest, AGrowingStorageGivesAReaderThatKeepsUpEveryPage)
{
    constexpr int kPages = 3 * TRLGraphicStorage::MostPagesAwaitingReader;
    auto storage = TRLGraphicStorage::Create();
    storage->BeginGrowing();
    std::vector<std::shared_ptr<TRLGraphicSurface>> added;
    for (int i = 0; i < kPages; ++i)
        added.push_back(numberedPage(i % 7));
    std::vector<std::shared_ptr<TRLGraphicSurface>> taken;
    std::thread reader([&] {
        for (int i = 0;; ++i) {
            auto page = storage->WaitForPage(i);
            if (!page)
                break;
            taken.push_back(std::move(page));
        }
    });
    for (const auto& page : added)
        storage->Add(page);
    storage->EndGrowing(true);
    reader.join();
    // Whichever thread stored a page, it was stored once: the cache holds
    // the page file's entries and nothing else.
    const QByteArray saved = savedBytes(*storage);
    const qint64 header = 18 + 4 + 4 + 4 * kPages;
    EXPECT_EQ(QFileInfo(storage->CacheFileName()).size(), saved.size() - header);
    ASSERT_EQ(taken.size(), added.size());
    for (std::size_t i = 0; i < added.size(); ++i) {
        EXPECT_TRUE(samePage(*taken[i], *added[i])) << "page " << i;
        EXPECT_TRUE(samePage(*storage->GetPage(static_cast<int>(i)), *added[i])) << "page " << i << " afterwards";
    }
}

// A reader that falls behind for a while (a writer busy with one large
// page) is waited for however long it takes, and still gets the very pages
// the build made, none written and read back in between.
TEST_F(GraphicStorageTest, AGrowingStorageWaitsForASlowReaderAndHandsItEveryPageAsBuilt)
{
    constexpr int kPages = 4 * TRLGraphicStorage::MostPagesAwaitingReader;
    auto storage = TRLGraphicStorage::Create();
    storage->BeginGrowing();
    std::vector<std::shared_ptr<TRLGraphicSurface>> added;
    for (int i = 0; i < kPages; ++i)
        added.push_back(numberedPage(i % 5));
    std::vector<std::shared_ptr<TRLGraphicSurface>> taken;
    std::promise<void> firstTaken;
    std::thread reader([&] {
        for (int i = 0;; ++i) {
            auto page = storage->WaitForPage(i);
            if (!page)
                break;
            taken.push_back(std::move(page));
            if (i == 0) {
                firstTaken.set_value();
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
            }
        }
    });
    storage->Add(added[0]);
    firstTaken.get_future().wait();
    for (std::size_t i = 1; i < added.size(); ++i)
        storage->Add(added[i]);
    storage->EndGrowing(true);
    reader.join();
    ASSERT_EQ(taken.size(), added.size());
    for (std::size_t i = 0; i < added.size(); ++i)
        EXPECT_EQ(taken[i], added[i]) << "page " << i << " was read back from the cache file";
}

// A reader that stops (cancelled, failed, or done with the pages it wanted)
// says so, and the build goes on to the end without waiting for it; every
// page still reaches the cache.
TEST_F(GraphicStorageTest, AGrowingStorageGoesOnWhenItsReaderStops)
{
    constexpr int kPages = 3 * TRLGraphicStorage::MostPagesAwaitingReader;
    const QByteArray expected = savedBytes(*storageOf(kPages));
    auto storage = TRLGraphicStorage::Create();
    storage->SetFirstPageNumber(1);
    storage->SetTitle("Lista de Pre\xE7os");
    storage->BeginGrowing();
    std::thread reader([&] {
        ASSERT_NE(storage->WaitForPage(0), nullptr);
        ASSERT_NE(storage->WaitForPage(1), nullptr);
        storage->StopReading();
    });
    for (int i = 0; i < kPages; ++i)
        storage->Add(numberedPage(i));
    reader.join();
    storage->SetLastPageNumber(kPages);
    storage->EndGrowing(true);
    EXPECT_EQ(savedBytes(*storage), expected);
}

// Readers that wait for the build themselves never hold it up, once they
// have taken the first page: one that draws "page 1 of {LastPageNumber}"
// (known only at the end), and one that then skips to the last page.
TEST_F(GraphicStorageTest, AReaderThatWaitsForTheBuildNeverHoldsItUp)
{
    constexpr int kPages = 3 * TRLGraphicStorage::MostPagesAwaitingReader;
    struct Case {
        const char* name;
        int secondRead; // 0-based index of the page the reader asks for after the first
        bool asksLastPageNumber;
    };
    const Case cases[] = {
        {"asks for the last page number on its first page", 1, true},
        {"skips to the last page", kPages - 1, false},
    };
    for (const Case& c : cases) {
        auto storage = TRLGraphicStorage::Create();
        storage->SetLastPageNumber(0);
        storage->BeginGrowing();
        std::string lastPage;
        int read = 0;
        std::promise<void> firstTaken;
        std::thread reader([&] {
            if (!storage->WaitForPage(0))
                return;
            ++read;
            firstTaken.set_value();
            if (c.asksLastPageNumber)
                lastPage = storage->Property("LastPageNumber");
            for (int i = c.secondRead; storage->WaitForPage(i); ++i)
                ++read;
        });
        storage->Add(numberedPage(0));
        firstTaken.get_future().wait();
        for (int i = 1; i < kPages; ++i)
            storage->Add(numberedPage(i % 5));
        storage->SetLastPageNumber(kPages);
        storage->EndGrowing(true);
        reader.join();
        EXPECT_EQ(read, 1 + kPages - c.secondRead) << c.name;
        if (c.asksLastPageNumber) {
            EXPECT_EQ(lastPage, std::to_string(kPages)) << c.name;
        }
        for (int i = 0; i < kPages; ++i)
            EXPECT_NE(storage->GetPage(i), nullptr) << c.name << ", page " << i;
    }
}

// Whether the pages a reader takes are written to the cache file: kept for
// whoever asks again, or dropped when the reader is the storage's only user
// (a writer following the build), which then costs no cache write; a page
// the build stored because nobody read yet reads back either way, and a
// dropped one asked for again fails rather than passing for another page or
// none, and so does a page file that would be short of it.
TEST_F(GraphicStorageTest, AGrowingStorageStoresTakenPagesOnlyWhenTheyAreKept)
{
    using Taken = TRLGraphicStorage::TakenPages;
    constexpr int kHeld = TRLGraphicStorage::MostPagesAwaitingReader;
    constexpr int kBehind = 3; // pages added beyond those held before the reader takes one
    constexpr int kPages = kHeld + kBehind + 2 * kHeld;
    struct Case {
        const char* name;
        Taken taken;
        int pagesInCache;
    };
    for (const Case c : {Case{"kept", Taken::Kept, kPages}, Case{"dropped", Taken::Dropped, kBehind}}) {
        auto storage = TRLGraphicStorage::Create();
        storage->BeginGrowing(c.taken);
        std::vector<std::shared_ptr<TRLGraphicSurface>> added;
        for (int i = 0; i < kPages; ++i)
            added.push_back(numberedPage(i % 7));
        // One thread, so that the build never waits for the reader: nobody
        // reads at first, so the build stores the oldest pages to make room,
        // then the reader takes each hand-off's worth as it fills.
        int next = 0;
        for (int i = 0; i < kPages; ++i) {
            storage->Add(added[static_cast<std::size_t>(i)]);
            if (i + 1 < kHeld + kBehind || (i + 1 - kBehind) % kHeld != 0)
                continue;
            for (; next <= i; ++next) {
                const auto page = storage->WaitForPage(next);
                ASSERT_NE(page, nullptr) << c.name << ", page " << next;
                EXPECT_TRUE(samePage(*page, *added[static_cast<std::size_t>(next)])) << c.name << ", page " << next;
            }
        }
        storage->EndGrowing(true);
        ASSERT_EQ(next, kPages) << c.name;
        EXPECT_EQ(storage->PageCount(), kPages) << c.name;

        std::int64_t cached = 0;
        for (int i = 0; i < c.pagesInCache; ++i)
            cached += 4 + static_cast<std::int64_t>(pageRecord(*added[static_cast<std::size_t>(i)]).size());
        EXPECT_EQ(QFileInfo(storage->CacheFileName()).size(), cached) << c.name;
        for (int i = 0; i < kBehind; ++i)
            EXPECT_TRUE(samePage(*storage->ReadPage(i), *added[static_cast<std::size_t>(i)])) << c.name << ", page " << i;
        const int gone = kBehind; // taken, then let go by memory
        if (c.taken == Taken::Kept) {
            EXPECT_TRUE(samePage(*storage->ReadPage(gone), *added[gone])) << c.name;
            continue;
        }
        EXPECT_THROW(storage->ReadPage(gone), PageFileError) << c.name;
        EXPECT_THROW(storage->WaitForPage(gone), PageFileError) << c.name;
        EXPECT_EQ(storage->GetPage(gone), nullptr) << c.name;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_THROW(storage->SaveToStream(buffer), PageFileError) << c.name << ": no page file short of pages";
        EXPECT_THROW(storage->SaveToFile(path("short.rpf")), PageFileError) << c.name;
        EXPECT_FALSE(QFile::exists(path("short.rpf"))) << c.name;
    }
}

TEST_F(GraphicStorageTest, SaveFailsClearlyWhenThePagesAreReplacedMeanwhile)
{
    // A device that empties the storage as soon as the header is written.
    class Interfering : public QBuffer {
    public:
        std::shared_ptr<TRLGraphicStorage> storage;
    protected:
        qint64 writeData(const char* data, qint64 size) override
        {
            if (storage) {
                std::exchange(storage, nullptr)->Clear();
            }
            return QBuffer::writeData(data, size);
        }
    };
    auto storage = storageOf(3);
    Interfering device;
    device.storage = storage;
    device.open(QIODevice::WriteOnly);
    try {
        storage->SaveToStream(device);
        FAIL() << "no error";
    } catch (const FileError& error) {
        EXPECT_STREQ(error.what(), "Cannot write the output: the pages were replaced while they were being saved.");
    }
}

} // namespace
} // namespace relata
