#pragma once
// The one little-endian reader and writer behind every byte layout of the
// system: page records, pictures, the output writers. The reader never trusts
// a length: every read is checked against what remains first.

#include "platform/Exception.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace relata {

// A read ran past the end of the bytes. Callers that know which file or record
// they were reading catch it and say so.
class TruncatedData : public Exception {
public:
    using Exception::Exception;
    const char* className() const noexcept override { return "EReadError"; }
};

class LittleEndianReader {
public:
    explicit LittleEndianReader(std::string_view bytes) : bytes_(bytes) {}

    std::size_t position() const { return position_; }
    std::size_t remaining() const { return bytes_.size() - position_; }
    bool atEnd() const { return remaining() == 0; }

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::string_view bytes(std::size_t count);
    void skip(std::size_t count) { bytes(count); }
    // Moves to an absolute offset, which may be the end but not past it.
    void seek(std::size_t offset);

private:
    void require(std::size_t count) const;

    std::string_view bytes_;
    std::size_t position_ = 0;
};

class LittleEndianWriter {
public:
    const std::string& data() const { return data_; }
    std::string take() { return std::move(data_); }
    std::size_t size() const { return data_.size(); }

    LittleEndianWriter& u8(std::uint8_t value);
    LittleEndianWriter& u16(std::uint16_t value);
    LittleEndianWriter& u32(std::uint32_t value);
    LittleEndianWriter& i16(std::int16_t value) { return u16(static_cast<std::uint16_t>(value)); }
    LittleEndianWriter& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
    LittleEndianWriter& bytes(std::string_view value);

private:
    std::string data_;
};

} // namespace relata
