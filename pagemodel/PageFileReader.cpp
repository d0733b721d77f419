/*
 * Reads a page file in two passes and fills the cache with its entries. The first pass reads
 * header, properties and page table, then visits each page's length field to learn the bytes the
 * page takes, and refuses pages that lie outside the file or overlap. The second pass reads each
 * entry, tries it out as a page, checks the growth of its macros and appends it to the cache
 * unchanged. All reads go through one checked reader, which shares the device's position between
 * the steps, so the header, properties and table must be read in that order.
 */
#include "pagemodel/PageFileReader.h"

#include "pagemodel/GraphicSurface.h"
#include "pagemodel/PageCacheFile.h"
#include "pagemodel/PageFileWriter.h"
#include "pagemodel/PageModelErrors.h"
#include "core/ByteStream.h"

#include <QIODevice>

#include <algorithm>
#include <string>

namespace relata {
namespace {

// Reads a page file from a device of known size, checking every length it
// meets against the bytes left before reading or allocating anything.
class CheckedReader {
public:
    // The size is taken once, so the stream must not change its length while it is read.
    CheckedReader(QIODevice& device, std::string name) : device_(device), name_(std::move(name)), size_(device.size())
    {
    }

    const std::string& name() const { return name_; }
    std::int64_t size() const { return size_; }
    std::int64_t position() const { return device_.pos(); }
    std::int64_t remaining() const { return size_ - position(); }

    // Never returns; the checks below rely on that and go on without an else.
    [[noreturn]] void fail(const std::string& what) const { throw PageFileError(name_ + ": " + what); }

    void seek(std::int64_t position)
    {
        if (!device_.seek(position))
            fail("cannot be read: " + device_.errorString().toStdString());
    }

    // Reads exactly count bytes or fails; what names the item in the message. The count is
    // compared with the rest of the file before the string is allocated, so a false length costs
    // no memory. The rest is shown as at least 0, since it turns negative when the position lies
    // past the end.
    std::string readBlock(std::int64_t count, const std::string& what)
    {
        if (count < 0 || count > remaining())
            fail(what + " needs " + std::to_string(count) + " bytes but " + std::to_string(std::max<std::int64_t>(remaining(), 0))
                 + " remain");
        std::string bytes(static_cast<std::size_t>(count), '\0');
        if (device_.read(bytes.data(), count) != count)
            fail("cannot be read: " + device_.errorString().toStdString());
        return bytes;
    }

    std::int32_t readInt32(const std::string& what)
    {
        const std::string bytes = readBlock(4, what);
        ByteReader reader(bytes);
        return reader.readInt32();
    }

