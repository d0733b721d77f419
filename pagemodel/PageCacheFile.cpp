/*
 * Stores entries one after another in an unnamed temporary file and hands them back by offset. An
 * append reserves its range in the shared size counter and then writes there; the offset it
 * returns is what the reading and copying methods take. Those check the range against the counter
 * before they touch the file, so a file that is shorter than the counter says is noticed only when
 * a read or copy ends early. Short transfers and interrupted system calls are continued inside the
 * loops, and other failures become exceptions that carry a message for the user.
 */
#include "pagemodel/PageCacheFile.h"

#include "pagemodel/PageModelErrors.h"
#include "core/ProgramMessages.h"
#include "core/TempFiles.h"
#include "core/ByteStream.h"
#include "core/Exception.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace relata {
namespace {

// A result of 0 is no error to the system and leaves errno unset, so it gets a text of its own.
// Must be called before anything else can change errno.
std::string systemReason(ssize_t done)
{
    return done == 0 ? std::string("the page cache ended early") : std::string(std::strerror(errno));
}

// Copies size bytes at offset of from to to, at to's position, through
// copy_file_range. False when the system copies nothing between these two
// (not both files, different file systems, too old a kernel).
bool copyWithinSystem(int from, std::int64_t offset, int to, std::int64_t size, const std::string& name)
{
    off_t at = offset;
    std::int64_t done = 0;
    while (done < size) {
        // With a pointer to its offset the source handle's own position stays where it is; the
        // null pointer makes the system write at the output's position and move it.
        const ssize_t copied = ::copy_file_range(from, &at, to, nullptr, static_cast<std::size_t>(size - done), 0);
        if (copied > 0) {
            done += copied;
            continue;
        }
        if (copied < 0 && errno == EINTR)
            continue;
        const bool unsupported = copied == 0 || errno == EXDEV || errno == EINVAL || errno == ENOSYS
                                 || errno == EOPNOTSUPP || errno == EBADF;
        // Falling back is possible only while nothing has been copied. After a partial copy the
        // output has already moved on, and a caller starting again through memory would write the
        // first bytes twice.
        if (done == 0 && unsupported)
            return false;
        throw FileError(Message(MessageKey::MsgCannotWriteNoSpace, {name, systemReason(copied)}));
    }
    return true;
}

} // namespace

std::string PageCacheFile::label()
{
    return TempFolder().toStdString() + "/(unnamed)";
}

// file_ is declared before handle_ and so is created first; the handle stays valid only as long as
// file_ keeps the file open.
PageCacheFile::PageCacheFile() : file_(CreateUnnamedTempFile()), handle_(file_->handle()) {}

PageCacheFile::~PageCacheFile() = default;

QString PageCacheFile::name() const
{
    return QStringLiteral("/proc/self/fd/%1").arg(handle_);
}

std::int64_t PageCacheFile::append(std::string_view lengthAndRecord)
{
    const auto size = static_cast<std::int64_t>(lengthAndRecord.size());
    // Each append takes its own place first, so that appends from two
    // threads never write over each other and need no lock.
    const std::int64_t position = size_.fetch_add(size, std::memory_order_acq_rel);
    std::int64_t done = 0;
    while (done < size) {
        // A write may take only part of the bytes: if 60 of 100 go out at position 500, the next
        // round writes 40 at 560.
        const ssize_t written = ::pwrite(handle_, lengthAndRecord.data() + done, static_cast<std::size_t>(size - done),
                                         static_cast<off_t>(position + done));
        if (written > 0) {
            done += written;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        const std::string reason = written == 0 ? std::string("nothing was written") : std::strerror(errno);
        throw FileError(Message(MessageKey::MsgPageCacheCannotWrite, {label(), reason}));
    }
    return position;
}

std::int64_t PageCacheFile::readAt(std::int64_t offset, char* into, std::int64_t size) const
{
    std::int64_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(handle_, into + done, static_cast<std::size_t>(size - done),
                                    static_cast<off_t>(offset + done));
        if (got > 0) {
            done += got;
            continue;
        }
        // The end of the file is not an error here; the callers compare the returned count with
        // what they asked for.
        if (got == 0)
            break;
        if (errno == EINTR)
            continue;
        throw FileError(Message(MessageKey::MsgPageCacheCannotRead, {label(), std::strerror(errno)}));
    }
    return done;
}

