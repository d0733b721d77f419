#include "pagemodel/GraphicStorage.h"

#include "core/ByteStream.h"
#include "pagemodel/GraphicSurface.h"
#include "pagemodel/MetaRecords.h"
#include "pagemodel/PageModelErrors.h"
#include "core/ProgramMessages.h"
#include "core/TempFiles.h"
#include "core/TextUtils.h"
#include "core/Exception.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace relata {
namespace {

// The cache file has no name; messages show where it lies.
std::string cacheLabel()
{
    return TempFolder().toStdString() + "/(unnamed)";
}

std::string cacheReadProblem(const QFile& file)
{
    return Message(MessageKey::MsgPageCacheCannotRead, {cacheLabel(), file.errorString().toStdString()});
}

// Copies size bytes at offset of the file from to the file to, at its
// position, inside the system (copy_file_range): the bytes never pass through
// this process. False when the system copies nothing between these two (not
// both files, different file systems, too old a kernel): nothing was copied
// then. Throws FileError naming the output when it refuses bytes.
bool copyWithinSystem(int from, std::int64_t offset, int to, std::int64_t size, const std::string& name)
{
    off_t at = offset;
    std::int64_t done = 0;
    while (done < size) {
        const ssize_t copied = ::copy_file_range(from, &at, to, nullptr, static_cast<std::size_t>(size - done), 0);
        if (copied > 0) {
            done += copied;
            continue;
        }
        if (copied < 0 && errno == EINTR)
            continue;
        const bool unsupported = copied == 0 || errno == EXDEV || errno == EINVAL || errno == ENOSYS
                                 || errno == EOPNOTSUPP || errno == EBADF;
        if (done == 0 && unsupported)
            return false;
        const std::string reason = copied == 0 ? "the page cache ended early" : std::strerror(errno);
        throw FileError(Message(MessageKey::MsgCannotWriteNoSpace, {name, reason}));
    }
    return true;
}

} // namespace

std::shared_ptr<TRLGraphicStorage> TRLGraphicStorage::Create()
{
    return std::make_shared<TRLGraphicStorage>(PrivateKey{});
}

TRLGraphicStorage::TRLGraphicStorage(PrivateKey) {}

TRLGraphicStorage::~TRLGraphicStorage()
{
    cachedPages_.clear();
    awaitingReader_.clear();
}

// --- pages ----------------------------------------------------------------

void TRLGraphicStorage::Add(const std::shared_ptr<TRLGraphicSurface>& surface)
{
    if (!surface)
        throw Exception(MessageText(MessageKey::MsgNoPageToAdd));
    // Outside the lock: leaving another storage takes that storage's lock.
    surface->SetStorage(shared_from_this());
    {
        std::unique_lock lock(mutex_);
        if (growing_ && !holdsIndex(*surface)) {
            // The reader of a growing storage stores the page when it takes
            // it, so the building thread only hands it over. A page nobody
            // takes is stored when memory lets it go, as a changed page is.
            makeRoomForAwaitedPage(lock);
            surface->pageIndex_ = static_cast<int>(pageOffsets_.size());
            appendOffset(kNotStored);
            surface->SetModified(true);
            awaitingReader_.push_back(surface);
        } else {
            storePage(*surface);
            addToMemory(surface);
        }
    }
    pageAdded_.notify_all();
}

void TRLGraphicStorage::makeRoomForAwaitedPage(std::unique_lock<std::mutex>& lock)
{
    const auto roomLeft = [&] { return static_cast<int>(awaitingReader_.size()) < MostPagesAwaitingReader; };
    while (!roomLeft() && readerKeepsUp_) {
        // Waiting for the reader anyway, the building thread stores the
        // pages it will take, the newest first, so that it need not; unless
        // the reader drops them unstored.
        const auto unstored = std::find_if(awaitingReader_.rbegin(), awaitingReader_.rend(),
                                           [&](const auto& page) { return awaitsStoring(*page); });
        if (takenPages_ == TakenPages::Kept && unstored != awaitingReader_.rend()) {
            const std::shared_ptr<TRLGraphicSurface> page = *unstored;
            struct Storing {
                TRLGraphicStorage& storage;
                ~Storing()
                {
                    storage.storingIndex_ = -1;
                    storage.pageStored_.notify_all();
                }
            } storing{*this};
            storingIndex_ = page->pageIndex_;
            storeOutsideLock(*page, lock);
            continue;
        }
        if (!pageTaken_.wait_for(lock, ReaderPatience, roomLeft))
            readerKeepsUp_ = false;
    }
    if (roomLeft())
        return;
    const std::shared_ptr<TRLGraphicSurface> oldest = std::move(awaitingReader_.front());
    awaitingReader_.pop_front();
    if (awaitsStoring(*oldest))
        storePage(*oldest);
    addToMemory(oldest);
}

