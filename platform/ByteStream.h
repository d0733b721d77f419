#pragma once
// Little-endian byte layouts, shared by every file format the system reads or
// writes. The writer appends to a memory buffer (patching a length written
// earlier is one call); the reader walks a block of memory and checks every
// length against what remains before it takes a byte, so a damaged file can
// never make it read past the end or allocate from a length it has not seen.

#include "platform/Exception.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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

class ByteWriter {
public:
    ByteWriter() = default;
    // Writes into buffer's memory (emptied first), so a caller can reuse one.
    explicit ByteWriter(std::string&& buffer) : buffer_(std::move(buffer)) { buffer_.clear(); }

    void writeUInt8(std::uint8_t value);
    void writeUInt16(std::uint16_t value);
    void writeUInt32(std::uint32_t value);
    void writeInt32(std::int32_t value);
    void writeDouble(double value); // IEEE 754 binary64
    void writeBytes(std::string_view bytes);
    // int32 byte count followed by the bytes, no terminator.
    void writeCountedString(std::string_view text);

    // Overwrites four bytes written earlier, at a position taken from position().
    void patchInt32(std::size_t at, std::int32_t value);

    std::size_t position() const { return buffer_.size(); }
    const std::string& bytes() const { return buffer_; }
    std::string take() { return std::move(buffer_); }
    void clear() { buffer_.clear(); }
    void reserve(std::size_t size) { buffer_.reserve(size); }

private:
    std::string buffer_;
};

class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    std::size_t position() const { return position_; }
    std::size_t remaining() const { return bytes_.size() - position_; }
    bool atEnd() const { return position_ == bytes_.size(); }

    std::uint8_t readUInt8();
    std::uint16_t readUInt16();
    std::uint32_t readUInt32();
    std::int32_t readInt32();
    double readDouble();
    std::string readBytes(std::size_t count);
    std::string_view readView(std::size_t count);
    // int32 byte count n, then n bytes; a count of 0 or less is an empty
    // string and takes no bytes.
    std::string readCountedString();
    void skip(std::size_t count);

    // A reader over the next count bytes, which this reader steps over.
    ByteReader subReader(std::size_t count);

    // Throws ByteStreamError ("needs 4 bytes but 2 remain") unless count bytes remain.
    void require(std::size_t count) const;

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

} // namespace relata
