#pragma once
// Writes the report page file (".rpf"): the storage's header, its properties,
// a page table, then each page's cache entry (length and page record) copied
// as it is.
//
//   header      18 bytes "RLGraphicStorage3" 0x1A
//   properties  int32 count, counted strings (name=value lines as held)
//   page table  int32 count N, N int32 positions of each page's length field
//   pages       N times: int32 length L, L bytes of page record

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;

namespace relata {

class PageCacheFile;

inline constexpr std::string_view kPageFileHeader{"RLGraphicStorage3\x1A", 18};

// What a page file is made of, taken from the storage at one moment.
struct PageFileContents {
    std::vector<std::string> propertyLines;
    std::vector<std::int64_t> offsets;           // each page's entry in cache
    std::shared_ptr<const PageCacheFile> cache;  // none when there are no pages
    // Throws when the pages were replaced since they were taken; called after
    // each page is copied, so that no page of another run gets into the file.
    std::function<void()> checkUnchanged;
};

// Writes the page file at the stream's position (the page table holds
// positions in the stream) and leaves the stream after the last page. The
// page table is worked out first (from the lengths in the cache file), so
// the file goes out in one pass, also to a stream that cannot seek back; a
// file output takes the entries straight from the cache file.
void WritePageFile(QIODevice& stream, const QString& streamName, const PageFileContents& contents);

} // namespace relata
