#pragma once
// The temporary file in which a storage keeps its page records: each entry is
// an int32 record length followed by that many bytes of page record, one after
// another, with no header and no table (the page list knows where each page's
// entry starts). Entries are only ever appended; an entry stored again goes
// after the others and the old one stays, unreferenced.
//
// The file has no name of its own (it is gone with the storage, whatever way
// the program ends) and is read and written by position, never through a
// shared file position: several threads may append and read entries at once,
// each reading only entries whose append has returned. empty() must not run
// while another thread appends or reads (the storage sees to that).

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class QFile;
class QFileDevice;

namespace relata {

class PageCacheFile {
public:
    // Creates the file (Exception when the temporary folder refuses it).
    PageCacheFile();
    ~PageCacheFile();
    PageCacheFile(const PageCacheFile&) = delete;
    PageCacheFile& operator=(const PageCacheFile&) = delete;

    // Appends one entry (the length field and the record, as given) and
    // returns where it starts. Throws FileError naming the cache; a part
    // written before the error stays unreferenced.
    std::int64_t append(std::string_view lengthAndRecord);
    // The record length of the entry at offset, checked against the file:
    // PageFileError when page (1-based, for the message) is not there whole.
    std::int32_t recordLength(std::int64_t offset, int page) const;
    // The record of the entry at offset (without its length field) into
    // record; FileError when the file ends inside it.
    void readRecord(std::int64_t offset, int page, std::string& record) const;
    // size bytes at offset (a whole entry) into bytes.
    void readSpan(std::int64_t offset, std::int64_t size, std::string& bytes) const;
    // size bytes at offset copied to output at its position, inside the
    // system (the bytes never pass through this process); output's position
    // moves on by size. False when the system cannot copy between the two
    // (nothing copied then). Throws FileError naming outputName on a failed copy.
    bool copySpan(std::int64_t offset, std::int64_t size, QFileDevice& output, const std::string& outputName) const;
    // Cuts the file to size 0.
    void empty();

    std::int64_t size() const { return size_.load(std::memory_order_acquire); }
    // A name that opens the file while it lives: its handle under /proc/self/fd.
    QString name() const;
    // How messages name the file, which has no name of its own: where it lies.
    static std::string label();

private:
    void checkSpan(std::int64_t offset, std::int64_t length) const;
    // Reads up to size bytes at offset, fewer only where the file ends; how many.
    std::int64_t readAt(std::int64_t offset, char* into, std::int64_t size) const;
    void readWhole(std::int64_t offset, char* into, std::int64_t size) const;

    std::unique_ptr<QFile> file_;
    int handle_ = -1;
    std::atomic<std::int64_t> size_ = 0; // bytes appended (or reserved by an append under way)
};

} // namespace relata
