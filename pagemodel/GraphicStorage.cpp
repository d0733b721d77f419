#include "pagemodel/GraphicStorage.h"

#include "core/ByteStream.h"
#include "core/Exception.h"
#include "core/ProgramMessages.h"
#include "pagemodel/GraphicSurface.h"
#include "pagemodel/MetaRecords.h"
#include "pagemodel/PageCacheFile.h"
#include "pagemodel/PageModelErrors.h"

#include <limits>

namespace relata {
namespace {

// The cache entry of a page: int32 record length, then the page record. The
// buffer is the calling thread's own, kept for its next page.
std::string_view makeEntry(const TRLGraphicSurface& surface, std::string& buffer)
{
    ByteWriter writer(std::move(buffer));
    writer.writeInt32(0);
    surface.SaveToStream(writer);
    const std::size_t length = writer.position() - 4;
    if (length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw FileError(Message(MessageKey::MsgPageTooLarge, {std::to_string(length)}));
    writer.patchInt32(0, static_cast<std::int32_t>(length));
    buffer = writer.take();
    return buffer;
}

thread_local std::string entryBuffer;
thread_local std::string recordBuffer;

// The page of index out of its record at offset; FileError or PageFileError
// naming the cache file and the page when the record is not whole or does
// not load.
void loadRecord(TRLGraphicSurface& page, const PageCacheFile& cache, std::int64_t offset, int index)
{
    cache.readRecord(offset, index + 1, recordBuffer);
    ByteReader reader(recordBuffer);
    try {
        page.LoadFromStream(reader);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        throw PageFileError(
            Message(MessageKey::MsgPageCacheBadRecord, {PageCacheFile::label(), std::to_string(index + 1), error.what()}));
    }
}

} // namespace

std::shared_ptr<TRLGraphicStorage> TRLGraphicStorage::Create()
{
    return std::make_shared<TRLGraphicStorage>(PrivateKey{});
}

TRLGraphicStorage::TRLGraphicStorage(PrivateKey) {}

TRLGraphicStorage::~TRLGraphicStorage()
{
    handOff_.abort();
    handOff_.drain();
    pages_.clear();
}

// --- pages ----------------------------------------------------------------

void TRLGraphicStorage::Add(const std::shared_ptr<TRLGraphicSurface>& surface)
{
    if (!surface)
        throw Exception(MessageText(MessageKey::MsgNoPageToAdd));
    // Outside the lock: leaving another storage takes that storage's lock.
    surface->SetStorage(shared_from_this());
    std::unique_lock lock(mutex_);
    if (!growing_ || pages_.contains(surface->pageIndex_)) {
        lock.unlock();
        addStored(surface);
        return;
    }
    // The page list holds the page until it is stored, so that it is there
    // for GetPage all along; the hand-off only carries it to the reader.
    const int index = pages_.addHeld(surface);
    surface->pageIndex_ = index;
    setCount();
    const bool waitForReader = readerCame_ && !readerStopped_;
    lock.unlock();
    changed_.notify_all();
    handOver(surface, index, waitForReader);
}

// Stored before it joins the page table: a page that cannot be stored is
// not counted.
void TRLGraphicStorage::addStored(const std::shared_ptr<TRLGraphicSurface>& surface)
{
    for (;;) {
        std::shared_ptr<PageCacheFile> cache;
        std::uint64_t generation = 0;
        {
            std::lock_guard lock(mutex_);
            cache = cacheFile();
            generation = generation_;
        }
        const std::int64_t offset = cache->append(makeEntry(*surface, entryBuffer));
        int evicted = -1;
        {
            std::lock_guard lock(mutex_);
            if (generation != generation_) {
                surface->pageIndex_ = -1; // emptied meanwhile, the record with the rest
                continue;
            }
            int index = surface->pageIndex_;
            if (pages_.contains(index)) {
                pages_.setOffset(index, offset); // stored here before: its newest form wins
            } else {
                index = pages_.addStored(offset);
                surface->pageIndex_ = index;
                setCount();
            }
            surface->SetModified(false);
            evicted = pages_.remember(surface, index);
        }
        changed_.notify_all();
        storeEvicted(evicted);
        return;
    }
}

void TRLGraphicStorage::handOver(std::shared_ptr<TRLGraphicSurface> page, int index, bool waitForReader)
{
    if (waitForReader) {
        // The reader is a whole hand-off behind: the build would wait for it
        // anyway, so it stores the page itself and the reader need not.
        if (handOff_.full())
            storeHeld(index, true);
        if (handOff_.push(std::move(page)))
            return;
    } else {
        // Nobody reads yet: the oldest page waiting goes to the cache file
        // and makes room.
        while (!handOff_.tryPush(std::move(page))) {
            std::optional<std::shared_ptr<TRLGraphicSurface>> oldest = handOff_.tryPop();
            if (!oldest)
                break;
            takeOver(*oldest);
        }
        if (!page)
            return;
    }
    // The reader reads no more: the page is the build's to store.
    takeOver(page);
}

void TRLGraphicStorage::storeHeld(int index, bool keepHeld)
{
    std::shared_ptr<TRLGraphicSurface> page;
    std::shared_ptr<PageCacheFile> cache;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        page = pages_.claim(index);
        if (!page)
            return;
        cache = cacheFile();
        generation = generation_;
    }
    std::int64_t offset = 0;
    try {
        offset = cache->append(makeEntry(*page, entryBuffer));
    } catch (...) {
        {
            std::lock_guard lock(mutex_);
            if (generation == generation_)
                pages_.abandonClaim(index);
        }
        changed_.notify_all();
        throw;
    }
    {
        std::lock_guard lock(mutex_);
        if (generation == generation_) {
            pages_.finishClaim(index, offset, keepHeld);
            page->SetModified(false);
        }
    }
    changed_.notify_all();
}

// A page out of the hand-off: stored (unless it is already), into memory,
// and no longer held on its way.
void TRLGraphicStorage::takeOver(const std::shared_ptr<TRLGraphicSurface>& page, bool byReader)
{
    const int index = page->pageIndex_;
    if (byReader && dropTaken(page, index)) {
        remember(page, index);
        return;
    }
    storeHeld(index);
    remember(page, index);
    std::lock_guard lock(mutex_);
    if (page->pageIndex_ == index)
        pages_.release(index);
}

// Unchanged since handed over and wanted by nobody else: memory lets it go
// without storing it. A page another thread is storing is stored all the same.
bool TRLGraphicStorage::dropTaken(const std::shared_ptr<TRLGraphicSurface>& page, int index)
{
    std::lock_guard lock(mutex_);
    if (takenPages_ != TakenPages::Dropped || page->pageIndex_ != index || !pages_.drop(index))
        return false;
    page->SetModified(false);
    return true;
}

void TRLGraphicStorage::storeEvicted(int index)
{
    if (index >= 0)
        storeHeld(index);
}

void TRLGraphicStorage::remember(const std::shared_ptr<TRLGraphicSurface>& page, int index)
{
    int evicted = -1;
    {
        std::lock_guard lock(mutex_);
        if (page->Storage().get() != this || page->pageIndex_ != index)
            return; // moved to another storage meanwhile
        evicted = pages_.remember(page, index);
    }
    storeEvicted(evicted);
}

std::shared_ptr<PageCacheFile> TRLGraphicStorage::cacheFile()
{
    if (!cacheFile_)
        cacheFile_ = std::make_shared<PageCacheFile>();
    return cacheFile_;
}

std::shared_ptr<TRLGraphicSurface> TRLGraphicStorage::GetPage(int index)
{
    try {
        return ReadPage(index);
    } catch (const std::exception&) {
        return nullptr; // an unreadable page counts as absent
    }
}

std::shared_ptr<TRLGraphicSurface> TRLGraphicStorage::ReadPage(int index)
{
    {
        std::lock_guard lock(mutex_);
        if (auto page = pages_.find(index))
            return page;
        if (!pages_.contains(index))
            return nullptr;
    }
    return readBack(index);
}

// The record is read and its objects rebuilt without the lock; a page that
// another thread brought into memory meanwhile is the one returned.
std::shared_ptr<TRLGraphicSurface> TRLGraphicStorage::readBack(int index)
{
    std::shared_ptr<PageCacheFile> cache;
    std::int64_t offset = 0;
    {
        std::lock_guard lock(mutex_);
        cache = cacheFile_;
        offset = pages_.contains(index) ? pages_.offset(index) : PageList::kNotStored;
    }
    if (offset == PageList::kDropped) {
        const std::string page = std::to_string(index + 1);
        throw PageFileError(Message(MessageKey::MsgPageUnreadable,
                                    {page, Message(MessageKey::MsgPageCacheNoPage, {PageCacheFile::label(), page})}));
    }
    if (!cache || offset == PageList::kNotStored)
        return nullptr;
    auto page = std::make_shared<TRLGraphicSurface>();
    try {
        loadRecord(*page, *cache, offset, index);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        // The half-read page goes; what it was to be part of must not pass
        // for whole without it.
        throw PageFileError(Message(MessageKey::MsgPageUnreadable, {std::to_string(index + 1), error.what()}));
    }
    int evicted = -1;
    {
        std::lock_guard lock(mutex_);
        if (!pages_.contains(index) || cache != cacheFile_ || pages_.offset(index) != offset)
            return nullptr; // the pages were replaced meanwhile
        if (auto there = pages_.find(index))
            return there;
        page->storage_ = weak_from_this();
        page->pageIndex_ = index;
        evicted = pages_.remember(page, index);
    }
    storeEvicted(evicted);
    return page;
}

int TRLGraphicStorage::PageCount() const
{
    return pageCount_.load(std::memory_order_acquire);
}

void TRLGraphicStorage::setCount()
{
    pageCount_.store(pages_.count(), std::memory_order_release);
}

// --- a growing storage ------------------------------------------------------

void TRLGraphicStorage::BeginGrowing(TakenPages taken)
{
    storeLeftInHandOff();
    {
        std::lock_guard lock(mutex_);
        takenPages_ = taken;
        growing_ = true;
        abandoned_ = false;
        readerCame_ = false;
        readerStopped_ = false;
        handOff_.reopen();
    }
    properties_.unsettle();
}

void TRLGraphicStorage::EndGrowing(bool complete)
{
    {
        std::lock_guard lock(mutex_);
        growing_ = false;
        abandoned_ = !complete;
    }
    properties_.settle();
    changed_.notify_all();
}

bool TRLGraphicStorage::IsGrowing() const
{
    std::lock_guard lock(mutex_);
    return growing_;
}

void TRLGraphicStorage::StopReading() noexcept
{
    {
        std::lock_guard lock(mutex_);
        if (!growing_ && !readerCame_)
            return;
        readerStopped_ = true;
    }
    handOff_.close();
    storeLeftInHandOff();
}

// Pages nobody will take out of the hand-off are stored by whoever empties
// it. A run that ends, perhaps on an error of its own, must not fail on
// this: a page that cannot be stored stays held, and whoever saves the
// pages meets the error.
void TRLGraphicStorage::storeLeftInHandOff() noexcept
{
    for (const auto& page : handOff_.drain()) {
        try {
            takeOver(page);
        } catch (...) {
        }
    }
}

std::shared_ptr<TRLGraphicSurface> TRLGraphicStorage::WaitForPage(int index)
{
    // While it waits, the reader keeps taking the pages handed over before
    // the one it wants (it may start past the first), so that the build,
    // were it a whole hand-off ahead, never waits for a reader that waits.
    for (;;) {
        takeHandedOver(index);
        std::unique_lock lock(mutex_);
        if (growing_ && !readerStopped_)
            readerCame_ = true;
        if (!growing_ || index < pages_.count()) {
            if (abandoned_ && index >= pages_.count())
                throw EAbort();
            break;
        }
        changed_.wait(lock);
    }
    takeHandedOver(index);
    std::shared_ptr<TRLGraphicSurface> page = ReadPage(index);
    if (page) {
        // Not taken through the hand-off yet (the build has yet to hand it
        // over): the reader stores it now all the same, unless it drops it.
        if (!dropTaken(page, index))
            storeHeld(index);
        remember(page, index);
    }
    return page;
}

void TRLGraphicStorage::takeHandedOver(int index)
{
    const auto upToIndex = [&](const std::shared_ptr<TRLGraphicSurface>& page) { return page->pageIndex_ <= index; };
    while (std::optional<std::shared_ptr<TRLGraphicSurface>> page = handOff_.tryPopIf(upToIndex))
        takeOver(*page, true);
}

void TRLGraphicStorage::WaitForEnd()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !growing_; });
    if (abandoned_)
        throw EAbort();
}