    // A count of items of at least itemSize bytes each, checked against the rest.
    std::int32_t readCount(const std::string& what, const std::string& items, std::int64_t itemSize)
    {
        const std::int32_t count = readInt32(what);
        if (count < 0)
            fail(what + " is " + std::to_string(count));
        // Dividing the rest avoids a product that could overflow. With 1000 bytes left and items
        // of 4 bytes, 250 pass and 251 fail. This also bounds what the callers reserve for the
        // items.
        if (count > remaining() / itemSize)
            fail(what + " claims " + std::to_string(count) + " " + items + " but only " + std::to_string(remaining())
                 + " bytes remain");
        return count;
    }

private:
    QIODevice& device_;
    std::string name_;
    std::int64_t size_;
};

// A property takes at least the 4 bytes of its length field, even when its text is empty, which
// gives the smallest item size for the count check.
std::vector<std::string> readProperties(CheckedReader& reader)
{
    const std::int32_t count = reader.readCount("the property count", "properties", 4);
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string what = "property " + std::to_string(i + 1);
        const std::int32_t length = reader.readInt32(what);
        if (length < 0)
            reader.fail(what + " claims " + std::to_string(length) + " bytes");
        // readBlock would refuse this too; testing here words the message as a claim made by the
        // property.
        if (length > reader.remaining())
            reader.fail(what + " claims " + std::to_string(length) + " bytes but " + std::to_string(reader.remaining())
                        + " remain");
        lines.push_back(reader.readBlock(length, what));
    }
    return lines;
}

// Returns the positions as the file states them, in page order and still unchecked; findPageSpan
// tests each one. They are widened to 64 bits so that adding a length to them later cannot
// overflow.
std::vector<std::int64_t> readPageTable(CheckedReader& reader)
{
    const std::int32_t count = reader.readCount("the page count", "pages", 4);
    const std::string table = reader.readBlock(std::int64_t{count} * 4, "the page table");
    ByteReader entries(table);
    std::vector<std::int64_t> positions;
    positions.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        positions.push_back(entries.readInt32());
    return positions;
}

// The bytes page pageNumber's entry (length field and record) takes, [start, end).
struct PageSpan {
    std::int64_t start = 0;
    std::int64_t end = 0;
    int pageNumber = 0;
};

// Where the page's entry lies, checked against the file's bounds.
PageSpan findPageSpan(CheckedReader& reader, int pageNumber, std::int64_t position, std::int64_t firstPosition)
{
    const std::string page = "page " + std::to_string(pageNumber);
    // At least the length field must fit. In a file of 1000 bytes whose table ends at 200,
    // positions 200 to 996 pass.
    if (position < firstPosition || position > reader.size() - 4)
        reader.fail(page + " is said to start at byte " + std::to_string(position) + ", outside the pages (bytes "
                    + std::to_string(firstPosition) + " to " + std::to_string(reader.size()) + ")");
    reader.seek(position);
    const std::int32_t length = reader.readInt32(page);
    if (length < 0 || length > reader.remaining())
        reader.fail(page + " claims " + std::to_string(length) + " bytes but " + std::to_string(reader.remaining())
                    + " remain");
    // The end counts the length field too: a record of 50 bytes at 200 gives 200 to 254.
    return {position, position + 4 + length, pageNumber};
}

// Every page has bytes of its own: a table that points several pages at the
// same bytes would make a small file expand into a huge cache.
void checkPagesApart(CheckedReader& reader, std::vector<PageSpan> spans)
{
    // spans is a copy, so sorting it leaves the caller's list in page order. Equal starts are
    // ordered by page number, which keeps the result the same from run to run.
    std::sort(spans.begin(), spans.end(), [](const PageSpan& a, const PageSpan& b) {
        return a.start != b.start ? a.start < b.start : a.pageNumber < b.pageNumber;
    });
    // Comparing neighbours is enough: as long as no pair has failed, the ends rise with the
    // starts, so the entry just before reaches furthest. Entries that merely touch are accepted,
    // since end is exclusive.
    for (std::size_t i = 1; i < spans.size(); ++i) {
        const PageSpan& before = spans[i - 1];
        const PageSpan& page = spans[i];
        if (page.start < before.end) {
            // The message names the page with the higher number first, whichever of the two starts
            // earlier in the file.
            const PageSpan& later = page.pageNumber > before.pageNumber ? page : before;
            const PageSpan& earlier = page.pageNumber > before.pageNumber ? before : page;
            reader.fail("page " + std::to_string(later.pageNumber) + " (bytes " + std::to_string(later.start) + " to "
                        + std::to_string(later.end) + ") overlaps page " + std::to_string(earlier.pageNumber)
                        + " (bytes " + std::to_string(earlier.start) + " to " + std::to_string(earlier.end)
                        + "); every page must have bytes of its own");
        }
    }
}

// The page's texts together may grow through their macros by as much as
// one of them may: what a page can show. Each use of a page expands them
// again, so a page beyond that is refused once, here.
void checkMacroGrowth(CheckedReader& reader, const TRLGraphicSurface& page, const NameValueList& properties,
                      const std::string& pageName)
{
    // A macro of the page hides a property of the same name; only names the page lacks are looked
    // up in the file's properties.
    const auto lookup = [&](std::string_view name) {
        auto value = page.Macros().find(name);
        return value ? value : properties.find(name);
    };
    const std::int64_t most = page.MostMacroCharacters();
    std::int64_t growth = 0;
    for (int i = 0; i < page.ObjectCount(); ++i) {
        const auto* text = dynamic_cast<const TRLTextObject*>(&page.Objects(i));
        if (!text)
            continue;
        const std::int64_t size = static_cast<std::int64_t>(text->Text.size());
        // The limit passed on is the text's own size plus the growth the page has left. With most
        // at 1000, 300 used up and a text of 50, that is 750. Only the difference from the
        // original size is added to growth, so long texts without macros use up nothing.
        growth += TRLGraphicSurface::ExpandMacroText(text->Text, lookup, size + most - growth, nullptr) - size;
        if (growth > most) {
            reader.fail(pageName + ": the macros of its texts come to more than " + std::to_string(most)
                        + " characters (by object " + std::to_string(i + 1)
                        + "), more than the page can show. The page file is damaged; make it again from the report");
        }
    }
}

// The page's cache entry (length field and record), with the record checked
// by reading it as a page.
std::string readPageEntry(CheckedReader& reader, const PageSpan& span, const NameValueList& properties)
{
    const std::string page = "page " + std::to_string(span.pageNumber);
    reader.seek(span.start);
    // The length field is kept in the entry because the cache stores it in front of the record;
    // only the check below skips those 4 bytes.
    std::string entry = reader.readBlock(span.end - span.start, page);
    TRLGraphicSurface check;
    // Only a view into entry, which must therefore stay unchanged until the page has been loaded.
    ByteReader record(std::string_view(entry).substr(4));
    try {
        check.LoadFromStream(record);
    } catch (const PageFileError& error) {
        const std::string message = error.what();
        // This compares with the exact text thrown by the loading code; if that text changes, the
        // error falls through to the general wording below.
        if (message == "File is corrupted!")
            reader.fail(page + " does not begin with a page header: " + message);
        reader.fail(page + ", " + message);
    }
    checkMacroGrowth(reader, check, properties, page);
    return entry;
}

} // namespace

