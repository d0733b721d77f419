/*
 * Checks the saved page file from both sides. Pages are first put into a cache file, then written
 * from there through a memory buffer; one test decodes the resulting bytes by hand, the other
 * gives them to the reader and compares the records it puts in a second cache. The fixture keeps
 * the expected record bytes next to the contents it builds, so both tests compare against the same
 * source.
 */
#include "PageModelTestSupport.h"

#include "pagemodel/PageCacheFile.h"
#include "pagemodel/PageFileReader.h"
#include "pagemodel/PageFileWriter.h"
#include "pagemodel/PageModelErrors.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace relata {
namespace {

using testing::pageRecord;

// Puts the length in front of the bare page record, the form in which the cache file stores it.
std::string cacheEntry(const TRLGraphicSurface& page)
{
    const std::string record = pageRecord(page);
    ByteWriter writer;
    writer.writeInt32(static_cast<std::int32_t>(record.size()));
    writer.writeBytes(record);
    return writer.take();
}

class PageFileTest : public testing::TempFolderTest {
protected:
    // Contents of pages pages of n + 1 text objects each, after one stale
    // entry the page table does not point at.
    PageFileContents contentsOf(int pages)
    {
        // The cache is shared with the returned contents, which keep it alive after this method
        // ends.
        auto cache = std::make_shared<PageCacheFile>();
        TRLGraphicSurface stale;
        cache->append(cacheEntry(stale));
        PageFileContents contents;
        contents.propertyLines = {"Title=Lista", "LastPageNumber=" + std::to_string(pages)};
        for (int n = 0; n < pages; ++n) {
            TRLGraphicSurface page;
            page.SetWidth(794);
            for (int i = 0; i <= n; ++i)
                page.TextRectEx({0, i, 10, i + 5}, 0, i, "p" + std::to_string(n), 1, 1, 5);
            // Records pile up over calls, so a test that builds contents twice must clear them
            // first or its indexes would point at older pages.
            records.push_back(pageRecord(page));
            contents.offsets.push_back(cache->append(cacheEntry(page)));
        }
        contents.cache = cache;
        // The check does nothing here, so it cannot stop the writing.
        contents.checkUnchanged = [] {};
        return contents;
    }

    static QByteArray written(const PageFileContents& contents, int startingAt = 0)
    {
        // The filler bytes stand for data already in the stream. QBuffer does not truncate when
        // opened with WriteOnly alone, so they survive and writing begins right after them.
        QByteArray bytes(startingAt, 'x');
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        buffer.seek(startingAt);
        WritePageFile(buffer, "lista.rpf", contents);
        return bytes;
    }

    std::vector<std::string> records;
};

// The table points at each page's length field in the stream, wherever the
// stream starts; the stale entry never reaches the file.
TEST_F(PageFileTest, TheWriterLaysOutTheTableAtTheStreamsPositions)
{
    struct Case {
        const char* name;
        int pages;
        int startingAt;
    };
    const Case cases[] = {{"no pages", 0, 0}, {"three pages", 3, 0}, {"three pages after 100 bytes", 3, 100}};
    for (const Case& c : cases) {
        records.clear();
        const QByteArray bytes = written(contentsOf(c.pages), c.startingAt);
        ByteReader reader(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        reader.skip(static_cast<std::size_t>(c.startingAt));
        // The explicit length counts 17 visible characters and the closing 0x1A byte.
        EXPECT_EQ(reader.readBytes(18), std::string("RLGraphicStorage3\x1A", 18)) << c.name;
        // Counts are asserted, not just expected, because the reads that follow would go astray
        // after a wrong one.
        ASSERT_EQ(reader.readInt32(), 2) << c.name;
        EXPECT_EQ(reader.readCountedString(), "Title=Lista") << c.name;
        // Read only to move past it; its text varies with the number of pages.
        reader.readCountedString();
        ASSERT_EQ(reader.readInt32(), c.pages) << c.name;
        std::vector<std::int32_t> table;
        for (int i = 0; i < c.pages; ++i)
            table.push_back(reader.readInt32());
        for (int i = 0; i < c.pages; ++i) {
            // A fresh reader starts at byte 0 because table positions count from the start of the
            // stream. In the third case they therefore include the 100 filler bytes.
            ByteReader entry(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
            entry.skip(static_cast<std::size_t>(table[static_cast<std::size_t>(i)]));
            const std::int32_t length = entry.readInt32();
            EXPECT_EQ(entry.readBytes(static_cast<std::size_t>(length)), records[static_cast<std::size_t>(i)])
                << c.name << ", page " << i + 1;
        }
        // At this point the reader stands just after the table. Adding 4 + length for the expected
        // records must reach the end exactly; a stale entry copied along would leave the file
        // longer than this sum.
        EXPECT_EQ(reader.position() + [&] {
            std::size_t total = 0;
            for (const std::string& record : records)
                total += 4 + record.size();
            return total;
        }(), static_cast<std::size_t>(bytes.size())) << c.name << ": nothing but the pages follows the table";
    }
}

// What the writer writes, the reader takes back: the same lines and the same
// records, now in a cache file of the reader's own.
TEST_F(PageFileTest, TheReaderTakesBackWhatTheWriterWrote)
{
    QByteArray bytes = written(contentsOf(4));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Offsets returned by the reader belong to this cache and need not equal those in the file or
    // in the first cache.
    PageCacheFile cache;
    const ReadPageFile read = ReadPageFileInto(buffer, "lista.rpf", cache);
    EXPECT_EQ(read.properties.lines(), (std::vector<std::string>{"Title=Lista", "LastPageNumber=4"}));
    ASSERT_EQ(read.offsets.size(), 4u);
    std::string record;
    for (std::size_t i = 0; i < 4; ++i) {
        cache.readRecord(read.offsets[i], static_cast<int>(i + 1), record);
        EXPECT_EQ(record, records[i]) << "page " << i + 1;
    }
}

} // namespace
} // namespace relata