// --- the whole storage ------------------------------------------------------

void TRLGraphicStorage::FlushPages()
{
    flushPages();
}

// Every page below the count at the start reaches the file: those nobody
// stores are stored here, and stores under way on other threads are waited for.
void TRLGraphicStorage::flushPages()
{
    std::vector<int> unstored;
    int count = 0;
    {
        std::lock_guard lock(mutex_);
        pages_.holdChanged();
        count = pages_.count();
        unstored = pages_.unclaimed(count);
    }
    for (const int index : unstored)
        storeHeld(index);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !pages_.storing(count); });
}

void TRLGraphicStorage::Clear()
{
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !pages_.storing(pages_.count()); });
        ++generation_;
        pages_.clear();
        setCount();
        abandoned_ = false;
        handOff_.drain();
        properties_.clear();
        if (cacheFile_)
            cacheFile_->empty();
    }
    changed_.notify_all();
}

QString TRLGraphicStorage::CacheFileName() const
{
    std::lock_guard lock(mutex_);
    return cacheFile_ ? cacheFile_->name() : QString();
}

void TRLGraphicStorage::forgetCachedPage(const TRLGraphicSurface& surface)
{
    std::lock_guard lock(mutex_);
    pages_.forget(surface);
}

// --- properties -----------------------------------------------------------

