// The workbook stream: framing, the per-file tables and the workbook globals.

#include "filters/xls/XLSWorkbookWriter.h"

#include "filters/BufferedOutput.h"
#include "filters/xls/CompoundDocument.h"
#include "filters/xls/XLSStreamFile.h"
#include "pagemodel/PageModelErrors.h"
#include "core/ProgramMessages.h"
#include "core/Cp1252.h"
#include "core/Exception.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace relata {
namespace {

constexpr std::uint16_t kBiff8 = 0x0600;
constexpr std::uint16_t kBuild = 0x0DBB;
constexpr std::uint16_t kYear = 0x07CC;
constexpr std::uint16_t kWorkbookGlobals = 0x0005;
constexpr std::uint16_t kCodePage = 1252;
// Cell formats are numbered after the style formats, so writeXfRecords has to write exactly this
// many before the first entry of xfList_.
constexpr int kStyleXfCount = 15;

// The format's default palette, colour indexes 8 to 63, as 0xRRGGBB.
constexpr std::uint32_t kDefaultPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x000080,
    0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080,
    0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF, 0x00CCFF,
    0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00,
    0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399,
    0x333333,
};
// ColorIndex does not give up a palette entry that holds one of these colours.
constexpr std::uint32_t kStandardColors[16] = {
    0xFFFFFF, 0x000000, 0xC0C0C0, 0x808080, 0xFF0000, 0x800000, 0xFFFF00, 0x808000,
    0x00FF00, 0x008000, 0x00FFFF, 0x008080, 0x0000FF, 0x000080, 0xFF00FF, 0x800080,
};

