/*
 * Writes a page file from property lines and cached page entries. The record lengths are read
 * first, because the table in front of the pages has to state where each one will start. Header,
 * properties and table are then built in memory and written in one go, and the entries follow in
 * the same order as the table. The cache is checked for changes along the way, so that lengths and
 * entries come from the same state.
 */
#include "pagemodel/PageFileWriter.h"

#include "pagemodel/PageCacheFile.h"
#include "core/ProgramMessages.h"
#include "core/ByteStream.h"
#include "core/Exception.h"

#include <QFileDevice>
#include <QIODevice>

#include <limits>

namespace relata {
namespace {

// The table stores positions as int32, so no page may start beyond this.
constexpr std::int64_t kLargestPosition = std::numeric_limits<std::int32_t>::max();

void writeAll(QIODevice& stream, const std::string& name, std::string_view bytes)
{
    if (!WriteToDevice(stream, bytes))
        throw FileError(Message(MessageKey::MsgCannotWriteNoSpace, {name, stream.errorString().toStdString()}));
}

void writeHeader(ByteWriter& head)
{
    head.writeBytes(kPageFileHeader);
}

void writeProperties(ByteWriter& head, const std::vector<std::string>& lines)
{
    head.writeInt32(static_cast<std::int32_t>(lines.size()));
    for (const std::string& line : lines)
        head.writeCountedString(line);
}

// Each page's position in the stream, from where the table ends.
void writePageTable(ByteWriter& head, std::int64_t streamStart, const std::vector<std::int32_t>& lengths,
                    const std::string& name)
{
    head.writeInt32(static_cast<std::int32_t>(lengths.size()));
    // The table's own size is added in advance. With the stream at 0, 40 bytes in head including
    // the count, and 3 pages, the first entry starts at 52; if its record has 100 bytes, the
    // second starts at 156.
    std::int64_t position = streamStart + static_cast<std::int64_t>(head.position() + 4 * lengths.size());
    for (const std::int32_t length : lengths) {
        if (position > kLargestPosition)
            throw FileError(Message(MessageKey::MsgPageFileTooLarge, {name}));
        head.writeInt32(static_cast<std::int32_t>(position));
        position += 4 + std::int64_t{length};
    }
}

std::vector<std::int32_t> recordLengths(const PageFileContents& contents)
{
    std::vector<std::int32_t> lengths;
    lengths.reserve(contents.offsets.size());
    for (std::size_t i = 0; i < contents.offsets.size(); ++i)
        lengths.push_back(contents.cache->recordLength(contents.offsets[i], static_cast<int>(i + 1)));
    return lengths;
}

// The entries follow the table, copied from the cache file: inside the
// system for a file output (its position moves on with them), through
// memory for any other.
void writePages(QIODevice& stream, const std::string& name, const PageFileContents& contents,
                const std::vector<std::int32_t>& lengths)
{
    auto* file = qobject_cast<QFileDevice*>(&stream);
    // The flush must come first: the copy writes straight to the handle and would otherwise
    // overtake the head still held in Qt's buffer.
    bool direct = file != nullptr && file->handle() >= 0 && file->flush();
    std::string entry;
    for (std::size_t i = 0; i < contents.offsets.size(); ++i) {
        const std::int64_t size = 4 + std::int64_t{lengths[i]};
        try {
            // Once a copy is refused, direct stays false and the remaining pages go through memory
            // as well.
            direct = direct && contents.cache->copySpan(contents.offsets[i], size, *file, name);
            if (!direct)
                contents.cache->readSpan(contents.offsets[i], size, entry);
        } catch (...) {
            contents.checkUnchanged(); // a cache emptied meanwhile is told as such
            throw;
        }
        contents.checkUnchanged();
        if (!direct)
            writeAll(stream, name, entry);
    }
}

} // namespace

void WritePageFile(QIODevice& stream, const QString& streamName, const PageFileContents& contents)
{
    const std::string name = streamName.toStdString();
    // Without a cache the table is written with a count of 0.
    const std::vector<std::int32_t> lengths = contents.cache ? recordLengths(contents) : std::vector<std::int32_t>{};
    // Nothing has been written yet, so a change noticed here leaves the output as it was.
    contents.checkUnchanged();
    ByteWriter head;
    writeHeader(head);
    writeProperties(head, contents.propertyLines);
    writePageTable(head, stream.pos(), lengths, name);
    writeAll(stream, name, head.bytes());
    if (contents.cache)
        writePages(stream, name, contents, lengths);
}

} // namespace relata
