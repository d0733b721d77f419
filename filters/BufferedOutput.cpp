#include "filters/BufferedOutput.h"

#include "pagemodel/ProgramMessages.h"
#include "platform/Exception.h"

#include <QIODevice>

#include <algorithm>

namespace relata {

BufferedOutput::BufferedOutput(QIODevice& device, std::string deviceName, std::size_t capacity)
    : device_(device), deviceName_(std::move(deviceName)), capacity_(std::max<std::size_t>(capacity, 1))
{
    buffer_.reserve(capacity_);
}

void BufferedOutput::Write(std::string_view bytes)
{
    if (bytes.size() <= capacity_ - buffer_.size()) {
        buffer_.append(bytes);
        return;
    }
    flushBuffer();
    if (bytes.size() >= capacity_)
        writeToDevice(bytes);
    else
        buffer_.append(bytes);
}

void BufferedOutput::Flush()
{
    flushBuffer();
}

void BufferedOutput::flushBuffer()
{
    if (buffer_.empty())
        return;
    writeToDevice(buffer_);
    buffer_.clear();
}

void BufferedOutput::writeToDevice(std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const qint64 written = device_.write(bytes.data() + done, static_cast<qint64>(bytes.size() - done));
        if (written <= 0)
            throw FileError(
                Message(MessageKey::MsgCannotWriteDisk, {deviceName_, device_.errorString().toStdString()}));
        done += static_cast<std::size_t>(written);
        flushed_ += written;
    }
}

} // namespace relata