std::shared_ptr<TRLGraphicSurface> TRLGraphicStorage::takeAwaitedPage(int index)
{
    const auto found = std::find_if(awaitingReader_.begin(), awaitingReader_.end(),
                                    [&](const auto& page) { return page->pageIndex_ == index; });
    if (found == awaitingReader_.end())
        return nullptr;
    const std::shared_ptr<TRLGraphicSurface> page = *found;
    awaitingReader_.erase(found);
    addToMemory(page);
    return page;
}

bool TRLGraphicStorage::holdsIndex(const TRLGraphicSurface& surface) const
{
    return surface.pageIndex_ >= 0 && surface.pageIndex_ < static_cast<int>(pageOffsets_.size());
}

bool TRLGraphicStorage::awaitsStoring(const TRLGraphicSurface& surface) const
{
    return holdsIndex(surface) && pageOffsets_[static_cast<std::size_t>(surface.pageIndex_)] == kNotStored
        && surface.Modified();
}

std::shared_ptr<TRLGraphicSurface> TRLGraphicStorage::GetPage(int index)
{
    std::lock_guard lock(mutex_);
    try {
        return getPage(index);
    } catch (const std::exception&) {
        return nullptr; // an unreadable page counts as absent
    }
}

std::shared_ptr<TRLGraphicSurface> TRLGraphicStorage::ReadPage(int index)
{
    std::lock_guard lock(mutex_);
    return getPage(index);
}

void TRLGraphicStorage::BeginGrowing(TakenPages taken)
{
    std::lock_guard lock(mutex_);
    growing_ = true;
    abandoned_ = false;
    readerKeepsUp_ = false;
    takenPages_ = taken;
}

void TRLGraphicStorage::EndGrowing(bool complete)
{
    {
        std::lock_guard lock(mutex_);
        growing_ = false;
        abandoned_ = !complete;
    }
    pageAdded_.notify_all();
    pageTaken_.notify_all();
}

bool TRLGraphicStorage::IsGrowing() const
{
    std::lock_guard lock(mutex_);
    return growing_;
}

std::shared_ptr<TRLGraphicSurface> TRLGraphicStorage::WaitForPage(int index)
{
    std::shared_ptr<TRLGraphicSurface> page;
    {
        std::unique_lock lock(mutex_);
        pageAdded_.wait(lock, [&] { return !growing_ || index < static_cast<int>(pageOffsets_.size()); });
        if (abandoned_ && index >= static_cast<int>(pageOffsets_.size()))
            throw EAbort();
        readerKeepsUp_ = true;
        // A page the building thread is storing is the reader's once stored:
        // it is never read and written at once.
        pageStored_.wait(lock, [&] { return storingIndex_ != index; });
        page = takeAwaitedPage(index);
        if (page)
            pageTaken_.notify_all();
        else
            page = getPage(index);
        if (page && awaitsStoring(*page))
            keepTakenPage(*page, lock);
    }
    return page;
}

void TRLGraphicStorage::keepTakenPage(TRLGraphicSurface& page, std::unique_lock<std::mutex>& lock)
{
    if (takenPages_ == TakenPages::Kept) {
        storeOutsideLock(page, lock);
        return;
    }
    // Unchanged since handed over and wanted by nobody else: memory lets it
    // go without storing it, and its offset stays kNotStored.
    page.SetModified(false);
}

// The record is made outside the lock (a page handed over no longer
// changes), so that the other thread goes on meanwhile.
void TRLGraphicStorage::storeOutsideLock(TRLGraphicSurface& page, std::unique_lock<std::mutex>& lock)
{
    thread_local std::string buffer;
    ByteWriter writer(std::move(buffer));
    lock.unlock();
    try {
        writeRecord(page, writer);
    } catch (...) {
        lock.lock();
        throw;
    }
    lock.lock();
    if (awaitsStoring(page)) // unless it was stored meanwhile
        placeRecord(page, writer.bytes());
    buffer = writer.take();
}

void TRLGraphicStorage::WaitForEnd()
{
    std::unique_lock lock(mutex_);
    pageAdded_.wait(lock, [&] { return !growing_; });
    if (abandoned_)
        throw EAbort();
}

std::shared_ptr<TRLGraphicSurface> TRLGraphicStorage::getPage(int index)
{
    for (const auto& pages : {&cachedPages_, &awaitingReader_}) {
        for (const auto& page : *pages) {
            if (page->pageIndex_ == index)
                return page;
        }
    }
    if (index < 0 || index >= static_cast<int>(pageOffsets_.size()))
        return nullptr;
    auto page = std::make_shared<TRLGraphicSurface>();
    page->storage_ = weak_from_this();
    page->pageIndex_ = index;
    try {
        retrievePage(*page, index);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        // The half-read page goes; what it was to be part of must not pass
        // for whole without it.
        throw PageFileError(Message(MessageKey::MsgPageUnreadable, {std::to_string(index + 1), error.what()}));
    }
    addToMemory(page);
    return page;
}

