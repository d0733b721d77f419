/*
 * Turns integers and raw runs of bytes into little-endian data and back. Every read goes through
 * require() before position_ moves, so a read that would run past the end throws and leaves the
 * position as it was. The writer builds the wider integers from u8(), low byte first, and returns
 * itself so that calls can be chained.
 */
#include "platform/LittleEndian.h"

namespace relata {

void LittleEndianReader::require(std::size_t count) const
{
    // Compared with what remains, not as position_ + count, which could wrap for a huge count.
    // position_ never passes the end, so remaining() cannot wrap either.
    if (count > remaining())
        throw TruncatedData("needs " + std::to_string(count) + " bytes at offset " + std::to_string(position_)
                            + " but " + std::to_string(remaining()) + " remain");
}

std::uint8_t LittleEndianReader::u8()
{
    require(1);
    return static_cast<std::uint8_t>(bytes_[position_++]);
}

std::uint16_t LittleEndianReader::u16()
{
    const std::string_view b = bytes(2);
    // Plain char may be signed: without the casts a byte of 0x80 or more would fill the high bits
    // with ones. Bytes 34 12 give 0x1234.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[0]) | static_cast<unsigned char>(b[1]) << 8);
}

std::uint32_t LittleEndianReader::u32()
{
    const std::string_view b = bytes(4);
    std::uint32_t value = 0;
    // Starts at the highest byte, so each shift makes room for the next lower one.
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(b[static_cast<std::size_t>(i)]);
    return value;
}

std::string_view LittleEndianReader::bytes(std::size_t count)
{
    require(count);
    const std::string_view result = bytes_.substr(position_, count);
    position_ += count;
    return result;
}

void LittleEndianReader::seek(std::size_t offset)
{
    if (offset > bytes_.size())
        throw TruncatedData("offset " + std::to_string(offset) + " lies past the end of " + std::to_string(bytes_.size())
                            + " bytes");
    position_ = offset;
}

LittleEndianWriter& LittleEndianWriter::u8(std::uint8_t value)
{
    data_.push_back(static_cast<char>(value));
    return *this;
}

LittleEndianWriter& LittleEndianWriter::u16(std::uint16_t value)
{
    u8(static_cast<std::uint8_t>(value));
    return u8(static_cast<std::uint8_t>(value >> 8));
}

LittleEndianWriter& LittleEndianWriter::u32(std::uint32_t value)
{
    u16(static_cast<std::uint16_t>(value));
    return u16(static_cast<std::uint16_t>(value >> 16));
}

LittleEndianWriter& LittleEndianWriter::bytes(std::string_view value)
{
    data_.append(value);
    return *this;
}

} // namespace relata