NameValueList TRLGraphicStorage::Properties() const
{
    return properties_.lines();
}

// Whoever waits for the build to settle a value (a reader drawing "page 3
// of 40") can take no page until the build ends: the build must not wait
// for it meanwhile.
void TRLGraphicStorage::beforeWaitingFor(std::string_view name) const
{
    if (properties_.wouldWait(name))
        const_cast<TRLGraphicStorage*>(this)->StopReading();
}

std::optional<std::string> TRLGraphicStorage::FindProperty(std::string_view name) const
{
    beforeWaitingFor(name);
    return properties_.find(name);
}

std::string TRLGraphicStorage::Property(std::string_view name) const
{
    beforeWaitingFor(name);
    return properties_.value(name);
}

void TRLGraphicStorage::SetProperty(std::string_view name, std::string_view value)
{
    properties_.set(name, value);
}

void TRLGraphicStorage::SetProperties(const NameValueList& lines)
{
    properties_.setAll(lines);
}

int TRLGraphicStorage::FirstPageNumber() const
{
    return ReadInteger(Property("FirstPageNumber"), 0);
}

void TRLGraphicStorage::SetFirstPageNumber(int number)
{
    SetProperty("FirstPageNumber", std::to_string(number));
}

int TRLGraphicStorage::LastPageNumber() const
{
    return ReadInteger(Property("LastPageNumber"), 0);
}

