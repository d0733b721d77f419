#pragma once
// A forward-only byte sink over a device that collects small writes in a
// buffer and hands the device large blocks, so that a file written line by
// line costs one system call per block, not per line. Positions are 64-bit:
// a file may grow past 2 GiB.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

class QIODevice;

namespace relata {

class BufferedOutput {
public:
    static constexpr std::size_t kDefaultCapacity = 256 * 1024;

    // deviceName names the file in error messages.
    BufferedOutput(QIODevice& device, std::string deviceName, std::size_t capacity = kDefaultCapacity);
    // Bytes not flushed are dropped: only Flush() may fail, so only it writes.
    ~BufferedOutput() = default;
    BufferedOutput(const BufferedOutput&) = delete;
    BufferedOutput& operator=(const BufferedOutput&) = delete;

    // Inline, as a writer calls it for every token: most calls only copy.
    void Write(std::string_view bytes)
    {
        if (bytes.size() <= capacity_ - size_) {
            if (!bytes.empty()) // an empty view may have no data pointer at all
                std::memcpy(buffer_.get() + size_, bytes.data(), bytes.size());
            size_ += bytes.size();
            return;
        }
        writeLarge(bytes);
    }
    // Hands everything buffered to the device. Throws FileError naming the
    // file when the device refuses bytes (a full disk, a lost medium).
    void Flush();

    // Bytes written so far, flushed or not: the offset of the next byte.
    std::int64_t Position() const { return flushed_ + static_cast<std::int64_t>(size_); }

private:
    void writeLarge(std::string_view bytes);
    void flushBuffer();
    void writeToDevice(std::string_view bytes);

    QIODevice& device_;
    std::string deviceName_;
    std::size_t capacity_;
    std::unique_ptr<char[]> buffer_;
    std::size_t size_ = 0;
    std::int64_t flushed_ = 0;
};

} // namespace relata
