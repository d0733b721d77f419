#include "filters/BufferedOutput.h"

#include "core/ProgramMessages.h"
#include "core/ByteStream.h"
#include "core/Exception.h"

#include <QIODevice>

#include <algorithm>

namespace relata {

BufferedOutput::BufferedOutput(QIODevice& device, std::string deviceName, std::size_t capacity)
    : device_(device),
      deviceName_(std::move(deviceName)),
      capacity_(std::max<std::size_t>(capacity, 1)),
      buffer_(std::make_unique_for_overwrite<char[]>(capacity_))
{
}

// What does not fit: the buffer goes first, then a block at least as large
// as the buffer goes straight to the device.
void BufferedOutput::writeLarge(std::string_view bytes)
{
    flushBuffer();
    if (bytes.size() >= capacity_) {
        writeToDevice(bytes);
        return;
    }
    std::memcpy(buffer_.get(), bytes.data(), bytes.size());
    size_ = bytes.size();
}

void BufferedOutput::Flush()
{
    flushBuffer();
}

void BufferedOutput::flushBuffer()
{
    if (size_ == 0)
        return;
    writeToDevice({buffer_.get(), size_});
    size_ = 0;
}

void BufferedOutput::writeToDevice(std::string_view bytes)
{
    if (!WriteToDevice(device_, bytes))
        throw FileError(Message(MessageKey::MsgCannotWriteDisk, {deviceName_, device_.errorString().toStdString()}));
    flushed_ += static_cast<std::int64_t>(bytes.size());
}

} // namespace relata
