#pragma once
// The pages of one report run. At most five pages live in memory (first in,
// first out); every page is also kept as a page record in a temporary cache
// file, from which it is read back when asked for again (all but those its
// only reader took while growing, see TakenPages). The storage also
// carries named properties of the whole run (page numbers, title, paper),
// read by the consumers and by the pages' text macros, and it writes and
// reads the report page file (".rpf").
//
// It is made of parts, each of its own: the page table with the pages in
// memory (PageList), the cache file (PageCacheFile), the run's properties
// (RunProperties), the page file's writer and reader (PageFileWriter,
// PageFileReader), and the hand-off of pages from a build to a reader that
// runs at the same time (a BoundedQueue, see BeginGrowing).
//
// Shared life: a storage is always held by std::shared_ptr (Create()). The
// report, the preview and each filter hold it while they use it; the storage
// is freed when its last holder lets go.
//
// Threads: which thread may do what, and who owns a page at each step, is
// written in DEVELOPERS.md under "Threads".

#include "pagemodel/BoundedQueue.h"
#include "pagemodel/NameValueList.h"
#include "pagemodel/PageList.h"
#include "pagemodel/RunProperties.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class QIODevice;

namespace relata {

class PageCacheFile;
class TRLGraphicSurface;

class TRLGraphicStorage : public std::enable_shared_from_this<TRLGraphicStorage> {
    struct PrivateKey {};

public:
    static constexpr int MaxCachedPages = PageList::MaxCachedPages;
    static constexpr int FileVersion = 3;
    static constexpr int MostPagesAwaitingReader = 8;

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
    // its reader: WaitForPage waits for pages not added yet. EndGrowing
    // ends the wait; when the build did not complete (an error, a cancel),
    // whoever waits for a missing page gets an EAbort instead of a short run
    // that would look complete.
    // Pages added meanwhile are handed over to the reader as they are, up
    // to MostPagesAwaitingReader of them, so that it need not read them back
    // from the cache file; each is stored once, by the reader when it takes
    // it or by the build when the build gets there first. Once the reader
    // has asked for a page, a build that is that many pages ahead stores the
    // page it adds itself and waits for the reader; before that (nobody
    // reads yet), the oldest page waiting is stored and makes room.
    // StopReading tells the build that the reader reads no more (it is
    // cancelled, it failed, it has all its pages): the build then stores its
    // pages itself and never waits again until the next growing. A reader
    // that asks for the last page number, which only the build's end
    // settles, stops reading in that sense (it reads on afterwards).
    // A reader that is the storage's only user and takes each page once
    // (a writer following the build) begins with TakenPages::Dropped: a page
    // it takes that the build did not have to store is never written to the
    // cache file, since nobody reads it back; it leaves memory as the pages
    // after it come. Asking for such a page again fails (ReadPage and
    // WaitForPage throw PageFileError, GetPage gives none), and so does
    // saving the page file; only the pages the build stored (the reader fell
    // behind, or read no more) can be read again.
    enum class TakenPages { Kept, Dropped };
    void BeginGrowing(TakenPages taken = TakenPages::Kept);
    void EndGrowing(bool complete);
    bool IsGrowing() const;
    void StopReading() noexcept;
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
    void SaveToStream(QIODevice& stream, const QString& streamName);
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

    std::shared_ptr<PageCacheFile> cacheFile(); // made on first use; under the lock
    // Stores the page the entry of index holds, unless another thread does
    // or it holds none; the record is made and written without the lock.
    // keepHeld: the page stays held, on its way through the hand-off.
    void storeHeld(int index, bool keepHeld = false);
    // A page taken out of the hand-off: stored, into memory, held no more;
    // byReader, of a TakenPages::Dropped run: into memory unstored.
    void takeOver(const std::shared_ptr<TRLGraphicSurface>& page, bool byReader = false);
    // Whether page (of index), which the reader takes, leaves unstored.
    bool dropTaken(const std::shared_ptr<TRLGraphicSurface>& page, int index);
    // Stores an evicted page that changed, when there is one (index >= 0).
    void storeEvicted(int index);
    // page (of index) into memory, storing a changed page that leaves it.
    void remember(const std::shared_ptr<TRLGraphicSurface>& page, int index);
    void addStored(const std::shared_ptr<TRLGraphicSurface>& surface);
    void handOver(std::shared_ptr<TRLGraphicSurface> page, int index, bool waitForReader);
    // Takes the pages up to index out of the hand-off, storing each.
    void takeHandedOver(int index);
    void storeLeftInHandOff() noexcept;
    std::shared_ptr<TRLGraphicSurface> readBack(int index);
    void beforeWaitingFor(std::string_view name) const;
    void flushPages();
    void setCount();

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_; // a page added or stored, the growing ended
    PageList pages_;
    std::shared_ptr<PageCacheFile> cacheFile_;
    BoundedQueue<std::shared_ptr<TRLGraphicSurface>> handOff_{MostPagesAwaitingReader};
    RunProperties properties_;
    bool growing_ = false;
    bool abandoned_ = false;
    bool readerCame_ = false;     // the reader asked for a page since the growing began
    bool readerStopped_ = false;  // and then said it reads no more
    TakenPages takenPages_ = TakenPages::Kept;
    // The page count, read without the lock: the build asks for it at every
    // record, and waited for the lock whenever the reader held it.
    std::atomic<int> pageCount_ = 0;
    // Counts the times the pages were replaced (emptied or loaded), so that
    // a store or a save under way tells its pages are gone.
    std::atomic<std::uint64_t> generation_ = 0;
};

} // namespace relata
