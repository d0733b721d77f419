/*
 * Collects appended bytes in memory and moves them to a temporary file when the next block would
 * pass the buffer limit. flushed_ divides the positions: bytes below it are in the file, bytes
 * from it on are in buffer_. Appending and patching come first, then Rewind, then Read until it
 * returns an empty view.
 */
#include "filters/xls/XLSStreamFile.h"

#include "core/ProgramMessages.h"
#include "core/TempFiles.h"
#include "core/Exception.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace relata {
namespace {

constexpr std::size_t kBufferSize = 1 << 20;

} // namespace

XLSStreamFile::XLSStreamFile() = default;

XLSStreamFile::~XLSStreamFile()
{
    if (!file_)
        return;
    const QString name = file_->fileName();
    // Closed before removal, since Windows does not delete an open file.
    file_->close();
    QFile::remove(name);
    UnregisterTempFile(name);
}

// The one place the working file is made.
void XLSStreamFile::openWorkingFile()
{
    file_ = CreateTempFile();
}

void XLSStreamFile::fail(const std::string& why) const
{
    throw FileError(Message(MessageKey::MsgTempFileCannotWrite, {file_ ? file_->fileName().toStdString() : std::string(), why}));
}

void XLSStreamFile::Append(std::string_view bytes)
{
    // A block is never split: one larger than the limit finds the buffer emptied and then grows
    // it.
    if (buffer_.size() + bytes.size() > kBufferSize)
        flush();
    buffer_.append(bytes);
}

void XLSStreamFile::Patch(std::int64_t at, std::string_view bytes)
{
    if (at >= flushed_) {
        std::memcpy(buffer_.data() + (at - flushed_), bytes.data(), bytes.size());
        return;
    }
    // The bytes may begin in the file and end in the buffer, so the buffer goes out first.
    // Afterwards the file returns to its end, where the next flush has to go on.
    flush();
    if (!file_->seek(at) || file_->write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())
        || !file_->seek(flushed_))
        fail(file_->errorString().toStdString());
}

void XLSStreamFile::flush()
{
    if (buffer_.empty())
        return;
    if (!file_)
        openWorkingFile();
    if (file_->write(buffer_.data(), static_cast<qint64>(buffer_.size())) != static_cast<qint64>(buffer_.size()))
        fail(file_->errorString().toStdString());
    flushed_ += static_cast<std::int64_t>(buffer_.size());
    buffer_.clear();
}

void XLSStreamFile::Rewind()
{
    readFromBuffer_ = 0;
    if (!file_)
        return;
    flush();
    if (!file_->flush() || !file_->seek(0))
        fail(file_->errorString().toStdString());
}

// The view points into a buffer of this object, so use it before the next Read.
std::string_view XLSStreamFile::Read(std::size_t size)
{
    if (!file_) {
        const std::size_t count = std::min(size, buffer_.size() - readFromBuffer_);
        const std::string_view block(buffer_.data() + readFromBuffer_, count);
        readFromBuffer_ += count;
        return block;
    }
    readBuffer_.resize(size);
    const qint64 got = file_->read(readBuffer_.data(), static_cast<qint64>(size));
    if (got < 0)
        fail(file_->errorString().toStdString());
    return std::string_view(readBuffer_.data(), static_cast<std::size_t>(got));
}

} // namespace relata
