#pragma once
// Little-endian byte layouts, shared by every file format the system reads or
// writes. The writer appends to a memory buffer (patching a length written
// earlier is one call); the reader walks a block of memory and checks every
// length against what remains before it takes a byte, so a damaged file can
// never make it read past the end or allocate from a length it has not seen.

#include "core/Exception.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

class QIODevice;

namespace relata {

// A read went past the end of its data, or a length was out of range. The
// message says how many bytes were needed and how many remained; the format's
// reader adds where in the file that was.
class ByteStreamError : public Exception {
public:
    using Exception::Exception;
    const char* className() const noexcept override { return "EReadError"; }
};

// Hands bytes to a device until all are taken. A device that takes only part
// (a full disk, a file-size limit) is asked again for the rest, so that a
// failure comes with the system's reason in device.errorString() ("No space
// left on device") instead of none. False when the device refuses bytes.
bool WriteToDevice(QIODevice& device, std::string_view bytes);

// Fixed-size fields are stored with one copy of the value's bytes (on a
// little-endian machine the value's own representation is the file's).
template <class T>
inline void StoreLittleEndian(char* at, T value)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at, &value, sizeof value);
    } else {
        for (std::size_t i = 0; i < sizeof value; ++i)
            at[i] = static_cast<char>(static_cast<std::make_unsigned_t<T>>(value) >> (8 * i));
    }
}

template <class T>
inline T LoadLittleEndian(const char* at)
{
    T value;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, at, sizeof value);
    } else {
        std::make_unsigned_t<T> bits = 0;
        for (std::size_t i = 0; i < sizeof value; ++i)
            bits |= static_cast<std::make_unsigned_t<T>>(static_cast<unsigned char>(at[i])) << (8 * i);
        value = static_cast<T>(bits);
    }
    return value;
}

// The writer is on the path of every page stored and every record of every
// file written, so its field writers are inline: a check for room and one
// store. Its buffer is grown ahead of the bytes written (position() says how
// many there are), so a field never goes through the string's append.
class ByteWriter {
public:
    ByteWriter() = default;
    // Writes into buffer's memory (emptied first), so a caller can reuse one.
    explicit ByteWriter(std::string&& buffer) : buffer_(std::move(buffer)) { buffer_.resize(buffer_.capacity()); }

    void writeUInt8(std::uint8_t value) { *room(1) = static_cast<char>(value); }
    void writeUInt16(std::uint16_t value) { StoreLittleEndian(room(2), value); }
    void writeUInt32(std::uint32_t value) { StoreLittleEndian(room(4), value); }
    void writeInt32(std::int32_t value) { StoreLittleEndian(room(4), value); }
    void writeDouble(double value) { StoreLittleEndian(room(8), std::bit_cast<std::uint64_t>(value)); } // IEEE 754 binary64
    void writeBytes(std::string_view bytes)
    {
        if (!bytes.empty())
            std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
    }
    // int32 byte count followed by the bytes, no terminator.
    void writeCountedString(std::string_view text)
    {
        if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            throwTooLong(text.size());
        writeInt32(static_cast<std::int32_t>(text.size()));
        writeBytes(text);
    }

    // Overwrites four bytes written earlier, at a position taken from position().
    void patchInt32(std::size_t at, std::int32_t value)
    {
        if (at > size_ || size_ - at < 4)
            throwBadPatch(at);
        StoreLittleEndian(buffer_.data() + at, value);
    }

    std::size_t position() const { return size_; }
    std::string_view bytes() const { return {buffer_.data(), size_}; }
    std::string take()
    {
        buffer_.resize(size_);
        std::string bytes = std::move(buffer_);
        buffer_.clear();
        size_ = 0;
        return bytes;
    }
    void clear() { size_ = 0; }
    void reserve(std::size_t size)
    {
        if (buffer_.size() < size)
            buffer_.resize(size);
    }

private:
    // count bytes at the end, to be written by the caller.
    char* room(std::size_t count)
    {
        if (buffer_.size() - size_ < count)
            grow(count);
        char* at = buffer_.data() + size_;
        size_ += count;
        return at;
    }
    void grow(std::size_t count);
    [[noreturn]] static void throwTooLong(std::size_t size);
    [[noreturn]] void throwBadPatch(std::size_t at) const;

    std::string buffer_; // room made so far; the first size_ bytes are written
    std::size_t size_ = 0;
};

// Reads are inline for the same reason as the writer's: a page fetched from
// the cache is hundreds of objects of a dozen fields each.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    std::size_t position() const { return position_; }
    std::size_t remaining() const { return bytes_.size() - position_; }
    bool atEnd() const { return position_ == bytes_.size(); }

    std::uint8_t readUInt8()
    {
        require(1);
        return static_cast<std::uint8_t>(bytes_[position_++]);
    }
    std::uint16_t readUInt16() { return readField<std::uint16_t>(); }
    std::uint32_t readUInt32() { return readField<std::uint32_t>(); }
    std::int32_t readInt32() { return readField<std::int32_t>(); }
    double readDouble() { return std::bit_cast<double>(readField<std::uint64_t>()); }
    std::string readBytes(std::size_t count) { return std::string(readView(count)); }
    std::string_view readView(std::size_t count)
    {
        require(count);
        const std::string_view view = bytes_.substr(position_, count);
        position_ += count;
        return view;
    }
    // The next count bytes, without stepping over them.
    std::string_view peek(std::size_t count) const
    {
        require(count);
        return bytes_.substr(position_, count);
    }
    // int32 byte count n, then n bytes; a count of 0 or less is an empty
    // string and takes no bytes.
    std::string readCountedString();
    void skip(std::size_t count)
    {
        require(count);
        position_ += count;
    }

    // A reader over the next count bytes, which this reader steps over.
    ByteReader subReader(std::size_t count) { return ByteReader(readView(count)); }

    // Throws ByteStreamError ("needs 4 bytes but 2 remain") unless count bytes remain.
    void require(std::size_t count) const
    {
        if (count > remaining())
            throwShortfall(count);
    }

private:
    template <class T>
    T readField()
    {
        require(sizeof(T));
        const T value = LoadLittleEndian<T>(bytes_.data() + position_);
        position_ += sizeof(T);
        return value;
    }
    [[noreturn]] void throwShortfall(std::size_t count) const;

    std::string_view bytes_;
    std::size_t position_ = 0;
};

} // namespace relata