int TRLGraphicStorage::PageCount() const
{
    return pageCount_.load(std::memory_order_acquire);
}

void TRLGraphicStorage::appendOffset(std::int64_t offset)
{
    pageOffsets_.push_back(offset);
    pageCount_.store(static_cast<int>(pageOffsets_.size()), std::memory_order_release);
}

void TRLGraphicStorage::FlushPages()
{
    std::lock_guard lock(mutex_);
    flushPages();
}

void TRLGraphicStorage::Clear()
{
    std::lock_guard lock(mutex_);
    clear();
}

QString TRLGraphicStorage::CacheFileName() const
{
    std::lock_guard lock(mutex_);
    return cacheFile_ ? QStringLiteral("/proc/self/fd/%1").arg(cacheFile_->handle()) : QString();
}

void TRLGraphicStorage::forgetCachedPage(const TRLGraphicSurface& surface)
{
    std::lock_guard lock(mutex_);
    std::erase_if(cachedPages_, [&](const auto& page) { return page.get() == &surface; });
    std::erase_if(awaitingReader_, [&](const auto& page) { return page.get() == &surface; });
}

void TRLGraphicStorage::flushPages()
{
    for (const auto& pages : {&cachedPages_, &awaitingReader_}) {
        for (const auto& page : *pages) {
            if (page->Modified())
                storePage(*page);
        }
    }
}

void TRLGraphicStorage::clear()
{
    cachedPages_.clear();
    awaitingReader_.clear();
    pageOffsets_.clear();
    pageCount_.store(0, std::memory_order_release);
    properties_.clear();
    abandoned_ = false;
    ++generation_;
    if (cacheFile_) {
        if (!cacheFile_->resize(0))
            throw FileError(Message(MessageKey::MsgPageCacheCannotEmpty, {cacheLabel(),
                                                                           cacheFile_->errorString().toStdString()}));
        cacheSize_ = 0;
    }
}

// The oldest page leaves memory when a sixth arrives; a page changed since it
// was stored is stored first, so nothing is lost. Fetching a page already in
// memory does not renew it.
void TRLGraphicStorage::addToMemory(const std::shared_ptr<TRLGraphicSurface>& surface)
{
    if (std::find(cachedPages_.begin(), cachedPages_.end(), surface) != cachedPages_.end())
        return;
    if (static_cast<int>(cachedPages_.size()) >= MaxCachedPages) {
        const auto& oldest = cachedPages_.front();
        if (oldest->Modified())
            storePage(*oldest);
        cachedPages_.pop_front();
    }
    cachedPages_.push_back(surface);
}

// --- cache file -----------------------------------------------------------

void TRLGraphicStorage::ensureCacheFile()
{
    if (cacheFile_)
        return;
    cacheFile_ = CreateUnnamedTempFile();
    cacheSize_ = 0;
}

std::int64_t TRLGraphicStorage::appendRecord(std::string_view lengthAndRecord)
{
    ensureCacheFile();
    const std::int64_t position = cacheSize_;
    const auto size = static_cast<qint64>(lengthAndRecord.size());
    if (!cacheFile_->seek(position) || !WriteToDevice(*cacheFile_, lengthAndRecord)
        || !cacheFile_->flush()) {
        const std::string reason = cacheFile_->errorString().toStdString();
        // Whatever part was written stays unreferenced; the next record goes after it.
        cacheSize_ = std::max<std::int64_t>(cacheSize_, cacheFile_->size());
        throw FileError(Message(MessageKey::MsgPageCacheCannotWrite, {cacheLabel(), reason}));
    }
    cacheSize_ += size;
    return position;
}

// Cache entry: int32 record length, then the page record.
void TRLGraphicStorage::storePage(TRLGraphicSurface& surface)
{
    ByteWriter writer(std::move(scratch_));
    writeRecord(surface, writer);
    placeRecord(surface, writer.bytes());
    scratch_ = writer.take(); // keeps the capacity for the next page
}

