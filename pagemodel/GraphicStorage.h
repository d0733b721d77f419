#pragma once
// The pages of one report run. At most five pages live in memory (first in,
// first out); every page is also kept as a page record in a temporary cache
// file, from which it is read back when asked for again (all but those its
// only reader took while growing, see TakenPages). A storage that grows
// while a reader takes its pages also holds, apart from those five, the pages
// handed over and not taken yet (see BeginGrowing). The storage also
// carries named properties of the whole run (page numbers, title, paper),
// read by the consumers and by the pages' text macros, and it writes and
// reads the report page file (".rpf").
//
// Shared life: a storage is always held by std::shared_ptr (Create()). The
// report, the preview and each filter hold it while they use it; the storage
// is freed when its last holder lets go.
//
// Threads: every operation takes one lock inside the storage (PageCount
// alone reads without it), so the preview may fetch pages while a background
// save reads others. A page handed out by GetPage stays valid for as long as
// its user holds it, even after the memory cache has let it go.

#include "pagemodel/NameValueList.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QFile;
class QFileDevice;
class QIODevice;

namespace relata {

class ByteWriter;
class TRLGraphicSurface;

class TRLGraphicStorage : public std::enable_shared_from_this<TRLGraphicStorage> {
    struct PrivateKey {};

public:
    static constexpr int MaxCachedPages = 5;
    static constexpr int FileVersion = 3;
    static constexpr std::int64_t kNotStored = -1; // a page offset before the page is stored
    static constexpr int MostPagesAwaitingReader = 8;
    static constexpr std::chrono::milliseconds ReaderPatience{250};

    // An empty storage.
    static std::shared_ptr<TRLGraphicStorage> Create();
    explicit TRLGraphicStorage(PrivateKey);
    // Frees the pages in memory (those still held elsewhere live on, detached)
    // and closes, deletes and unregisters the cache file.
    ~TRLGraphicStorage();
    TRLGraphicStorage(const TRLGraphicStorage&) = delete;
    TRLGraphicStorage& operator=(const TRLGraphicStorage&) = delete;

    // Appends a finished page: it joins this storage, is stored in the cache
    // file (taking the next PageIndex, or replacing its own entry when it was
    // stored here before) and is held in memory. Cache file errors propagate.
    void Add(const std::shared_ptr<TRLGraphicSurface>& surface);
    // Page by 0-based index; none when the index is out of range or the page
    // cannot be read back from the cache file (a preview shows nothing there).
    std::shared_ptr<TRLGraphicSurface> GetPage(int index);
    // GetPage for whoever must not take a lost page for the end of the pages
    // (a save, a print): none only when the index is out of range; a page
    // that cannot be read back throws PageFileError naming the page, the
    // cache file and the reason.
    std::shared_ptr<TRLGraphicSurface> ReadPage(int index);
    int PageCount() const;

    // A storage still being filled by a build that runs at the same time as
    // its consumer: WaitForPage waits for pages not added yet. EndGrowing
    // ends the wait; when the build did not complete (an error, a cancel),
    // whoever waits for a missing page gets an EAbort instead of a short run
    // that would look complete.
    // A page added meanwhile stays in memory until the reader takes it (and
    // stores it then), so that it is never written and read back in between;
    // up to MostPagesAwaitingReader of them. With that many waiting, Add
    // stores them (so that the reader need not) and waits for the reader to
    // take one; a reader that takes none for
    // ReaderPatience (gone, or held up) is waited for no more until it takes
    // a page again: the oldest page waiting is then stored at once, and the
    // reader gets it back from the cache file.
    // A reader that is the storage's only user and takes each page once
    // (a writer following the build) begins with TakenPages::Dropped: a page
    // it takes before the build had to store it is never written to the
    // cache file, since nobody reads it back; it leaves memory as the pages
    // after it come. Asking for such a page again fails (PageFileError), as
    // does saving the page file; only pages stored while the reader fell
    // behind can be read again.
    enum class TakenPages { Kept, Dropped };
    void BeginGrowing(TakenPages taken = TakenPages::Kept);
    void EndGrowing(bool complete);
    bool IsGrowing() const;
    // ReadPage, waiting while the storage grows and the page is not there
    // yet: none once the growing has ended before index (the build's end).
    std::shared_ptr<TRLGraphicSurface> WaitForPage(int index);
    // Waits for the growing to end; EAbort when the build did not complete.
    void WaitForEnd();

    // Stores again every page in memory that changed since it was stored.
    void FlushPages();
    // Empties the cache file, the page table, the pages in memory and the properties.
    void Clear();
    // A name that opens the cache file (empty before the first page): the
    // file has none of its own, so this is its handle under /proc/self/fd,
    // good while the storage lives.
    QString CacheFileName() const;

    // The report page file: every page, as stored. SaveToFile replaces
    // fileName only once the whole file is written; on error the old file is
    // left as it was. Throws FileError.
    void SaveToFile(const QString& fileName);
    // Writes the page file at the stream's position (the page table holds
    // positions in the stream) and leaves the stream after the last page.
    void SaveToStream(QIODevice& stream);
    // Replaces the contents with a page file's. Header, every count, length
    // and offset, and every page record are checked against the file before
    // they are trusted; a damaged file leaves the storage empty and throws one
    // PageFileError naming the file and the place ("lista.rpf: page 3, object
    // 17 claims 9000 bytes but 120 remain"). An unreadable file throws FileError.
    void LoadFromFile(const QString& fileName);
    void LoadFromStream(QIODevice& stream, const QString& sourceName);

