#pragma once
// A part of the workbook stream while it is written: a memory buffer that
// goes on in a working file (exclusive, owner only, removed when this object
// goes, whatever happened) once it outgrows the buffer, so a small part never
// touches the disk. Records are appended; a few are rewritten in place once
// the positions they hold are known.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class QFile;

namespace relata {

class XLSStreamFile {
public:
    XLSStreamFile();
    ~XLSStreamFile();
    XLSStreamFile(const XLSStreamFile&) = delete;
    XLSStreamFile& operator=(const XLSStreamFile&) = delete;

    void Append(std::string_view bytes);
    // Offset of the next byte from the start of this part.
    std::int64_t Position() const { return flushed_ + static_cast<std::int64_t>(buffer_.size()); }
    // Overwrites bytes written earlier at offset at.
    void Patch(std::int64_t at, std::string_view bytes);
    // Makes every byte readable from the start; no more bytes are appended.
    void Rewind();
    // The next block of at most size bytes after Rewind; empty at the end.
    std::string_view Read(std::size_t size);
    // Throws FileError naming the working file, with why.
    [[noreturn]] void Fail(const std::string& why) const { fail(why); }

private:
    void openWorkingFile();
    void flush();
    [[noreturn]] void fail(const std::string& why) const;

    std::unique_ptr<QFile> file_; // none while every byte fits the buffer
    std::string buffer_;
    std::string readBuffer_;
    std::int64_t flushed_ = 0;
    std::size_t readFromBuffer_ = 0; // without a file: the next byte Read hands out
};

} // namespace relata
