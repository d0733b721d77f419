#pragma once
// The slot of a key in an open-addressed table of 2^bits slots, for the few
// hot look-ups that keep such a table in one block of memory.

#include <cstddef>
#include <cstdint>

namespace relata {

// Fibonacci hashing: the top bits of the key's product with 2^64 / phi, which
// every bit of the key reaches, so that keys alike in their low bits (pointers
// allocated one after another, prices of few significant bits) spread out.
constexpr std::size_t HashSlot(std::uint64_t key, int bits)
{
    return static_cast<std::size_t>((key * std::uint64_t{0x9E3779B97F4A7C15}) >> (64 - bits));
}

} // namespace relata