constexpr Color fromRgb(std::uint32_t rgb)
{
    // Swaps red and blue, as Color keeps red in its lowest byte: 0xFF6600 becomes 0x0066FF.
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

bool isStandardColor(Color color)
{
    return std::any_of(std::begin(kStandardColors), std::end(kStandardColors),
                       [color](std::uint32_t rgb) { return fromRgb(rgb) == color; });
}

// The eight currency formats; the byte F0 stands where the currency symbol goes.
struct NumberFormat {
    std::uint16_t index;
    const char* text;
};
constexpr NumberFormat kNumberFormats[] = {
    {5, "#,##0\"\xF0.\";\\-#,##0\"\xF0.\""},
    {6, "#,##0\"\xF0.\";[Red]\\-#,##0\"\xF0.\""},
    {7, "#,##0.00\"\xF0.\";\\-#,##0.00\"\xF0.\""},
    {8, "#,##0.00\"\xF0.\";[Red]\\-#,##0.00\"\xF0.\""},
    {42, "_-* #,##0\"\xF0.\"_-;\\-* #,##0\"\xF0.\"_-;_-* \"-\"\"\xF0.\"_-;_-@_-"},
    {41, "_-* #,##0_\xF0_._-;\\-* #,##0_\xF0_._-;_-* \"-\"_\xF0_._-;_-@_-"},
    {44, "_-* #,##0.00\"\xF0.\"_-;\\-* #,##0.00\"\xF0.\"_-;_-* \"-\"??\"\xF0.\"_-;_-@_-"},
    {43, "_-* #,##0.00_\xF0_._-;\\-* #,##0.00_\xF0_._-;_-* \"-\"??_\xF0_._-;_-@_-"},
};

// Whole records in hexadecimal, each with its own id and length, because writeHexRecord adds no
// header.
constexpr const char* kStyleXfs[] = {
    "e0 00 14 00 00 00 00 00 f5 ff 20 00 00 00 00 00 00 00 00 00 00 00 c0 20",
    "e0 00 14 00 01 00 00 00 f5 ff 20 00 00 f4 00 00 00 00 00 00 00 00 c0 20",
    "e0 00 14 00 01 00 00 00 f5 ff 20 00 00 f4 00 00 00 00 00 00 00 00 c0 20",
    "e0 00 14 00 02 00 00 00 f5 ff 20 00 00 f4 00 00 00 00 00 00 00 00 c0 20",
    "e0 00 14 00 02 00 00 00 f5 ff 20 00 00 f4 00 00 00 00 00 00 00 00 c0 20",
};
constexpr const char* kPlainStyleXf = "e0 00 14 00 00 00 00 00 f5 ff 20 00 00 f4 00 00 00 00 00 00 00 00 c0 20";
constexpr const char* kStyles[] = {
    "93 02 04 00 10 80 04 FF", "93 02 04 00 11 80 07 FF", "93 02 04 00 00 80 00 FF",
    "93 02 04 00 12 80 05 FF", "93 02 04 00 13 80 03 FF", "93 02 04 00 14 80 06 FF",
};
// The body of the first cell format, index 15. Byte 9 differs from what xfIndexOf puts there, so
// no range ever shares this entry.
constexpr std::uint8_t kDefaultCellXf[20] = {0, 0, 0, 0, 1, 0, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xc0, 0x20};

// Name, size, height, style, colour, character set and pitch.
bool sameFont(const CanvasFont& a, const CanvasFont& b)
{
    return a.name == b.name && a.size == b.size && a.height == b.height && a.style == b.style && a.color == b.color
        && a.charset == b.charset && a.pitch == b.pitch;
}

std::uint8_t pitchCode(FontPitch pitch)
{
    switch (pitch) {
    case FontPitch::Fixed: return 1;
    case FontPitch::Variable: return 2;
    default: return 0;
    }
}

// Every workbook text goes through here: the code page's 256 characters
// are converted once, and each byte becomes its unit with one store.
char* putUtf16(char* out, std::string_view text)
{
    static const std::array<std::uint16_t, 256> unitOf = [] {
        std::array<std::uint16_t, 256> units{};
        for (std::size_t byte = 0; byte < units.size(); ++byte)
            units[byte] = static_cast<std::uint16_t>(cp1252ToUnicode(static_cast<unsigned char>(byte)));
        return units;
    }();
    // The caller provides two bytes of room for each character of text.
    for (const char c : text) {
        StoreLittleEndian(out, unitOf[static_cast<unsigned char>(c)]);
        out += 2;
    }
    return out;
}

// The most one read asks for, so that a part of any size is copied through a bounded amount of
// memory.
constexpr std::size_t kCopyBlock = 1 << 20;

// Copies the next count bytes of part, rewound for reading, to output.
void copyPart(BufferedOutput& output, XLSStreamFile& part, std::int64_t count)
{
    while (count > 0) {
        // The smaller value is taken in 64 bits before the cast, so a large count is not cut where
        // size_t is narrower.
        const std::string_view block = part.Read(static_cast<std::size_t>(std::min<std::int64_t>(count, kCopyBlock)));
        // An empty block while bytes are still due means that the part ended early; without this
        // test the loop would not end.
        if (block.empty())
            part.Fail(std::to_string(count) + " bytes are missing at its end");
        output.Write(block);
        count -= static_cast<std::int64_t>(block.size());
    }
}

// The whole of part.
void copyWholePart(BufferedOutput& output, XLSStreamFile& part)
{
    const std::int64_t size = part.Position();
    part.Rewind();
    copyPart(output, part, size);
}

// The next length bytes of part, rewound for reading.
std::string readPart(XLSStreamFile& part, std::size_t length)
{
    std::string bytes;
    // Read may hand out less than was asked for, and its view lasts only until the next call, so
    // the blocks are gathered in a string.
    while (bytes.size() < length) {
        const std::string_view block = part.Read(length - bytes.size());
        if (block.empty())
            part.Fail(std::to_string(length - bytes.size()) + " bytes are missing at its end");
        bytes.append(block);
    }
    return bytes;
}

// The font that resetTables puts at the start of the font list. Its colour is a system colour,
// which ColorIndex turns into RGB when the font record is written.
CanvasFont defaultFont()
{
    CanvasFont font;
    font.name = "Arial";
    font.color = clWindowText;
    font.charset = 1;
    font.pitch = FontPitch::Default;
    font.style = 0;
    font.setSize(10);
    return font;
}

} // namespace

void WriteXLSUtf16(ByteWriter& out, std::string_view text)
{
    char units[1024];
    while (!text.empty()) {
        // The buffer holds 512 characters, so a text of 1200 goes out as 512, 512 and 176.
        const std::size_t count = std::min(text.size(), sizeof units / 2);
        putUtf16(units, text.substr(0, count));
        out.writeBytes(std::string_view(units, 2 * count));
        text.remove_prefix(count);
    }
}

void WriteXLSText(ByteWriter& out, std::string_view text)
{
    // The length field has 16 bits, so a longer text is cut to 65535 characters.
    text = text.substr(0, 0xFFFF);
    out.writeUInt16(static_cast<std::uint16_t>(text.size()));
    // The option byte: 1 says that the characters are 16 bits wide.
    out.writeUInt8(1);
    WriteXLSUtf16(out, text);
}