void PageCacheFile::readWhole(std::int64_t offset, char* into, std::int64_t size) const
{
    if (readAt(offset, into, size) != size)
        throw FileError(Message(MessageKey::MsgPageCacheCannotRead, {label(), "the page cache ended early"}));
}

std::int32_t PageCacheFile::recordLength(std::int64_t offset, int page) const
{
    const std::int64_t fileSize = size();
    const std::string pageText = std::to_string(page);
    // The length field needs four bytes: in a file of 100 the last offset accepted is 96, and a
    // file shorter than four bytes has none.
    if (offset < 0 || offset > fileSize - 4)
        throw PageFileError(Message(MessageKey::MsgPageCacheNoPage, {label(), pageText}));
    char bytes[4];
    readWhole(offset, bytes, 4);
    ByteReader reader(std::string_view(bytes, 4));
    const std::int32_t length = reader.readInt32();
    const std::int64_t remaining = fileSize - offset - 4;
    // Checked before readRecord sizes its buffer by this length, so a damaged field cannot ask for
    // more memory than the file has bytes.
    if (length < 0 || length > remaining)
        throw PageFileError(Message(MessageKey::MsgPageCacheDamaged,
                                    {label(), pageText, std::to_string(length), std::to_string(remaining)}));
    return length;
}

void PageCacheFile::readRecord(std::int64_t offset, int page, std::string& record) const
{
    const std::int32_t length = recordLength(offset, page);
    record.resize(static_cast<std::size_t>(length));
    // The file can be shorter than what was appended to it (cut by a
    // failing disk or another program): the message says how much is left.
    const std::int64_t got = readAt(offset + 4, record.data(), length);
    if (got < length)
        throw FileError(Message(MessageKey::MsgPageCacheEndsEarly,
                                {label(), std::to_string(page), std::to_string(got), std::to_string(length)}));
}

void PageCacheFile::checkSpan(std::int64_t offset, std::int64_t length) const
{
    // Subtracting instead of adding offset and length keeps huge values from overflowing. The
    // order of the tests matters, as length is known not to be negative by then.
    if (offset < 0 || length < 0 || offset > size() - length)
        throw PageFileError(Message(MessageKey::MsgPageCacheLostPages, {label()}));
}

void PageCacheFile::readSpan(std::int64_t offset, std::int64_t size, std::string& bytes) const
{
    checkSpan(offset, size);
    bytes.resize(static_cast<std::size_t>(size));
    readWhole(offset, bytes.data(), size);
}

bool PageCacheFile::copySpan(std::int64_t offset, std::int64_t size, QFileDevice& output,
                             const std::string& outputName) const
{
    checkSpan(offset, size);
    // Taken before the copy, because the system moves the position of the handle and QFileDevice
    // does not learn of it; the seek below brings the two together again. Data still buffered in
    // output has to be flushed by the caller first.
    const std::int64_t position = output.pos();
    if (!copyWithinSystem(handle_, offset, output.handle(), size, outputName))
        return false;
    if (!output.seek(position + size))
        throw FileError(Message(MessageKey::MsgCannotWriteNoSpace, {outputName, output.errorString().toStdString()}));
    return true;
}

void PageCacheFile::empty()
{
    if (::ftruncate(handle_, 0) != 0)
        throw FileError(Message(MessageKey::MsgPageCacheCannotEmpty, {label(), std::strerror(errno)}));
    // Set only after the cut has succeeded, so a failure leaves the old entries readable. The next
    // append then starts at 0.
    size_.store(0, std::memory_order_release);
}

} // namespace relata