    // Properties: name=value lines, names matched without regard to case,
    // kept in the order first set.
    NameValueList Properties() const;
    std::optional<std::string> FindProperty(std::string_view name) const;
    std::string Property(std::string_view name) const;
    // An empty value removes the property.
    void SetProperty(std::string_view name, std::string_view value);
    // Replaces every property with lines, kept exactly as they are.
    void SetProperties(const NameValueList& lines);

    int FirstPageNumber() const;   // 0 when missing or not a number
    void SetFirstPageNumber(int number);
    int LastPageNumber() const;    // 0 likewise
    void SetLastPageNumber(int number);
    std::string Title() const;
    void SetTitle(std::string_view title);
    int Orientation() const;       // 1 portrait (also when missing), 2 landscape
    void SetOrientation(int orientation);
    double PaperWidth() const;     // millimetres; 0 when not a number, -1 when negative
    void SetPaperWidth(double millimetres);
    double PaperHeight() const;
    void SetPaperHeight(double millimetres);
    void SetWidth(int pixels);     // the report's size in page pixels, for macros
    void SetHeight(int pixels);

    // Paper width and height as the page stands: swapped in landscape; in
    // page pixels, -1 for a negative size.
    double OrientedWidth() const;
    double OrientedHeight() const;
    int OrientedPixelWidth() const;
    int OrientedPixelHeight() const;

private:
    friend class TRLGraphicSurface;

    // A page attached elsewhere leaves this storage's memory cache.
    void forgetCachedPage(const TRLGraphicSurface& surface);

    void ensureCacheFile();
    std::int64_t appendRecord(std::string_view lengthAndRecord);
    void appendOffset(std::int64_t offset); // keeps pageCount_ with it
    void storePage(TRLGraphicSurface& surface);
    // The cache entry of a page: int32 record length, then the page record.
    static void writeRecord(const TRLGraphicSurface& surface, ByteWriter& writer);
    void placeRecord(TRLGraphicSurface& surface, std::string_view lengthAndRecord);
    bool holdsIndex(const TRLGraphicSurface& surface) const;
    // A page of a growing storage handed over but not stored yet.
    bool awaitsStoring(const TRLGraphicSurface& surface) const;
    void retrievePage(TRLGraphicSurface& surface, int index);
    std::int32_t recordLength(int index);
    // Throws when [offset, offset + size) is not within the cache file.
    void checkCacheSpan(std::int64_t offset, std::int64_t size) const;
    void readCacheEntry(std::int64_t offset, std::int64_t size, std::string& entry);
    // The cache entry copied to output at its position within the system;
    // false when the system cannot copy into output (nothing copied then).
    bool copyCacheEntry(std::int64_t offset, std::int64_t size, QFileDevice& output, const std::string& outputName);
    void addToMemory(const std::shared_ptr<TRLGraphicSurface>& surface);
    // Room for one more page awaiting the reader: waits for the reader, or
    // stores the oldest page waiting and moves it to the memory cache.
    void makeRoomForAwaitedPage(std::unique_lock<std::mutex>& lock);
    // The page of index among those awaiting the reader, taken out of them
    // into the memory cache; none when it is not there.
    std::shared_ptr<TRLGraphicSurface> takeAwaitedPage(int index);
    // What becomes of a page the reader takes before it was stored: stored
    // (storeOutsideLock), or left to go unstored (TakenPages::Dropped).
    void keepTakenPage(TRLGraphicSurface& page, std::unique_lock<std::mutex>& lock);
    // Stores page unless it is stored meanwhile, making its record without
    // the lock, which lock holds before and after.
    void storeOutsideLock(TRLGraphicSurface& page, std::unique_lock<std::mutex>& lock);
    void flushPages();
    void clear();
    void writePageFile(QIODevice& stream, const QString& streamName);
    void readPageFile(QIODevice& stream, const QString& sourceName);

    // ReadPage under the lock.
    std::shared_ptr<TRLGraphicSurface> getPage(int index);
    void waitForFinalValue(std::unique_lock<std::mutex>& lock, std::string_view name) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable pageAdded_;
    std::condition_variable pageTaken_;
    std::condition_variable pageStored_;
    int storingIndex_ = -1; // the page the building thread is storing for the reader
    bool growing_ = false;
    bool abandoned_ = false;
    bool readerKeepsUp_ = false; // the reader took a page since Add last lost patience
    TakenPages takenPages_ = TakenPages::Kept;
    std::deque<std::shared_ptr<TRLGraphicSurface>> cachedPages_;
    std::deque<std::shared_ptr<TRLGraphicSurface>> awaitingReader_; // handed over, oldest first
    std::vector<std::int64_t> pageOffsets_;
    // pageOffsets_'s size, read without the lock: the build asks for it at
    // every record, and waited for the lock whenever the reader held it.
    std::atomic<int> pageCount_ = 0;
    std::unique_ptr<QFile> cacheFile_;
    std::int64_t cacheSize_ = 0;
    std::uint64_t generation_ = 0; // counts the times the cache file was emptied
    NameValueList properties_;
    std::string scratch_; // reused record buffer
};

} // namespace relata