std::string XLSRecord(std::uint16_t id, std::string_view data)
{
    ByteWriter out;
    std::size_t at = 0;
    // The body runs at least once, so that empty data still gives a header with length 0. Longer
    // data goes on in CONTINUE records: 10000 bytes become one record of 8224 and one of 1776.
    do {
        const std::size_t part = std::min(data.size() - at, XLSRecordDataLimit);
        out.writeUInt16(at == 0 ? id : biff::Continue);
        out.writeUInt16(static_cast<std::uint16_t>(part));
        out.writeBytes(data.substr(at, part));
        at += part;
    } while (at < data.size());
    return out.take();
}

std::string XLSHexBytes(std::string_view text)
{
    std::string bytes;
    std::size_t at = 0;
    while (at < text.size()) {
        // Whatever is no hexadecimal digit only separates the bytes.
        if (!std::isxdigit(static_cast<unsigned char>(text[at]))) {
            ++at;
            continue;
        }
        unsigned value = 0;
        // A whole run of digits makes one byte, so "c0 20" gives two bytes while "c020" would give
        // one, the low eight bits 0x20.
        for (; at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])); ++at) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
            value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
        }
        bytes += static_cast<char>(value);
    }
    return bytes;
}

XLSWorkbookWriter::XLSWorkbookWriter(const TRLXLSWorkbook& workbook, char decimalSeparator, std::string deviceName)
    : workbook_(workbook),
      decimalSeparator_(decimalSeparator),
      deviceName_(std::move(deviceName)),
      sheets_(std::make_unique<XLSStreamFile>()),
      strings_(std::make_unique<XLSStreamFile>())
{
    resetTables();
}

XLSWorkbookWriter::~XLSWorkbookWriter() = default;

// Adds one sheet to the sheets' part. Its texts go to the strings' part at the same time, and its
// fonts and formats to the tables that the globals are written from later. Sheets have to come in
// the workbook's order, since WriteCompoundDocument takes those written so far to be the first
// ones.
void XLSWorkbookWriter::WriteSheet(const TRLXLSWorksheet& sheet)
{
    // Past the grid, cell places would wrap onto others.
    const std::string number = std::to_string(sheetsWritten_.size() + 1);
    // MaxCol and MaxRow count from 0, hence the comparison with >= here and the + 1 in the
    // message.
    if (sheet.MaxCol >= XLSMaxColumns)
        throw PageContentError(Message(MessageKey::MsgXlsPageTooWide, {deviceName_, number, std::to_string(sheet.MaxCol + 1),
                                                                       std::to_string(XLSMaxColumns)}));
    if (sheet.MaxRow >= XLSMaxRows)
        throw PageContentError(Message(MessageKey::MsgXlsPageTooLong, {deviceName_, number, std::to_string(sheet.MaxRow + 1),
                                                                       std::to_string(XLSMaxRows)}));
    // endRecord appends to whatever part stream_ points to, so it is set for the time of this
    // sheet only.
    stream_ = sheets_.get();
    // The indexes in cellFormats_ are this sheet's and have to be there before its records are
    // written.
    prepareSheet(sheet);
    writeWorksheet(sheet);
    stream_ = nullptr;
    // Sheet places are 32-bit in the file: stop before the disk fills with
    // what could never be written.
    checkAddressable(sheets_->Position() + strings_->Position());
}

