#pragma once
// Writes a workbook model as BIFF8 records: the workbook globals (fonts,
// number formats, cell formats, palette, sheet list, shared strings), then
// one substream per worksheet (page setup, rows and cells in blocks of 32
// rows, merged areas, window). The stream is built in a temporary file and
// then wrapped in a compound document. One writer writes one file.

#include "filters/xls/XLSWorkbook.h"
#include "platform/ByteStream.h"
#include "platform/CanvasTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QIODevice;

namespace relata {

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
// The workbook stream is never shorter than the compound document's
// mini-stream cut-off, so that it rightly lives in regular sectors.
inline constexpr std::size_t XLSMinimumStreamSize = 4096;

// A record: id, data length, data; data past 8224 bytes in CONTINUE records.
std::string XLSRecord(std::uint16_t id, std::string_view data);
// Windows-1252 text as UTF-16LE characters.
void WriteXLSUtf16(ByteWriter& out, std::string_view text);
// A text with header: character count (word), option byte 1 (16-bit
// characters), the characters.
void WriteXLSText(ByteWriter& out, std::string_view text);
// The bytes of text read as runs of hexadecimal digits separated by anything else.
std::string XLSHexBytes(std::string_view text);

class XLSWorkbookWriter {
public:
    // decimalSeparator is the one number values were stored with.
    XLSWorkbookWriter(const TRLXLSWorkbook& workbook, char decimalSeparator);
    ~XLSWorkbookWriter();
    XLSWorkbookWriter(const XLSWorkbookWriter&) = delete;
    XLSWorkbookWriter& operator=(const XLSWorkbookWriter&) = delete;

    // The whole file: the stream in a temporary file, then the container
    // into device. deviceName names it in messages.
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

    void writeWorkbookStream(XLSStreamFile& stream);
    void prepare();
    int fontIndexOf(const CanvasFont& font);
    std::uint16_t xfIndexOf(const TRLXLSRange& range, std::uint16_t fontIndex);

    // Framing.
    void beginRecord() { data_.clear(); }
    void endRecord(std::uint16_t id);
    void writeRecord(std::uint16_t id, std::initializer_list<std::uint16_t> words);
    void writeHexRecord(std::string_view text);

    // Workbook globals, in file order.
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
    void writeBoundSheetRecord(const TRLXLSWorksheet& sheet);
    void writeSharedStrings();

    // One worksheet, in file order.
    void writeWorksheet(const TRLXLSWorksheet& sheet, std::size_t sheetIndex);
    std::string indexRecord(const TRLXLSWorksheet& sheet, const std::vector<std::uint32_t>& dbCells) const;
    void writeCalculationRecords();
    void writeHeaderFooterRecord(std::uint16_t id, const std::string& left, const std::string& center,
                                 const std::string& right);
    void writeMarginRecord(std::uint16_t id, double centimetres);
    void writeSetupRecord();
    void writeColInfoRecords(const TRLXLSWorksheet& sheet);
    void writeDimensionsRecord(const TRLXLSWorksheet& sheet);
    std::vector<std::uint32_t> writeRowBlocks(const TRLXLSWorksheet& sheet, std::size_t firstCell);
    void writeRowBlock(const TRLXLSWorksheet& sheet, std::size_t firstCell, std::int32_t firstRow,
                       std::int32_t lastRow, std::vector<std::uint32_t>& dbCells);
    void writeRowRecord(std::int32_t row, const std::vector<std::uint32_t>& ranges, const TRLXLSWorksheet& sheet);
    void writeCellRecords(std::int32_t row, const TRLXLSRange& range, const CellFormat& format);
    void writeWindow2Record(bool firstSheet);
    void writeSelectionRecord();
    void writeMergedCellsRecord(const TRLXLSWorksheet& sheet);

    void checkAddressable(std::int64_t position) const;

    const TRLXLSWorkbook& workbook_;
    char decimalSeparator_;
    std::string deviceName_ = "the workbook"; // for messages
    XLSStreamFile* stream_ = nullptr;
    ByteWriter data_;   // the record being put together
    ByteWriter block_;  // the cell records of a row block
    std::array<Color, 56> palette_{};
    bool paletteModified_ = false;
    std::vector<Color> usedColors_;
    std::vector<CanvasFont> fontList_;
    std::vector<XFBody> xfList_;
    std::unordered_map<std::uint32_t, std::uint16_t> xfIndexByKey_; // font and alignment -> XF index found
    std::vector<CellFormat> cellFormats_;  // every range of every sheet, in order
    std::vector<std::size_t> sheetFirstCell_; // index into cellFormats_ of each sheet's first range
    std::uint32_t stringCount_ = 0;
    std::vector<std::int64_t> sheetPositions_;
    std::vector<std::int64_t> boundSheetPositions_; // of the dword each BOUNDSHEET gets its sheet's position in
    // Per row of the sheet being written: its ranges, sorted by first column.
    std::vector<std::vector<std::uint32_t>> rowRanges_;
    std::vector<std::int32_t> rowHeights_; // -1 for a row with no size of its own
};

} // namespace relata