void TRLGraphicStorage::writeRecord(const TRLGraphicSurface& surface, ByteWriter& writer)
{
    writer.writeInt32(0);
    surface.SaveToStream(writer);
    const std::size_t length = writer.position() - 4;
    if (length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw FileError(Message(MessageKey::MsgPageTooLarge, {std::to_string(length)}));
    writer.patchInt32(0, static_cast<std::int32_t>(length));
}

void TRLGraphicStorage::placeRecord(TRLGraphicSurface& surface, std::string_view lengthAndRecord)
{
    const std::int64_t position = appendRecord(lengthAndRecord);
    const int index = surface.pageIndex_;
    if (index < 0 || index >= static_cast<int>(pageOffsets_.size())) {
        surface.pageIndex_ = static_cast<int>(pageOffsets_.size());
        appendOffset(position);
    } else {
        pageOffsets_[static_cast<std::size_t>(index)] = position;
    }
    surface.SetModified(false);
}

std::int32_t TRLGraphicStorage::recordLength(int index)
{
    const std::int64_t offset = pageOffsets_[static_cast<std::size_t>(index)];
    const std::string cacheName = cacheLabel();
    const std::string page = std::to_string(index + 1);
    if (offset < 0 || offset > cacheSize_ - 4)
        throw PageFileError(Message(MessageKey::MsgPageCacheNoPage, {cacheName, page}));
    char bytes[4];
    if (!cacheFile_->seek(offset) || cacheFile_->read(bytes, 4) != 4)
        throw FileError(cacheReadProblem(*cacheFile_));
    ByteReader reader(std::string_view(bytes, 4));
    const std::int32_t length = reader.readInt32();
    const std::int64_t remaining = cacheSize_ - offset - 4;
    if (length < 0 || length > remaining)
        throw PageFileError(Message(MessageKey::MsgPageCacheDamaged,
                                    {cacheName, page, std::to_string(length), std::to_string(remaining)}));
    return length;
}

void TRLGraphicStorage::retrievePage(TRLGraphicSurface& surface, int index)
{
    const std::int32_t length = recordLength(index);
    scratch_.resize(static_cast<std::size_t>(length));
    const qint64 read = cacheFile_->read(scratch_.data(), length);
    if (read >= 0 && read < length)
        throw FileError(Message(MessageKey::MsgPageCacheEndsEarly, {cacheLabel(), std::to_string(index + 1),
                                                                    std::to_string(read), std::to_string(length)}));
    if (read != length)
        throw FileError(cacheReadProblem(*cacheFile_));
    ByteReader reader(scratch_);
    try {
        surface.LoadFromStream(reader);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        throw PageFileError(Message(MessageKey::MsgPageCacheBadRecord,
                                    {cacheLabel(), std::to_string(index + 1), error.what()}));
    }
}

void TRLGraphicStorage::checkCacheSpan(std::int64_t offset, std::int64_t size) const
{
    if (offset < 0 || size < 0 || offset > cacheSize_ - size)
        throw PageFileError(Message(MessageKey::MsgPageCacheLostPages, {cacheLabel()}));
}

void TRLGraphicStorage::readCacheEntry(std::int64_t offset, std::int64_t size, std::string& entry)
{
    checkCacheSpan(offset, size);
    entry.resize(static_cast<std::size_t>(size));
    if (!cacheFile_->seek(offset) || cacheFile_->read(entry.data(), size) != size)
        throw FileError(cacheReadProblem(*cacheFile_));
}

bool TRLGraphicStorage::copyCacheEntry(std::int64_t offset, std::int64_t size, QFileDevice& output,
                                       const std::string& outputName)
{
    checkCacheSpan(offset, size);
    const std::int64_t position = output.pos();
    if (!copyWithinSystem(cacheFile_->handle(), offset, output.handle(), size, outputName))
        return false;
    if (!output.seek(position + size))
        throw FileError(Message(MessageKey::MsgCannotWriteNoSpace, {outputName, output.errorString().toStdString()}));
    return true;
}

// --- properties -----------------------------------------------------------

NameValueList TRLGraphicStorage::Properties() const
{
    std::lock_guard lock(mutex_);
    return properties_;
}

// The last page number is known only when the build ends: a consumer of a
// growing storage that asks for it (a "page 3 of 40" text) waits for that.
void TRLGraphicStorage::waitForFinalValue(std::unique_lock<std::mutex>& lock, std::string_view name) const
{
    if (growing_ && SameText(name, "LastPageNumber"))
        pageAdded_.wait(lock, [&] { return !growing_; });
}

std::optional<std::string> TRLGraphicStorage::FindProperty(std::string_view name) const
{
    std::unique_lock lock(mutex_);
    waitForFinalValue(lock, name);
    return properties_.find(name);
}

std::string TRLGraphicStorage::Property(std::string_view name) const
{
    std::unique_lock lock(mutex_);
    waitForFinalValue(lock, name);
    return properties_.value(name);
}

void TRLGraphicStorage::SetProperty(std::string_view name, std::string_view value)
{
    std::lock_guard lock(mutex_);
    properties_.setValue(name, value);
}

void TRLGraphicStorage::SetProperties(const NameValueList& lines)
{
    std::lock_guard lock(mutex_);
    properties_ = lines;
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
