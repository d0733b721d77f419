#pragma once
// Writes a workbook model as BIFF8 records: the workbook globals (fonts,
// number formats, cell formats, palette, sheet list, shared strings), then
// one substream per worksheet (page setup, rows and cells in blocks of 32
// rows, merged areas, window). Each worksheet goes to a working file as soon
// as it is handed over, its strings to a second one; only what the globals
// need at the end stays in memory (fonts, cell formats, the sheets' titles and
// places, the string index), so a long run keeps one sheet's cells at a time.
// The end wraps globals, strings and sheets in a compound document. One
// writer writes one file.

#include "filters/xls/XLSWorkbook.h"
#include "core/ByteStream.h"
#include "platform/CanvasTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QIODevice;

namespace relata {

class BufferedOutput;
class XLSStreamFile;

// Record ids.
namespace biff {
inline constexpr std::uint16_t Bof = 0x0809, Eof = 0x000A, Continue = 0x003C;
inline constexpr std::uint16_t InterfaceHdr = 0x00E1, Mms = 0x00C1, InterfaceEnd = 0x00E2, WriteAccess = 0x005C;
inline constexpr std::uint16_t CodePage = 0x0042, Dsf = 0x0161, Excel9File = 0x01C0, TabId = 0x013D;
inline constexpr std::uint16_t FnGroupCount = 0x009C, WindowProtect = 0x0019, Protect = 0x0012, Password = 0x0013;
inline constexpr std::uint16_t Prot4Rev = 0x01AF, Prot4RevPass = 0x01BC, Window1 = 0x003D, Backup = 0x0040;
inline constexpr std::uint16_t HideObj = 0x008D, DateMode = 0x0022, Precision = 0x000E, RefreshAll = 0x01B7;
inline constexpr std::uint16_t BookBool = 0x00DA, Font = 0x0031, Format = 0x041E, Xf = 0x00E0, Palette = 0x0092;
inline constexpr std::uint16_t Style = 0x0293, UsesElfs = 0x0160, BoundSheet = 0x0085, Country = 0x008C;
inline constexpr std::uint16_t Sst = 0x00FC, ExtSst = 0x00FF;
inline constexpr std::uint16_t Index = 0x020B, CalcMode = 0x000D, CalcCount = 0x000C, RefMode = 0x000F;
inline constexpr std::uint16_t Iteration = 0x0011, SaveRecalc = 0x005F, PrintHeaders = 0x002A;
inline constexpr std::uint16_t PrintGridLines = 0x002B, GridSet = 0x0082, Guts = 0x0080, DefaultRowHeight = 0x0225;
inline constexpr std::uint16_t WsBool = 0x0081, Header = 0x0014, Footer = 0x0015, HCenter = 0x0083, VCenter = 0x0084;
inline constexpr std::uint16_t LeftMargin = 0x0026, RightMargin = 0x0027, TopMargin = 0x0028, BottomMargin = 0x0029;
inline constexpr std::uint16_t Setup = 0x00A1, DefColWidth = 0x0055, ColInfo = 0x007D, Dimensions = 0x0200;
inline constexpr std::uint16_t Row = 0x0208, Number = 0x0203, LabelSst = 0x00FD, MulBlank = 0x00BE, Blank = 0x0201;
inline constexpr std::uint16_t DbCell = 0x00D7, Window2 = 0x023E, Selection = 0x001D, MergedCells = 0x00E5;
} // namespace biff

// Data longer than this goes on in CONTINUE records.
inline constexpr std::size_t XLSRecordDataLimit = 8224;
// The most characters a cell holds; the writer cuts longer texts there.
inline constexpr std::size_t XLSCellTextLimit = 32767;
// The most characters of a page header or footer.
inline constexpr std::size_t XLSHeaderFooterLimit = 255;
// The grid of a worksheet.
inline constexpr std::int32_t XLSMaxColumns = 256;
inline constexpr std::int32_t XLSMaxRows = 65536;
// The workbook stream is never shorter than the compound document's
// mini-stream cut-off, so that it rightly lives in regular sectors.
inline constexpr std::size_t XLSMinimumStreamSize = 4096;

// A record: id, data length, data; data past 8224 bytes in CONTINUE records.
std::string XLSRecord(std::uint16_t id, std::string_view data);
// Windows-1252 text as UTF-16LE characters.
void WriteXLSUtf16(ByteWriter& out, std::string_view text);
// A text with header: character count (word), option byte 1 (16-bit
// characters), the characters; cut to the 65,535 characters the count holds.
void WriteXLSText(ByteWriter& out, std::string_view text);
// The bytes of text read as runs of hexadecimal digits separated by anything else.
std::string XLSHexBytes(std::string_view text);

class XLSWorkbookWriter {
public:
    // decimalSeparator is the one number values were stored with;
    // deviceName names the file in messages.
    XLSWorkbookWriter(const TRLXLSWorkbook& workbook, char decimalSeparator,
                      std::string deviceName = "the workbook");
    ~XLSWorkbookWriter();
    XLSWorkbookWriter(const XLSWorkbookWriter&) = delete;
    XLSWorkbookWriter& operator=(const XLSWorkbookWriter&) = delete;

    // Writes the next sheet of the workbook (sheets go out in the order they
    // come) to the working file now; afterwards the sheet's cells are no
    // longer needed.
    void WriteSheet(const TRLXLSWorksheet& sheet);
    // The whole file: the workbook's sheets not written yet, the globals,
    // then the container into device.
    void WriteCompoundDocument(QIODevice& device, const std::string& deviceName);

