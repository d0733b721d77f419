#pragma once
// A growable run of bytes for a writer's hot path: appending a few bytes is
// a bounds check and a copy the compiler can inline, with no call into the
// string library and no allocation once the buffer has grown to its working
// size. Reused across pages, it keeps that size.

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace relata {

class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    void Append(std::string_view bytes)
    {
        if (bytes.empty()) // an empty view may have no data pointer, nor the buffer yet
            return;
        std::memcpy(Reserve(bytes.size()), bytes.data(), bytes.size());
        size_ += bytes.size();
    }
    void Append(char byte)
    {
        *Reserve(1) = byte;
        ++size_;
    }
    // Room for at least count more bytes; returns where they go. Commit says
    // how far they were written.
    char* Reserve(std::size_t count)
    {
        if (count > capacity_ - size_)
            grow(count);
        return data_.get() + size_;
    }
    void Commit(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }

    std::string_view View() const { return {data_.get(), size_}; }
    // Empties the buffer and keeps its room.
    void Clear() { size_ = 0; }

private:
    void grow(std::size_t count);

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace relata