// The stream: the globals (in memory, or a working file of their own when the
// sheet list outgrows it), the shared strings, the globals' EOF, the sheets.
// Every place the globals and the INDEX records hold is known once the
// globals' size is.
void XLSWorkbookWriter::WriteCompoundDocument(QIODevice& device, const std::string& deviceName)
{
    deviceName_ = deviceName;
    // Sheets not handed to WriteSheet during the run are written now. The globals have to wait for
    // them, as their font and format tables are complete only after the last sheet.
    for (int s = static_cast<int>(sheetsWritten_.size()); s < workbook_.SheetCount(); ++s)
        WriteSheet(workbook_.Sheets(s));
    XLSStreamFile globals;
    stream_ = &globals;
    writeWorkbookGlobals();
    stream_ = nullptr;
    // The shared strings follow the globals directly, so the size of the globals is the place
    // where they start.
    finishSharedStrings(globals.Position());
    const std::string eof = XLSRecord(biff::Eof, {});
    // Where the first sheet begins in the stream. With globals of 3000 bytes, strings of 500 and
    // an EOF record of 4, base is 3504, and a sheet at 1200 in its own part lies at 4704.
    const std::int64_t base = globals.Position() + strings_->Position() + static_cast<std::int64_t>(eof.size());
    // Tested before the casts to 32 bits below, which would otherwise cut a place that is too
    // large.
    checkAddressable(base + sheets_->Position());
    for (std::size_t i = 0; i < sheetsWritten_.size(); ++i) {
        ByteWriter position;
        position.writeUInt32(static_cast<std::uint32_t>(base + sheetsWritten_[i].position));
        globals.Patch(boundSheetPositions_[i], position.bytes());
    }
    const std::int64_t written = base + sheets_->Position();
    // A short stream is filled up with zero bytes to the minimum size. The size is settled here
    // because the compound document is told it before the contents are written.
    const std::int64_t size = std::max(written, static_cast<std::int64_t>(XLSMinimumStreamSize));
    BufferedOutput output(device, deviceName);
    // The namespace is needed, as the member function of the same name hides the free one. What
    // the callback writes has to add up to size: globals, strings, EOF, sheets and filling.
    relata::WriteCompoundDocument(output, static_cast<std::uint64_t>(size), [&](BufferedOutput& out) {
        copyWholePart(out, globals);
        copyWholePart(out, *strings_);
        out.Write(eof);
        copySheets(out, static_cast<std::uint32_t>(base));
        out.Write(std::string(static_cast<std::size_t>(size - written), '\0'));
    });
}

// Record positions and the stream's size are 32-bit in the file.
void XLSWorkbookWriter::checkAddressable(std::int64_t position) const
{
    if (position > static_cast<std::int64_t>(UINT32_MAX))
        throw FileError(Message(MessageKey::MsgXlsTooLarge, {deviceName_}));
}

// The sheets as written, each INDEX record's DBCELL places moved by the
// globals' size on the way.
void XLSWorkbookWriter::copySheets(BufferedOutput& output, std::uint32_t base)
{
    sheets_->Rewind();
    // The number of bytes of the part dealt with so far. It only moves forward, because the sheets
    // lie in the part in the order of sheetsWritten_.
    std::int64_t at = 0;
    for (const WrittenSheet& sheet : sheetsWritten_) {
        // Without blocks there are no places to move; the sheet's bytes go out with the next copy.
        if (sheet.blocks == 0)
            continue;
        copyPart(output, *sheets_, sheet.dbCellsAt - at);
        // Four bytes for each block: three blocks have 12 bytes of places. A place stored as 900
        // becomes 4404 when base is 3504.
        const std::size_t length = 4 * std::size_t{sheet.blocks};
        std::string places(readPart(*sheets_, length));
        for (std::size_t k = 0; k < length; k += 4)
            StoreLittleEndian(places.data() + k, LoadLittleEndian<std::uint32_t>(places.data() + k) + base);
        output.Write(places);
        at = sheet.dbCellsAt + static_cast<std::int64_t>(length);
    }
    // What follows the last places changed, or the whole part when no sheet has blocks.
    copyPart(output, *sheets_, sheets_->Position() - at);
}

// --- per-file tables ---------------------------------------------------------

void XLSWorkbookWriter::resetTables()
{
    for (std::size_t i = 0; i < palette_.size(); ++i)
        palette_[i] = fromRgb(kDefaultPalette[i]);
    paletteModified_ = false;
    usedColors_.clear();
    // Four equal fonts come first, so the first font added after them is at list position 4 and
    // gets index 5.
    fontList_.assign(4, defaultFont());
    xfList_.clear();
    xfIndexByKey_.clear();
    XFBody defaultXf;
    std::memcpy(defaultXf.data(), kDefaultCellXf, defaultXf.size());
    xfList_.push_back(defaultXf);
    stringCount_ = 0;
}

