#pragma once
// The workbook stream while it is written: a temporary file (exclusive,
// owner only, removed when this object goes, whatever happened) behind a
// memory buffer. Records are appended; a few are rewritten in place once the
// positions they hold are known.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class QFile;
class QIODevice;

namespace relata {

class XLSStreamFile {
public:
    XLSStreamFile();
    ~XLSStreamFile();
    XLSStreamFile(const XLSStreamFile&) = delete;
    XLSStreamFile& operator=(const XLSStreamFile&) = delete;

    void Append(std::string_view bytes);
    // Offset of the next byte from the start of the stream.
    std::int64_t Position() const { return flushed_ + static_cast<std::int64_t>(buffer_.size()); }
    // Overwrites bytes written earlier at offset at.
    void Patch(std::int64_t at, std::string_view bytes);
    // Hands every byte to the file and rewinds it for reading.
    void Rewind();
    // The next block of at most size bytes after Rewind; empty at the end.
    std::string_view Read(std::size_t size);
    // Throws FileError naming the file, with why.
    [[noreturn]] void Fail(const std::string& why) const { fail(why); }

private:
    void flush();
    [[noreturn]] void fail(const std::string& why) const;

    std::unique_ptr<QFile> file_;
    std::string buffer_;
    std::string readBuffer_;
    std::int64_t flushed_ = 0;
};

} // namespace relata