    // The palette position (0-55) of color, taking a free position for a
    // colour the palette lacks; 1 when none is left.
    int ColorIndex(Color color);

private:
    struct CellFormat {
        std::uint16_t XFIndex = 0;
        std::uint16_t FontIndex = 0;
        std::uint32_t StringIndex = 0;
    };
    using XFBody = std::array<std::uint8_t, 20>;
    // What the globals keep of a written sheet. Places are offsets in the
    // sheets' working file; the globals' size is added when they are known.
    struct WrittenSheet {
        std::string title;
        std::int64_t position = 0;      // of its BOF record
        std::int64_t dbCellsAt = 0;     // of the first DBCELL place in its INDEX record
        std::uint32_t blocks = 0;
    };
    // An EXTSST entry, at an offset in the strings' working file.
    struct StringBucket {
        std::uint32_t position = 0;
        std::uint16_t offsetInRecord = 0;
    };

    void resetTables();
    void prepareSheet(const TRLXLSWorksheet& sheet);
    int fontIndexOf(const CanvasFont& font);
    std::uint16_t xfIndexOf(const TRLXLSRange& range, std::uint16_t fontIndex);
    void checkAddressable(std::int64_t position) const;
    void copySheets(BufferedOutput& output, std::uint32_t base);

    // Framing.
    void beginRecord() { data_.clear(); }
    void endRecord(std::uint16_t id);
    void writeRecord(std::uint16_t id, std::initializer_list<std::uint16_t> words);
    void writeHexRecord(std::string_view text);

    // Workbook globals, in file order, up to the shared strings.
    void writeWorkbookGlobals();
    void writeBofRecord(std::uint16_t type, std::uint32_t lowestVersion);
    void writeWriteAccessRecord();
    void writeTabIdRecord();
    void writeWindow1Record();
    void writeFontRecord(const CanvasFont& font);
    void writeFormatRecords();
    void writeXfRecords();
    void writePaletteRecord();
    void writeStyleRecords();
    void writeBoundSheetRecord(WrittenSheet& sheet);

    // The shared strings, as the sheets hand them over, then their end.
    void addSharedString(std::string_view text);
    void startStringRecord(std::uint16_t id);
    void finishStringRecord();
    void finishSharedStrings(std::int64_t sstPosition);

    // One worksheet, in file order.
    void writeWorksheet(const TRLXLSWorksheet& sheet);
    std::string indexRecord(const TRLXLSWorksheet& sheet, const std::vector<std::uint32_t>& dbCells) const;
    void writeCalculationRecords();
    void writeHeaderFooterRecord(std::uint16_t id, const std::string& left, const std::string& center,
                                 const std::string& right);
    void writeMarginRecord(std::uint16_t id, double centimetres);
    void writeSetupRecord();
    void writeColInfoRecords(const TRLXLSWorksheet& sheet);
    void writeDimensionsRecord(const TRLXLSWorksheet& sheet);
    std::vector<std::uint32_t> writeRowBlocks(const TRLXLSWorksheet& sheet);
    void writeRowBlock(const TRLXLSWorksheet& sheet, std::int32_t firstRow, std::int32_t lastRow,
                       std::vector<std::uint32_t>& dbCells);
    void writeRowRecord(std::int32_t row, const std::vector<std::uint32_t>& ranges, const TRLXLSWorksheet& sheet);
    void writeCellRecords(std::int32_t row, const TRLXLSRange& range, const CellFormat& format);
    void writeWindow2Record(bool firstSheet);
    void writeSelectionRecord();
    void writeMergedCellsRecords(const TRLXLSWorksheet& sheet);

    const TRLXLSWorkbook& workbook_;
    char decimalSeparator_;
    std::string deviceName_; // for messages
    std::unique_ptr<XLSStreamFile> sheets_;   // the worksheet substreams
    std::unique_ptr<XLSStreamFile> strings_;  // the SST records, then EXTSST
    XLSStreamFile* stream_ = nullptr;         // where records go now
    ByteWriter data_;   // the record being put together
    ByteWriter block_;  // the cell records of a row block
    std::array<Color, 56> palette_{};
    bool paletteModified_ = false;
    std::vector<Color> usedColors_;
    std::vector<CanvasFont> fontList_;
    std::vector<XFBody> xfList_;
    std::unordered_map<std::uint32_t, std::uint16_t> xfIndexByKey_; // font and alignment -> XF index found
    std::vector<CellFormat> cellFormats_; // the ranges of the sheet being written, in order
    std::vector<WrittenSheet> sheetsWritten_;
    std::vector<std::int64_t> boundSheetPositions_; // of the dword each BOUNDSHEET gets its sheet's position in
    // The shared strings: how many, the record being filled, the EXTSST entries.
    std::uint32_t stringCount_ = 0;
    struct StringRecord { // header and data; a string never goes past the record data limit
        std::array<char, 4 + XLSRecordDataLimit> bytes{};
        std::size_t size = 0;
        std::string_view view() const { return {bytes.data(), size}; }
    } stringRecord_;
    bool firstStringRecord_ = true;
    std::vector<StringBucket> stringBuckets_;
    // Per row of the sheet being written: its ranges, sorted by first column.
    std::vector<std::vector<std::uint32_t>> rowRanges_;
    std::vector<std::int32_t> rowHeights_; // -1 for a row with no size of its own
};

} // namespace relata