// The sheet's fonts, cell formats and strings join the file's tables in
// range order, sheet after sheet, as if every sheet were known at the start.
void XLSWorkbookWriter::prepareSheet(const TRLXLSWorksheet& sheet)
{
    // Entry k belongs to the sheet's range k, so every range adds one entry, even when it has no
    // string.
    cellFormats_.clear();
    for (const auto& range : sheet.Ranges()) {
        CellFormat format;
        format.FontIndex = static_cast<std::uint16_t>(fontIndexOf(range->Font));
        format.XFIndex = xfIndexOf(*range, format.FontIndex);
        if (range->DataType == TRLXLSDataType::Text && !range->Value.empty()) {
            // Taken before the call, which raises the count. Equal texts are not shared: each gets
            // a string of its own.
            format.StringIndex = stringCount_;
            addSharedString(range->Value);
        }
        cellFormats_.push_back(format);
    }
}

// List position + 1: font index 4, which the format skips, never occurs.
int XLSWorkbookWriter::fontIndexOf(const CanvasFont& font)
{
    // Searched from the end, so that a font just added is found at the first comparison.
    for (std::size_t i = fontList_.size(); i-- > 0;) {
        if (sameFont(fontList_[i], font))
            return static_cast<int>(i) + 1;
    }
    fontList_.push_back(font);
    return static_cast<int>(fontList_.size());
}

std::uint16_t XLSWorkbookWriter::xfIndexOf(const TRLXLSRange& range, std::uint16_t fontIndex)
{
    XFBody body{};
    body[0] = static_cast<std::uint8_t>(fontIndex);
    body[1] = static_cast<std::uint8_t>(fontIndex >> 8);
    body[4] = 0x01; // locked, parent style XF 0
    // Horizontal alignment in the low four bits, vertical above them: right (3) and centre (1)
    // give 0x13.
    body[6] = static_cast<std::uint8_t>(range.HorzAlign + range.VertAlign * 16);
    body[8] = range.IsMerged() ? 0x20 : 0x00;
    body[9] = 0x7C;
    // The body varies only in the font and the bytes of alignment and merging,
    // and the list only grows while the workbook is written, so what the
    // search finds for those values once it finds every time after.
    const std::uint32_t key = fontIndex | (std::uint32_t{body[6]} << 16) | (std::uint32_t{body[8]} << 24);
    // Font 5, alignment byte 0x13 and a merged range make the key 0x20130005. A new value that
    // varies the body has to enter the key as well, or ranges that differ would share a format.
    if (const auto known = xfIndexByKey_.find(key); known != xfIndexByKey_.end())
        return known->second;
    std::uint16_t index = 0;
    const auto found = std::find(xfList_.begin(), xfList_.end(), body);
    if (found != xfList_.end()) {
        index = static_cast<std::uint16_t>(kStyleXfCount + (found - xfList_.begin()));
    } else {
        xfList_.push_back(body);
        // The default format holds list position 0, so the first one added here is at position 1
        // and gets index 16.
        index = static_cast<std::uint16_t>(kStyleXfCount + xfList_.size() - 1);
    }
    xfIndexByKey_.emplace(key, index);
    return index;
}

// Returns a position in the palette, from 0; the caller adds 8 to get the colour index of the
// file. An index given out stays valid, because entries in use are not replaced.
int XLSWorkbookWriter::ColorIndex(Color color)
{
    const Color rgb = ColorToRGB(color);
    // Noted even when the palette already has the colour, so that a later call does not replace
    // that entry.
    if (std::find(usedColors_.begin(), usedColors_.end(), rgb) == usedColors_.end())
        usedColors_.push_back(rgb);
    // The first match counts where the palette holds a colour twice: red is at position 2.
    const auto same = std::find(palette_.begin(), palette_.end(), rgb);
    if (same != palette_.end())
        return static_cast<int>(same - palette_.begin());
    for (std::size_t i = 0; i < palette_.size(); ++i) {
        const Color held = palette_[i];
        // An entry can be replaced when it is neither a standard colour nor in use. The first 16
        // entries are all standard, so the first new colour normally takes position 16, colour
        // index 24.
        if (!isStandardColor(held) && std::find(usedColors_.begin(), usedColors_.end(), held) == usedColors_.end()) {
            palette_[i] = rgb;
            paletteModified_ = true;
            return static_cast<int>(i);
        }
    }
    return 1;
}

// --- framing -------------------------------------------------------------------

