#pragma once
// The fixed-size fields of one record gathered in a small buffer of its own
// and handed to a ByteWriter in one piece. Field by field, the writer checks
// for room and, since its buffer may hold any byte it writes, finds its place
// afresh after every field; a page stores a dozen fields for each of about a
// thousand objects, and packed this way each field is one store.
//
// The Pack functions store a field at `at` and return where the next one
// goes:
//   RecordPacker packer;
//   char* at = PackInt32(packer.begin(), left);
//   at = PackUInt8(at, style);
//   packer.writeTo(writer, at);
// Only fixed layouts are packed, none longer than kCapacity bytes, so the
// stores need no check; texts and lists go to the writer itself.

#include "core/ByteStream.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace relata {

class RecordPacker {
public:
    // More than twice what any fixed part of a page object takes.
    static constexpr std::size_t kCapacity = 96;

    char* begin() { return buffer_; }
    // Appends the bytes from begin() to end to writer.
    void writeTo(ByteWriter& writer, const char* end) const
    {
        writer.writeBytes(std::string_view(buffer_, static_cast<std::size_t>(end - buffer_)));
    }

private:
    char buffer_[kCapacity];
};

inline char* PackUInt8(char* at, std::uint8_t value)
{
    *at = static_cast<char>(value);
    return at + 1;
}

inline char* PackUInt16(char* at, std::uint16_t value)
{
    StoreLittleEndian(at, value);
    return at + 2;
}

inline char* PackInt32(char* at, std::int32_t value)
{
    StoreLittleEndian(at, value);
    return at + 4;
}

} // namespace relata
