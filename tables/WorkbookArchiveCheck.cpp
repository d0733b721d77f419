/*
 * Reads a zip from its end: readDirectory finds the end record in the last bytes, follows it to
 * the directory and lists the entries, then checkEntry reads each entry's data in chunks into a
 * running CRC-32 and an XmlShape. problem drives both and returns the first fault found as text,
 * an empty string meaning none. readDirectory has to run first, since it sets directoryStart_, the
 * bound checkEntry holds each part's data to. All reads share the device's one position, so
 * checkEntry seeks to the data again after reading the header before it.
 */
#include "tables/WorkbookArchiveCheck.h"

#include <QIODevice>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace relata {
namespace {

constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kDirectorySignature = 0x02014b50;
constexpr quint32 kLocalSignature = 0x04034b50;
constexpr qint64 kEndRecordSize = 22;
// The comment behind the end record has a 16-bit length, so the record starts at most 22 + 65535 =
// 65557 bytes before the file's end.
constexpr qint64 kLargestComment = 0xFFFF;
constexpr qsizetype kChunk = 1 << 16;

// Zip numbers are little-endian; joining single bytes works at any address and on any host. The
// caller makes sure that the bytes are there.
quint16 u16(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<quint16>(b[0] | (b[1] << 8));
}

quint32 u32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    // Each byte is widened before its shift, since a top byte of 0x80 or more shifted by 24 as an
    // int would reach the sign bit. The bytes 50 4b 05 06 give 0x06054b50, kEndSignature.
    return static_cast<quint32>(b[0]) | (static_cast<quint32>(b[1]) << 8) | (static_cast<quint32>(b[2]) << 16)
        | (static_cast<quint32>(b[3]) << 24);
}

