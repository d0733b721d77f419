/*
 * Supplies the less travelled paths behind the inline byte writer and reader: growing the buffer,
 * reading counted strings and raising errors. Failures inside the streams throw ByteStreamError,
 * while a refusing device only yields false, leaving the reason with the device.
 */
#include "core/ByteStream.h"

#include <QIODevice>

#include <algorithm>

namespace relata {
namespace {

std::string shortfall(std::size_t needed, std::size_t remaining)
{
    return "needs " + std::to_string(needed) + (needed == 1 ? " byte" : " bytes") + " but "
        + std::to_string(remaining) + " remain";
}

} // namespace

bool WriteToDevice(QIODevice& device, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const qint64 written = device.write(bytes.data() + done, static_cast<qint64>(bytes.size() - done));
        // Zero counts as refusal too, or the loop would never end.
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

void ByteWriter::grow(std::size_t count)
{
    // Doubling keeps repeated small writes cheap; a large one gets its exact need: 250 bytes used
    // plus 1000 gives 1250.
    buffer_.resize(std::max({buffer_.size() * 2, size_ + count, std::size_t{256}}));
}

void ByteWriter::throwTooLong(std::size_t size)
{
    throw ByteStreamError("A text of " + std::to_string(size) + " bytes is too long to be stored.");
}

void ByteWriter::throwBadPatch(std::size_t at) const
{
    throw ByteStreamError("Cannot patch 4 bytes at " + std::to_string(at) + " of " + std::to_string(size_));
}

void ByteReader::throwShortfall(std::size_t count) const
{
    throw ByteStreamError(shortfall(count, remaining()));
}

std::string ByteReader::readCountedString()
{
    const std::size_t start = position_;
    const std::int32_t count = readInt32();
    if (count <= 0)
        return {};
    const auto size = static_cast<std::size_t>(count);
    if (size > remaining()) {
        // Taken before stepping back, so it excludes the count's own four bytes; the position then
        // points at the faulty string's start.
        const std::size_t left = remaining();
        position_ = start;
        throw ByteStreamError("claims " + std::to_string(size) + " bytes but " + std::to_string(left) + " remain");
    }
    return readBytes(size);
}

} // namespace relata
