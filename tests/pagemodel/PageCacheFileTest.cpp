/*
 * Exercises the temporary file that holds page records until they are needed again. An entry is a
 * 32-bit length followed by the record; append returns the offset where the entry starts, and that
 * offset is what the reading calls take. The tests cover normal reading, entries damaged in
 * different ways, and appends from several threads.
 */
#include "PageModelTestSupport.h"

#include "core/Exception.h"
#include "pagemodel/PageCacheFile.h"
#include "pagemodel/PageModelErrors.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace relata {
namespace {

// Builds the entry layout by hand: "first" becomes 4 length bytes plus 5 characters, 9 bytes in
// all.
std::string entry(const std::string& record)
{
    ByteWriter writer;
    writer.writeInt32(static_cast<std::int32_t>(record.size()));
    writer.writeBytes(record);
    return writer.take();
}

class PageCacheFileTest : public testing::TempFolderTest {};

TEST_F(PageCacheFileTest, EntriesFollowOneAnotherAndReadBack)
{
    PageCacheFile cache;
    EXPECT_EQ(cache.append(entry("first")), 0);
    EXPECT_EQ(cache.append(entry("second")), 9);
    EXPECT_EQ(cache.size(), 9 + 10);
    EXPECT_EQ(QFileInfo(cache.name()).size(), 19);
    std::string record;
    // The offset is that of the length field, not of the record's text. The page number 2 does not
    // select the entry; the error tests below show it in messages.
    cache.readRecord(9, 2, record);
    EXPECT_EQ(record, "second");
    cache.empty();
    EXPECT_EQ(cache.size(), 0);
    EXPECT_EQ(cache.append(entry("again")), 0);
}

TEST_F(PageCacheFileTest, AnEntryNotWhollyThereIsNamed)
{
    struct Case {
        const char* name;
        std::int64_t offset;
        const char* message;
    };
    PageCacheFile cache;
    cache.append(entry("page"));
    // A length field with no record behind it. The entry before it takes 4 + 4 bytes, so this one
    // starts at 8 and the file ends at 12, leaving 0 of the claimed 9000 bytes.
    ByteWriter claimsTooMuch;
    claimsTooMuch.writeInt32(9000);
    cache.append(claimsTooMuch.take());
    const Case cases[] = {
        {"past the end", 40, "has no page 3"},
        {"length beyond the end", 8, "page 3 claims 9000 bytes but 0 remain"},
    };
    for (const Case& c : cases) {
        // Caught by hand rather than with EXPECT_THROW because the message text is checked too.
        try {
            cache.recordLength(c.offset, 3);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const PageFileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.name << ": " << error.what();
        }
    }
}

// A file cut shorter than what was appended to it (a failing disk, another
// program) says how much of the record is left, not just that it ended.
TEST_F(PageCacheFileTest, ARecordCutShortSaysHowMuchOfItIsThere)
{
    PageCacheFile cache;
    cache.append(entry("first"));
    cache.append(entry("page record"));
    // Keeps the 9 bytes of the first entry, the second one's length field and 3 of its 11
    // characters.
    ASSERT_TRUE(QFile(cache.name()).resize(9 + 4 + 3));
    std::string record;
    try {
        cache.readRecord(9, 2, record);
        ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find(" ends in the middle of page 2 (3 of its 11 bytes are there)"),
                  std::string::npos)
            << error.what();
    }
}

// Appends from several threads at once take places of their own: every
// entry reads back whole.
TEST_F(PageCacheFileTest, ThreadsAppendAtOnceWithoutWritingOverEachOther)
{
    PageCacheFile cache;
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    // Sized before the threads start, so a thread touches only its own inner vector and needs no
    // lock.
    std::vector<std::vector<std::int64_t>> offsets(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing it.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                offsets[t].push_back(cache.append(entry(std::string(static_cast<std::size_t>(1 + i % 37), 'a' + t))));
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::string record;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kEach; ++i) {
            // Lengths run from 1 to 37 and the letter tells the thread, so overlapping writes
            // would show up as a wrong length or letter.
            cache.readRecord(offsets[t][static_cast<std::size_t>(i)], i + 1, record);
            ASSERT_EQ(record, std::string(static_cast<std::size_t>(1 + i % 37), 'a' + t)) << "thread " << t << ", entry " << i;
        }
    }
}

} // namespace
} // namespace relata