// The sheet number of "xl/worksheets/sheetN.xml"; 0 for any other part.
int sheetNumber(const std::string& name)
{
    static constexpr std::string_view prefix = "xl/worksheets/sheet";
    static constexpr std::string_view suffix = ".xml";
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0
        || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    int number = 0;
    for (std::size_t i = prefix.size(); i < name.size() - suffix.size(); ++i) {
        // The limit is tested before the next digit is added, so number reaches at most 100000 *
        // 10 + 9 = 1000009 and cannot overflow, however long the name is.
        if (name[i] < '0' || name[i] > '9' || number > 100000)
            return 0;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

// What a part's XML shows of its wholeness, fed front to back: the element it
// opens first, the bytes it ends in, and how many rows it holds.
class XmlShape {
public:
    // Takes chunks of any size. Between calls only the first 4096 bytes, the last 64 and a short
    // carry are kept, so a large sheet needs no more memory than a small one.
    void feed(const char* data, std::size_t size)
    {
        if (head_.size() < kHeadSize)
            head_.append(data, std::min(size, kHeadSize - head_.size()));
        total_ += size;
        countRows(data, size);
        tail_.append(data, size);
        if (tail_.size() > kTailSize)
            tail_.erase(0, tail_.size() - kTailSize);
    }

    long long rows() const { return rows_; }

    // True when the XML ends by closing the element it opened first.
    bool closed() const
    {
        const std::string root = rootName();
        if (root.empty())
            return false;
        std::string_view end(tail_);
        while (!end.empty() && std::strchr(" \t\r\n", end.back()))
            end.remove_suffix(1);
        const std::string closing = "</" + root + ">";
        if (end.size() >= closing.size() && end.substr(end.size() - closing.size()) == closing)
            return true;
        // a root without content, <Properties/>, ends where it begins
        if (total_ > kHeadSize || !end.ends_with("/>"))
            return false;
        // Up to 4096 bytes head_ holds the whole XML, so positions can be compared: the first '>'
        // after the root's name must also be the last character that is not whitespace. If
        // anything follows the root's own tag, the root was opened and never closed.
        return head_.find('>', head_.find('<' + root)) == head_.find_last_not_of(" \t\r\n");
    }

private:
    static constexpr std::size_t kHeadSize = 4096;
    static constexpr std::size_t kTailSize = 64;
    static constexpr std::string_view kRow = "<row ";

    // Steps over declarations and comments, whose '<' is followed by '?' or '!', to the first real
    // element. Empty when the head holds no complete element name, which closed() takes as not
    // whole.
    std::string rootName() const
    {
        std::size_t at = 0;
        for (;;) {
            at = head_.find('<', at);
            if (at == std::string::npos || at + 1 >= head_.size())
                return {};
            if (head_[at + 1] != '?' && head_[at + 1] != '!')
                break;
            ++at;
        }
        const std::size_t end = head_.find_first_of(" \t\r\n/>", at + 1);
        return end == std::string::npos ? std::string() : head_.substr(at + 1, end - at - 1);
    }

    // "<row " counted across the chunks' edges too: the last bytes of the
    // chunk before are looked at again with the next.
    void countRows(const char* data, std::size_t size)
    {
        // Four bytes, one less than "<row " has. A chunk ending in "<ro" and a next one starting
        // with "w r=" meet in joined as "<row r=", counted there once and in neither chunk.
        constexpr std::size_t edge = kRow.size() - 1;
        // neither the carry nor the chunk's first bytes alone can hold a whole "<row "
        std::string joined = carry_;
        joined.append(data, std::min(size, edge));
        rows_ += occurrences(joined.data(), joined.size());
        rows_ += occurrences(data, size);
        // the last bytes so far, also when the chunk is shorter than them
        if (size >= edge)
            carry_.assign(data + size - edge, edge);
        else
            carry_ = joined.substr(joined.size() > edge ? joined.size() - edge : 0);
    }

    // The space at the end of kRow keeps longer element names, such as "<rowBreaks", out of the
    // count.
    static long long occurrences(const char* data, std::size_t size)
    {
        long long count = 0;
        const char* at = data;
        const char* const end = data + size;
        while (at < end) {
            const void* found = ::memmem(at, static_cast<std::size_t>(end - at), kRow.data(), kRow.size());
            if (!found)
                break;
            ++count;
            at = static_cast<const char*>(found) + kRow.size();
        }
        return count;
    }

    std::string head_;
    std::string tail_;
    std::string carry_;
    std::size_t total_ = 0;
    long long rows_ = 0;
};

} // namespace

bool WorkbookArchiveCheck::readAt(quint64 offset, char* data, qint64 size)
{
    return zip_.seek(static_cast<qint64>(offset)) && zip_.read(data, size) == size;
}

std::string WorkbookArchiveCheck::problem(const std::vector<long long>& rowsPerSheet)
{
    std::vector<Entry> entries;
    if (std::string wrong = readDirectory(entries); !wrong.empty())
        return wrong;
    std::vector<bool> seen(rowsPerSheet.size(), false);
    for (const Entry& entry : entries) {
        const int sheet = sheetNumber(entry.name);
        // -1 tells checkEntry not to compare rows, as parts that are not sheets have no expected
        // number.
        long long expectedRows = -1;
        if (sheet > 0) {
            if (static_cast<std::size_t>(sheet) > rowsPerSheet.size())
                return "the zip holds " + entry.name + ", a sheet that was never written";
            expectedRows = rowsPerSheet[static_cast<std::size_t>(sheet) - 1];
            seen[static_cast<std::size_t>(sheet) - 1] = true;
        }
        if (std::string wrong = checkEntry(entry, expectedRows); !wrong.empty())
            return wrong;
    }
    // The loop above sees only entries that are there, so a sheet absent from the directory shows
    // up here. Index 0 is sheet 1.
    const auto missing = std::find(seen.begin(), seen.end(), false);
    if (missing != seen.end())
        return "the zip lacks xl/worksheets/sheet" + std::to_string(missing - seen.begin() + 1) + ".xml";
    return {};
}

std::string WorkbookArchiveCheck::readDirectory(std::vector<Entry>& entries)
{
    const qint64 size = zip_.size();
    if (size < kEndRecordSize)
        return "the zip is " + std::to_string(size) + " bytes long, too short for its directory";
    const qint64 tailSize = std::min(size, kEndRecordSize + kLargestComment);
    std::string tail(static_cast<std::size_t>(tailSize), '\0');
    if (!readAt(static_cast<quint64>(size - tailSize), tail.data(), tailSize))
        return "the zip cannot be read back";
    // Starts at the last place a whole record fits, which is where it lies without a comment; a
    // comment of n bytes puts it n steps earlier. end counts within tail, not within the file.
    qint64 end = tailSize - kEndRecordSize;
    while (end >= 0 && u32(tail.data() + end) != kEndSignature)
        --end;
    if (end < 0)
        return "the zip has no end record";
    const char* record = tail.data() + end;
    const quint16 count = u16(record + 10);
    const quint32 directorySize = u32(record + 12);
    directoryStart_ = u32(record + 16);
    const quint64 directoryEnd = directoryStart_ + directorySize;
    // size - tailSize + end is the end record's place in the file, and the directory must lie
    // before it. This also bounds directorySize by the file's size before that much is allocated.
    // The sum is taken in 64 bits, so two large 32-bit values cannot wrap.
    if (directoryEnd > static_cast<quint64>(size - tailSize + end))
        return "the zip's directory lies beyond its end";
    std::string directory(directorySize, '\0');
    if (!readAt(directoryStart_, directory.data(), directorySize))
        return "the zip's directory cannot be read back";
    std::size_t at = 0;
    for (quint16 i = 0; i < count; ++i) {
        if (at + 46 > directory.size() || u32(directory.data() + at) != kDirectorySignature)
            return "the zip's directory ends before its entry " + std::to_string(i + 1) + " of "
                + std::to_string(count);
        const char* p = directory.data() + at;
        Entry entry;
        entry.method = u16(p + 10);
        entry.crc = u32(p + 16);
        entry.compressedSize = u32(p + 20);
        entry.size = u32(p + 24);
        const std::size_t nameLength = u16(p + 28);
        // The 46 fixed bytes are followed by three fields of varying length, the name first. An
        // entry with a 24-byte name and nothing in the other two puts the next one 70 bytes
        // further on.
        const std::size_t skipped = nameLength + u16(p + 30) + u16(p + 32);
        entry.localHeader = u32(p + 42);
        if (at + 46 + skipped > directory.size())
            return "the zip's directory ends in its entry " + std::to_string(i + 1);
        entry.name.assign(p + 46, nameLength);
        entries.push_back(std::move(entry));
        at += 46 + skipped;
    }
    return {};
}

std::string WorkbookArchiveCheck::checkEntry(const Entry& entry, long long expectedRows)
{
    std::array<char, 30> local{};
    if (!readAt(entry.localHeader, local.data(), local.size()) || u32(local.data()) != kLocalSignature)
        return entry.name + " has no header in the zip";
    // The header before the data carries its own two lengths, which need not equal the
    // directory's, so the data's start is worked out from these.
    const quint64 dataStart = entry.localHeader + local.size() + u16(local.data() + 26) + u16(local.data() + 28);
    if (dataStart + entry.compressedSize > directoryStart_)
        return entry.name + " runs past the zip's directory";
    if (entry.method != Z_DEFLATED && entry.method != 0)
        return entry.name + " is packed in a way this program does not write";

    // Negative window bits make zlib expect bare deflate data, without the zlib header and check
    // sum, as a zip stores it.
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return "no memory to read " + entry.name + " back";
    // Frees zlib's state on each of the returns below.
    struct End {
        z_stream& stream;
        ~End() { inflateEnd(&stream); }
    } end{stream};

    XmlShape shape;
    uLong crc = crc32(0L, Z_NULL, 0);
    quint64 inflated = 0;
    std::string packed(kChunk, '\0');
    std::string plain(kChunk, '\0');
    quint64 left = entry.compressedSize;
    if (!zip_.seek(static_cast<qint64>(dataStart)))
        return entry.name + " cannot be read back";
    bool finished = false;
    while (!finished) {
        // want is 0 only for an entry without packed bytes: a stored one is then finished at once,
        // while a deflated one gets Z_BUF_ERROR from inflate and is reported as ending early.
        const qint64 want = static_cast<qint64>(std::min<quint64>(left, kChunk));
        if (want > 0 && zip_.read(packed.data(), want) != want)
            return entry.name + " cannot be read back";
        left -= static_cast<quint64>(want);
        const auto take = [&](const char* data, std::size_t size) {
            crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size));
            inflated += size;
            shape.feed(data, size);
        };
        if (entry.method == 0) {
            take(packed.data(), static_cast<std::size_t>(want));
            finished = left == 0;
            continue;
        }
        stream.next_in = reinterpret_cast<Bytef*>(packed.data());
        stream.avail_in = static_cast<uInt>(want);
        // A packed chunk can inflate to many times its size, so plain is emptied and refilled
        // until inflate leaves room in it, the sign that it has used up its input.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(plain.data());
            stream.avail_out = static_cast<uInt>(plain.size());
            const int status = inflate(&stream, Z_NO_FLUSH);
            // Z_BUF_ERROR only says that inflate could not go on. When plain filled up exactly as
            // the input ran out, the next call has nothing to do and returns it; the outer loop
            // then reads the next chunk. It is an error only when no packed bytes are left.
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                return entry.name + " is damaged in the zip";
            take(plain.data(), plain.size() - stream.avail_out);
            if (status == Z_STREAM_END)
                finished = true;
            else if (status == Z_BUF_ERROR && left == 0 && stream.avail_in == 0)
                return entry.name + " ends before its packed data does";
        } while (!finished && stream.avail_out == 0);
        if (!finished && left == 0 && stream.avail_in == 0 && stream.avail_out != 0)
            return entry.name + " ends before its packed data does";
    }
    if (inflated != entry.size || crc != entry.crc)
        return entry.name + " is not what the zip's directory says";
    if (!shape.closed())
        return entry.name + " stops before its end";
    if (expectedRows >= 0 && shape.rows() != expectedRows)
        return entry.name + " holds " + std::to_string(shape.rows()) + " of " + std::to_string(expectedRows)
            + " rows";
    return {};
}

} // namespace relata