// Header and data appended as they are: the record is not copied again.
void XLSWorkbookWriter::endRecord(std::uint16_t id)
{
    const std::string_view data = data_.bytes();
    std::size_t at = 0;
    // As in XLSRecord, a record without data still gets its header. The split falls wherever the
    // limit is reached, which is why shared strings have framing of their own.
    do {
        const std::size_t part = std::min(data.size() - at, XLSRecordDataLimit);
        char header[4];
        StoreLittleEndian(header, at == 0 ? id : biff::Continue);
        StoreLittleEndian(header + 2, static_cast<std::uint16_t>(part));
        stream_->Append(std::string_view(header, 4));
        stream_->Append(data.substr(at, part));
        at += part;
    } while (at < data.size());
}

void XLSWorkbookWriter::writeRecord(std::uint16_t id, std::initializer_list<std::uint16_t> words)
{
    beginRecord();
    for (const std::uint16_t word : words)
        data_.writeUInt16(word);
    endRecord(id);
}

void XLSWorkbookWriter::writeHexRecord(std::string_view text)
{
    // Appended without a header: the text has to spell out the record's id and length.
    stream_->Append(XLSHexBytes(text));
}

// --- workbook globals ------------------------------------------------------------

void XLSWorkbookWriter::writeWorkbookGlobals()
{
    writeBofRecord(kWorkbookGlobals, kBiff8);
    writeRecord(biff::InterfaceHdr, {kCodePage});
    writeRecord(biff::Mms, {0});
    writeRecord(biff::InterfaceEnd, {});
    writeWriteAccessRecord();
    writeRecord(biff::CodePage, {kCodePage});
    writeRecord(biff::Dsf, {0});
    writeRecord(biff::Excel9File, {});
    writeTabIdRecord();
    writeRecord(biff::FnGroupCount, {14});
    writeRecord(biff::WindowProtect, {0});
    writeRecord(biff::Protect, {0});
    writeRecord(biff::Password, {0});
    writeRecord(biff::Prot4Rev, {0});
    writeRecord(biff::Prot4RevPass, {0});
    writeWindow1Record();
    writeRecord(biff::Backup, {0});
    writeRecord(biff::HideObj, {0});
    writeRecord(biff::DateMode, {0});
    writeRecord(biff::Precision, {1});
    writeRecord(biff::RefreshAll, {0});
    writeRecord(biff::BookBool, {0});
    // Writing a font looks up its colour and may change the palette, so the palette record can
    // only come after this loop.
    for (const CanvasFont& font : fontList_)
        writeFontRecord(font);
    writeFormatRecords();
    writeXfRecords();
    // Left out while the palette is the format's default.
    if (paletteModified_)
        writePaletteRecord();
    writeStyleRecords();
    writeRecord(biff::UsesElfs, {0});
    // Filled with one place for each sheet, in the order of sheetsWritten_, since
    // WriteCompoundDocument pairs the two lists by index.
    boundSheetPositions_.clear();
    for (WrittenSheet& sheet : sheetsWritten_)
        writeBoundSheetRecord(sheet);
    writeRecord(biff::Country, {7, 7});
    // The shared strings and the EOF record follow from their own part.
}

void XLSWorkbookWriter::writeBofRecord(std::uint16_t type, std::uint32_t lowestVersion)
{
    beginRecord();
    data_.writeUInt16(kBiff8);
    data_.writeUInt16(type);
    data_.writeUInt16(kBuild);
    data_.writeUInt16(kYear);
    data_.writeUInt32(0);
    data_.writeUInt32(lowestVersion);
    endRecord(biff::Bof);
}

// The user name as a text with header, padded with blanks to 112 bytes.
void XLSWorkbookWriter::writeWriteAccessRecord()
{
    constexpr std::size_t kLength = 112;
    beginRecord();
    // Three bytes of header leave room for 54 characters of two bytes. "Relata" takes 15 bytes in
    // all and is followed by 97 blanks.
    WriteXLSText(data_, workbook_.UserName.substr(0, (kLength - 3) / 2));
    data_.writeBytes(std::string(kLength - data_.position(), ' '));
    endRecord(biff::WriteAccess);
}

void XLSWorkbookWriter::writeTabIdRecord()
{
    beginRecord();
    for (std::size_t s = 0; s < sheetsWritten_.size(); ++s)
        data_.writeUInt16(static_cast<std::uint16_t>(s));
    endRecord(biff::TabId);
}

void XLSWorkbookWriter::writeWindow1Record()
{
    writeRecord(biff::Window1, {360, 30, 7454, 6240, 0x0038, 0, 0, 1, 600});
}

