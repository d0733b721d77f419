/*
 * Moves the bytes to a larger block, which invalidates earlier Reserve() pointers.
 */
#include "filters/ByteBuffer.h"

#include <algorithm>

namespace relata {

void ByteBuffer::grow(std::size_t count)
{
    constexpr std::size_t kFirstCapacity = 4096;
    // With 4096 bytes full, asking for 10000 gives 14096, as doubling falls short.
    const std::size_t capacity = std::max({capacity_ * 2, size_ + count, kFirstCapacity});
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0)
        std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
}

} // namespace relata
