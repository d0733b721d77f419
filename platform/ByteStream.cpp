/*
 * Turns numbers and strings into little-endian bytes in a growing buffer and back again. Wider
 * writes are built from the narrower ones, and reads mirror them, so fields must be read in the
 * order they were written. Reads pass through require() before position_ moves, which keeps
 * position_ within the block and remaining() from wrapping below zero.
 */
#include "platform/ByteStream.h"

#include <QIODevice>

#include <bit>
#include <cstring>
#include <limits>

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

void ByteWriter::writeUInt8(std::uint8_t value)
{
    buffer_.push_back(static_cast<char>(value));
}

void ByteWriter::writeUInt16(std::uint16_t value)
{
    writeUInt8(static_cast<std::uint8_t>(value));
    writeUInt8(static_cast<std::uint8_t>(value >> 8));
}

void ByteWriter::writeUInt32(std::uint32_t value)
{
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 24)};
    buffer_.append(bytes, sizeof bytes);
}

void ByteWriter::writeInt32(std::int32_t value)
{
    writeUInt32(static_cast<std::uint32_t>(value));
}

void ByteWriter::writeDouble(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    writeUInt32(static_cast<std::uint32_t>(bits));
    writeUInt32(static_cast<std::uint32_t>(bits >> 32));
}

void ByteWriter::writeBytes(std::string_view bytes)
{
    buffer_.append(bytes);
}

void ByteWriter::writeCountedString(std::string_view text)
{
    // Checked before anything is appended, so a text too long for the signed count leaves the
    // buffer unchanged.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw ByteStreamError("A text of " + std::to_string(text.size()) + " bytes is too long to be stored.");
    writeInt32(static_cast<std::int32_t>(text.size()));
    writeBytes(text);
}

void ByteWriter::patchInt32(std::size_t at, std::int32_t value)
{
    // Subtracting avoids the wrap that at + 4 could suffer; in a buffer of 10 bytes, 6 is the last
    // position accepted.
    if (at > buffer_.size() || buffer_.size() - at < 4)
        throw ByteStreamError("Cannot patch 4 bytes at " + std::to_string(at) + " of " + std::to_string(buffer_.size()));
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        buffer_[at + static_cast<std::size_t>(i)] = static_cast<char>(bits >> (8 * i));
}

void ByteReader::require(std::size_t count) const
{
    // Compared with the remainder, because position_ + count could wrap for a huge count.
    if (count > remaining())
        throw ByteStreamError(shortfall(count, remaining()));
}

std::uint8_t ByteReader::readUInt8()
{
    require(1);
    return static_cast<std::uint8_t>(bytes_[position_++]);
}

std::uint16_t ByteReader::readUInt16()
{
    require(2);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + position_);
    position_ += 2;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t ByteReader::readUInt32()
{
    require(4);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + position_);
    position_ += 4;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::int32_t ByteReader::readInt32()
{
    return static_cast<std::int32_t>(readUInt32());
}

double ByteReader::readDouble()
{
    // Asking for all eight at once means a short block fails before the first half is consumed.
    require(8);
    // Separate statements fix which half is read first; within one expression the order would be
    // unspecified.
    const std::uint64_t low = readUInt32();
    const std::uint64_t high = readUInt32();
    return std::bit_cast<double>(low | (high << 32));
}

// The view borrows the reader's block and is valid only while that memory lives.
std::string_view ByteReader::readView(std::size_t count)
{
    require(count);
    const std::string_view view = bytes_.substr(position_, count);
    position_ += count;
    return view;
}

std::string ByteReader::readBytes(std::size_t count)
{
    return std::string(readView(count));
}

std::string ByteReader::readCountedString()
{
    const std::size_t start = position_;
    const std::int32_t count = readInt32();
    if (count <= 0)
        return {};
    const auto size = static_cast<std::size_t>(count);
    if (size > remaining()) {
        const std::size_t left = remaining();
        // Steps back to the count, so the caller finds the position of the damaged field: a count
        // of 10 with 3 bytes left throws with position_ where it was before the call.
        position_ = start;
        throw ByteStreamError("claims " + std::to_string(size) + " bytes but " + std::to_string(left) + " remain");
    }
    return readBytes(size);
}

void ByteReader::skip(std::size_t count)
{
    require(count);
    position_ += count;
}

// The new reader counts positions from 0 and shares the same memory. This one is already past the
// block, however much of it the new reader consumes.
ByteReader ByteReader::subReader(std::size_t count)
{
    return ByteReader(readView(count));
}

} // namespace relata