void XLSWorkbookWriter::writeFontRecord(const CanvasFont& font)
{
    // The length is a single byte in the record, so the name is cut to 255 characters.
    const std::string_view name = std::string_view(font.name).substr(0, 255);
    beginRecord();
    // The height is in twentieths of a point: 10 points give 200.
    data_.writeUInt16(static_cast<std::uint16_t>(font.size * 20));
    data_.writeUInt16(static_cast<std::uint16_t>(((font.style & fsItalic) ? 0x0002 : 0)
                                                 + ((font.style & fsStrikeOut) ? 0x0008 : 0)));
    // Palette entries start at colour index 8, so red at position 2 is written as 10.
    data_.writeUInt16(static_cast<std::uint16_t>(ColorIndex(font.color) + 8));
    data_.writeUInt16((font.style & fsBold) ? 1000 : 100);
    data_.writeUInt16(0);
    data_.writeUInt8((font.style & fsUnderline) ? 1 : 0);
    data_.writeUInt8(pitchCode(font.pitch));
    data_.writeUInt8(font.charset);
    data_.writeUInt8(0);
    data_.writeUInt8(static_cast<std::uint8_t>(name.size()));
    data_.writeUInt8(1);
    WriteXLSUtf16(data_, name);
    endRecord(biff::Font);
}

void XLSWorkbookWriter::writeFormatRecords()
{
    for (const NumberFormat& format : kNumberFormats) {
        beginRecord();
        data_.writeUInt16(format.index);
        WriteXLSText(data_, format.text);
        endRecord(biff::Format);
    }
}