void TRLGraphicStorage::SetLastPageNumber(int number)
{
    SetProperty("LastPageNumber", std::to_string(number));
}

std::string TRLGraphicStorage::Title() const
{
    return Property("Title");
}

void TRLGraphicStorage::SetTitle(std::string_view title)
{
    SetProperty("Title", title);
}

int TRLGraphicStorage::Orientation() const
{
    return ReadInteger(Property("Orientation"), MetaOrientationPortrait);
}

void TRLGraphicStorage::SetOrientation(int orientation)
{
    SetProperty("Orientation", std::to_string(orientation));
}

double TRLGraphicStorage::PaperWidth() const
{
    return ReadMillimetres(Property("PaperWidth"));
}

void TRLGraphicStorage::SetPaperWidth(double millimetres)
{
    SetProperty("PaperWidth", FormatMillimetres(millimetres));
}

double TRLGraphicStorage::PaperHeight() const
{
    return ReadMillimetres(Property("PaperHeight"));
}

void TRLGraphicStorage::SetPaperHeight(double millimetres)
{
    SetProperty("PaperHeight", FormatMillimetres(millimetres));
}

void TRLGraphicStorage::SetWidth(int pixels)
{
    SetProperty("Width", std::to_string(pixels));
}

void TRLGraphicStorage::SetHeight(int pixels)
{
    SetProperty("Height", std::to_string(pixels));
}

double TRLGraphicStorage::OrientedWidth() const
{
    return Orientation() == MetaOrientationLandscape ? PaperHeight() : PaperWidth();
}

double TRLGraphicStorage::OrientedHeight() const
{
    return Orientation() == MetaOrientationLandscape ? PaperWidth() : PaperHeight();
}

int TRLGraphicStorage::OrientedPixelWidth() const
{
    return OrientedMillimetresToPixels(OrientedWidth());
}

int TRLGraphicStorage::OrientedPixelHeight() const
{
    return OrientedMillimetresToPixels(OrientedHeight());
}

} // namespace relata
