#pragma once
// Small text routines shared by the page storage and the writers.

#include <cstdint>
#include <string>
#include <string_view>

namespace relata {

// Two upper-case hexadecimal digits, high nibble first: 10 gives "0A".
std::string ByteToHex(std::uint8_t byte);

// The writers' 16-bit CRC, used to recognise a picture already written. The
// byte enters at the low end of the register without being combined with the
// high byte first, so this is not CRC-16/XMODEM: "abc" gives 0x1EE4.
std::uint16_t Crc16(std::string_view bytes);

// A 64-bit fingerprint of bytes (FNV-1a with the length folded in), stable
// from run to run: it tells apart two pictures whose Crc16 happens to agree.
std::uint64_t Fingerprint64(std::string_view bytes);

// "." + ext unless ext is empty or already starts with ".".
std::string FixExtension(const std::string& ext);

// The n-th (1-based) field of text split at delimiter; empty when there are
// fewer fields. Consecutive delimiters give empty fields; a trailing delimiter
// starts no further field.
std::string NthToken(std::string_view text, int n, char delimiter);

// True when two Windows-1252 texts are equal without regard to case: ASCII
// letters and the accented letters of the code page (0xC9 and 0xE9, 0x8A and 0x9A).
bool SameText(std::string_view a, std::string_view b);
// text with every letter SameText folds in lower case: two texts are
// SameText exactly when their folded forms are equal.
std::string FoldedText(std::string_view text);

} // namespace relata