void XLSWorkbookWriter::writeXfRecords()
{
    writeHexRecord(kStyleXfs[0]);
    writeHexRecord(kStyleXfs[1]);
    writeHexRecord(kStyleXfs[2]);
    writeHexRecord(kStyleXfs[3]);
    writeHexRecord(kStyleXfs[4]);
    // Ten plain ones after the five above make up kStyleXfCount. The number of records matters, as
    // a format's index is its place among them.
    for (int k = 5; k < kStyleXfCount; ++k)
        writeHexRecord(kPlainStyleXf);
    // Entry k of the list becomes format 15 + k, the index xfIndexOf gave out.
    for (const XFBody& body : xfList_) {
        beginRecord();
        data_.writeBytes(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
        endRecord(biff::Xf);
    }
}

void XLSWorkbookWriter::writePaletteRecord()
{
    beginRecord();
    data_.writeUInt16(static_cast<std::uint16_t>(palette_.size()));
    for (const Color color : palette_) {
        // Red, green, blue and a zero byte; red comes first because it is the lowest byte of
        // Color.
        data_.writeUInt8(static_cast<std::uint8_t>(color));
        data_.writeUInt8(static_cast<std::uint8_t>(color >> 8));
        data_.writeUInt8(static_cast<std::uint8_t>(color >> 16));
        data_.writeUInt8(0);
    }
    endRecord(biff::Palette);
}

void XLSWorkbookWriter::writeStyleRecords()
{
    for (const char* style : kStyles)
        writeHexRecord(style);
}

void XLSWorkbookWriter::writeBoundSheetRecord(WrittenSheet& sheet)
{
    beginRecord();
    // The record is still being collected in data_, so the stream stands where its header will go.
    // The 4 skips that header: for a record starting at 2000 the place to patch is 2004.
    boundSheetPositions_.push_back(stream_->Position() + 4);
    data_.writeUInt32(0); // the sheet's position, known once the globals' size is
    data_.writeUInt8(0);  // visible
    data_.writeUInt8(0);  // worksheet
    // Titles from NewSheetTitle have at most 31 characters, so their length fits the single byte.
    data_.writeUInt8(static_cast<std::uint8_t>(sheet.title.size()));
    data_.writeUInt8(1);
    WriteXLSUtf16(data_, sheet.title);
    endRecord(biff::BoundSheet);
}

// The SST goes out record by record into the strings' part as the sheets
// hand their texts over, each record at most 8224 data bytes; a string
// header is never split, and characters that go on in a CONTINUE record are
// preceded there by their option byte. Offsets in the part become stream
// positions once the globals before it are written.
void XLSWorkbookWriter::addSharedString(std::string_view text)
{
    // stringRecord_.size counts the record's header as well; dataSize takes these four bytes off
    // again.
    constexpr std::size_t kHeader = 4;
    // The record starts with the first string, so a workbook without strings has no such record at
    // all.
    if (stringCount_ == 0) {
        startStringRecord(biff::Sst);
        std::memset(stringRecord_.bytes.data() + stringRecord_.size, 0, 8); // the string counts, known at the end
        stringRecord_.size += 8;
    }
    const auto dataSize = [&] { return stringRecord_.size - kHeader; };
    // Below this mark at least five bytes are free, enough for the three-byte string header and
    // one character. At 8220 data bytes or more a new record is started instead.
    if (dataSize() >= XLSRecordDataLimit - 4) {
        finishStringRecord();
        startStringRecord(biff::Continue);
    }
    // Strings 0, 8, 16 and so on are noted for EXTSST. This follows the possible change of record
    // above, so the place is where the string really starts. The pending record is not in strings_
    // yet, so Position is its beginning: the first string, after 4 header bytes and 8 of counts,
    // is at 12.
    if (stringCount_++ % 8 == 0) {
        stringBuckets_.push_back({static_cast<std::uint32_t>(strings_->Position() + static_cast<std::int64_t>(stringRecord_.size)),
                                  static_cast<std::uint16_t>(stringRecord_.size)});
    }
    text = text.substr(0, XLSCellTextLimit);
    char header[3];
    StoreLittleEndian(header, static_cast<std::uint16_t>(text.size()));
    header[2] = 1;
    std::memcpy(stringRecord_.bytes.data() + stringRecord_.size, header, 3);
    stringRecord_.size += 3;
    while (!text.empty()) {
        // Counted in whole characters, so none is split and one byte may stay free. A first string
        // of 5000 characters finds 11 data bytes used and room for 4106; the other 894 go into a
        // CONTINUE record.
        const std::size_t room = (XLSRecordDataLimit - dataSize()) / 2;
        if (room == 0) {
            finishStringRecord();
            startStringRecord(biff::Continue);
            stringRecord_.bytes[stringRecord_.size++] = '\x01';
            continue;
        }
        const std::size_t part = std::min(text.size(), room);
        putUtf16(stringRecord_.bytes.data() + stringRecord_.size, text.substr(0, part));
        stringRecord_.size += 2 * part;
        text.remove_prefix(part);
    }
}

void XLSWorkbookWriter::startStringRecord(std::uint16_t id)
{
    // Leaves room for the header. Its length field is filled in by finishStringRecord, once the
    // size is known.
    stringRecord_.size = 4;
    StoreLittleEndian(stringRecord_.bytes.data(), id);
}

void XLSWorkbookWriter::finishStringRecord()
{
    StoreLittleEndian(stringRecord_.bytes.data() + 2, static_cast<std::uint16_t>(stringRecord_.size - 4));
    strings_->Append(stringRecord_.view());
    stringRecord_.size = 0;
    // From now on the first record, with the string counts, is in strings_ and no longer in
    // memory.
    firstStringRecord_ = false;
}

// The last SST record, both string counts in the first, then EXTSST with
// the stream positions of every eighth string.
void XLSWorkbookWriter::finishSharedStrings(std::int64_t sstPosition)
{
    if (stringCount_ == 0)
        return;
    char counts[8];
    // The total and the number of distinct strings are the same, because addSharedString gives
    // every text its own entry.
    StoreLittleEndian(counts, stringCount_);
    StoreLittleEndian(counts + 4, stringCount_);
    // The counts follow the first record's header. If that record is still the pending one they
    // are set in memory; otherwise they are patched at offset 4 of the part, which begins with it.
    if (firstStringRecord_)
        std::memcpy(stringRecord_.bytes.data() + 4, counts, sizeof counts);
    else
        strings_->Patch(4, std::string_view(counts, sizeof counts));
    // The pending record has to be appended before EXTSST is written to the same part behind it.
    finishStringRecord();
    stream_ = strings_.get();
    beginRecord();
    // The number of strings to a bucket, which has to agree with the 8 in addSharedString.
    data_.writeUInt16(8);
    for (const StringBucket& bucket : stringBuckets_) {
        // With globals of 3000 bytes the first string, at 12 in its part, is at 3012 in the
        // stream. A sum too large for 32 bits is refused by checkAddressable before anything
        // reaches the output.
        data_.writeUInt32(static_cast<std::uint32_t>(sstPosition + bucket.position));
        data_.writeUInt16(bucket.offsetInRecord);
        data_.writeUInt16(0);
    }
    endRecord(biff::ExtSst);
    stream_ = nullptr;
}

} // namespace relata