ReadPageFile ReadPageFileInto(QIODevice& stream, const QString& sourceName, PageCacheFile& cache)
{
    CheckedReader reader(stream, sourceName.toStdString());
    // Tested before the header is read, so that a short file is reported as no page file and not
    // as a block that lacks bytes.
    if (reader.remaining() < static_cast<std::int64_t>(kPageFileHeader.size()))
        reader.fail("is not a report page file: it is only " + std::to_string(std::max<std::int64_t>(reader.remaining(), 0))
                    + " bytes long");
    if (reader.readBlock(kPageFileHeader.size(), "the header") != kPageFileHeader)
        reader.fail("is not a report page file: its header is wrong");
    std::vector<std::string> lines = readProperties(reader);
    const std::vector<std::int64_t> positions = readPageTable(reader);
    // The table has just been read, so this is the first byte a page may occupy. It has to be
    // taken before findPageSpan moves the position.
    const std::int64_t firstPosition = reader.position();
    std::vector<PageSpan> spans;
    spans.reserve(positions.size());
    // Every span is known and checked before the first append, so a bad table leaves the cache
    // untouched. A bad record found later still throws, with the pages before it already appended.
    for (std::size_t i = 0; i < positions.size(); ++i)
        spans.push_back(findPageSpan(reader, static_cast<int>(i + 1), positions[i], firstPosition));
    checkPagesApart(reader, spans);
    ReadPageFile read;
    // The properties must be complete before the pages are read, as the macro check looks names up
    // in them.
    for (std::string& line : lines)
        read.properties.addLine(std::move(line));
    read.offsets.reserve(spans.size());
    for (const PageSpan& span : spans)
        read.offsets.push_back(cache.append(readPageEntry(reader, span, read.properties)));
    return read;
}

} // namespace relata
