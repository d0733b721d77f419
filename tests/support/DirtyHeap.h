#pragma once
// Freed heap blocks of about a given size, filled with one byte: memory that
// a decoder takes next and never sets then shows that byte, where a fresh
// process would mostly show zeros and hide the fault.

#include <cstddef>
#include <string>
#include <vector>

namespace relata::testing {

inline void dirtyTheHeap(std::size_t size, char fill)
{
    std::vector<std::string> blocks;
    for (std::size_t extra = 0; extra < 512; extra += 8)
        blocks.emplace_back(size + extra, fill);
}

} // namespace relata::testing
