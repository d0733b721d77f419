// The worksheet substreams of the workbook stream.

#include "filters/xls/XLSStreamFile.h"
#include "filters/xls/XLSWorkbookWriter.h"

#include <algorithm>

namespace relata {
namespace {

// Turns one worksheet into its substream, from BOF through page setup, columns, rows and cells,
// window and merged areas to EOF. Most records are put together in the one buffer data_ and framed
// by endRecord, so one must be finished before the next begins; cell records gather in block_
// instead. The INDEX record goes out first with empty places and is overwritten once the row
// blocks have told where their DBCELL records lie. These positions are offsets in the sheets'
// working file. cellFormats_ has to hold this sheet's formats, in range order, before the rows are
// written.
constexpr std::uint16_t kWorksheet = 0x0010;
constexpr std::int32_t kRowsPerBlock = 32;
// A ROW record's four header bytes and the six words and one dword writeRowRecord puts after them.
// The first cell offset in DBCELL is worked out from this size, so both must change together.
constexpr std::size_t kRowRecordSize = 4 + 16;
// In twentieths of a point: 255 is 12.75 points.
constexpr std::uint16_t kDefaultRowHeight = 255;
// The first DBCELL place in an INDEX record: after its header and four dwords.
constexpr std::int64_t kIndexDbCells = 4 + 16;
// Merged areas one MERGEDCELLS record holds within the record data limit.
constexpr std::size_t kMergedAreasPerRecord = 1027;

// Blocks are counted from MinRow and the division rounds up: rows 5 to 36 give (31 + 32) / 32 = 1
// block, rows 5 to 37 give 2. A negative bound stands for a sheet with no rows and gives 0.
std::int32_t blockCount(const TRLXLSWorksheet& sheet)
{
    if (sheet.MinRow < 0 || sheet.MaxRow < 0)
        return 0;
    return (sheet.MaxRow - sheet.MinRow + kRowsPerBlock) / kRowsPerBlock;
}

// For records built inside block_, which do not pass through endRecord. Nothing is split into
// CONTINUE records here, so the caller must write exactly length bytes after it; the longest, a
// MULBLANK over 256 columns, has 518.
void writeRecordHeader(ByteWriter& out, std::uint16_t id, std::size_t length)
{
    out.writeUInt16(id);
    out.writeUInt16(static_cast<std::uint16_t>(length));
}

// Each part follows its section code and an empty part leaves its code out too: "A", "" and "B"
// become "&LA&RB". Three empty parts give an empty text, on which the caller writes no record.
std::string composedHeaderFooter(const std::string& left, const std::string& center, const std::string& right)
{
    std::string text;
    if (!left.empty())
        text += "&L" + left;
    if (!center.empty())
        text += "&C" + center;
    if (!right.empty())
        text += "&R" + right;
    return text;
}

} // namespace

void XLSWorkbookWriter::writeWorksheet(const TRLXLSWorksheet& sheet)
{
    const TRLXLSPageSetup& setup = workbook_.PageSetup;
    // Read before the new entry is added, since afterwards the list is never empty.
    const bool firstSheet = sheetsWritten_.empty();
    // The reference is used until the rows are out, so nothing called in between may add to
    // sheetsWritten_.
    WrittenSheet& written = sheetsWritten_.emplace_back();
    written.title = sheet.Title.substr(0, 31);
    written.position = stream_->Position();
    writeBofRecord(kWorksheet, 0);
    const std::int64_t indexPosition = stream_->Position();
    // Holds the room: one zero per row block, as the DBCELL positions are not known before the
    // rows are written.
    stream_->Append(indexRecord(sheet, std::vector<std::uint32_t>(static_cast<std::size_t>(blockCount(sheet)), 0)));
    writeCalculationRecords();
    writeRecord(biff::PrintHeaders, {static_cast<std::uint16_t>(TRLXLSPageSetup::PrintHeadings ? 1 : 0)});
    writeRecord(biff::PrintGridLines, {static_cast<std::uint16_t>(setup.PrintGridLines ? 1 : 0)});
    writeRecord(biff::GridSet, {1});
    writeRecord(biff::Guts, {0, 0, 0, 0});
    writeRecord(biff::DefaultRowHeight, {0, kDefaultRowHeight});
    writeRecord(biff::WsBool, {0x04C1});
    writeHeaderFooterRecord(biff::Header, setup.LeftHeader, setup.CenterHeader, setup.RightHeader);
    writeHeaderFooterRecord(biff::Footer, setup.LeftFooter, setup.CenterFooter, setup.RightFooter);
    writeRecord(biff::HCenter, {static_cast<std::uint16_t>(setup.CenterHorizontally ? 1 : 0)});
    writeRecord(biff::VCenter, {static_cast<std::uint16_t>(setup.CenterVertically ? 1 : 0)});
    writeMarginRecord(biff::LeftMargin, setup.LeftMargin);
    writeMarginRecord(biff::RightMargin, setup.RightMargin);
    writeMarginRecord(biff::TopMargin, setup.TopMargin);
    writeMarginRecord(biff::BottomMargin, setup.BottomMargin);
    writeSetupRecord();
    writeRecord(biff::DefColWidth, {8});
    writeColInfoRecords(sheet);
    writeDimensionsRecord(sheet);
    // A sheet without rows keeps its INDEX record with no places, and its blocks count stays 0.
    if (blockCount(sheet) > 0) {
        const std::vector<std::uint32_t> dbCells = writeRowBlocks(sheet);
        // The new record must be exactly as long as the one it covers, which holds because
        // writeRowBlocks returns one position for each block blockCount counted. Even 65,536 rows
        // make only 2048 blocks, or 16 + 2048 * 4 = 8208 data bytes, so no CONTINUE header ever
        // shifts the places.
        stream_->Patch(indexPosition, indexRecord(sheet, dbCells));
        written.dbCellsAt = indexPosition + kIndexDbCells;
        written.blocks = static_cast<std::uint32_t>(dbCells.size());
    }
    writeWindow2Record(firstSheet);
    writeSelectionRecord();
    writeMergedCellsRecords(sheet);
    writeRecord(biff::Eof, {});
}

std::string XLSWorkbookWriter::indexRecord(const TRLXLSWorksheet& sheet, const std::vector<std::uint32_t>& dbCells) const
{
    ByteWriter data;
    // The first call passes zeros for positions but the right number of them, so the row bounds
    // are final from the start. The end row is one past the last.
    const bool hasRows = !dbCells.empty();
    data.writeUInt32(0);
    data.writeUInt32(hasRows ? static_cast<std::uint32_t>(sheet.MinRow) : 0);
    data.writeUInt32(hasRows ? static_cast<std::uint32_t>(sheet.MaxRow + 1) : 0);
    data.writeUInt32(0);
    for (const std::uint32_t position : dbCells)
        data.writeUInt32(position);
    return XLSRecord(biff::Index, data.bytes());
}

void XLSWorkbookWriter::writeCalculationRecords()
{
    writeRecord(biff::CalcMode, {1});
    writeRecord(biff::CalcCount, {100});
    writeRecord(biff::RefMode, {1});
    writeRecord(biff::Iteration, {0});
    writeHexRecord("10 00 08 00 fc a9 f1 d2 4d 62 50 3f"); // DELTA 0.001
    writeRecord(biff::SaveRecalc, {1});
}

// Cut to what the format holds, so the record never needs a CONTINUE.
void XLSWorkbookWriter::writeHeaderFooterRecord(std::uint16_t id, const std::string& left, const std::string& center,
                                                const std::string& right)
{
    const std::string text = composedHeaderFooter(left, center, right);
    if (text.empty())
        return;
    beginRecord();
    // The section codes count towards the limit and the cut takes from the end: 250 characters on
    // the left and 10 on the right compose to 264, of which "&R" and one character of the right
    // part remain.
    WriteXLSText(data_, std::string_view(text).substr(0, XLSHeaderFooterLimit));
    endRecord(id);
}

void XLSWorkbookWriter::writeMarginRecord(std::uint16_t id, double centimetres)
{
    beginRecord();
    // The record holds inches: 2.54 centimetres become 1.0.
    data_.writeDouble(centimetres / 2.54);
    endRecord(id);
}

void XLSWorkbookWriter::writeSetupRecord()
{
    const TRLXLSPageSetup& setup = workbook_.PageSetup;
    std::uint16_t options = 0;
    if (TRLXLSPageSetup::AcrossThenDown)
        options |= 0x0001;
    if (TRLXLSPageSetup::PortraitOrientation)
        options |= 0x0002;
    if (setup.BlackAndWhite)
        options |= 0x0008;
    if (setup.Draft)
        options |= 0x0010;
    if (setup.PrintNotes)
        options |= 0x0020;
    // This bit makes the first page number count; without it numbering is automatic, which starts
    // at 1 anyway.
    if (setup.FirstPageNumber != 1)
        options |= 0x0080;
    beginRecord();
    data_.writeUInt16(TRLXLSPageSetup::PaperSizeCode);
    data_.writeUInt16(static_cast<std::uint16_t>(setup.Zoom));
    data_.writeUInt16(static_cast<std::uint16_t>(setup.FirstPageNumber));
    data_.writeUInt16(setup.FitToPagesWide ? 1 : 0);
    data_.writeUInt16(setup.FitToPagesTall ? 1 : 0);
    data_.writeUInt16(options);
    data_.writeUInt16(0);
    data_.writeUInt16(0);
    data_.writeDouble(setup.HeaderMargin / 2.54);
    data_.writeDouble(setup.FooterMargin / 2.54);
    data_.writeUInt16(static_cast<std::uint16_t>(setup.Copies));
    endRecord(biff::Setup);
}

void XLSWorkbookWriter::writeColInfoRecords(const TRLXLSWorksheet& sheet)
{
    for (const TRLXLSCol& col : sheet.Cols()) {
        // One record per column, so the first and last column of its span are the same.
        beginRecord();
        data_.writeUInt16(static_cast<std::uint16_t>(col.Index));
        data_.writeUInt16(static_cast<std::uint16_t>(col.Index));
        data_.writeUInt16(static_cast<std::uint16_t>(col.Width));
        data_.writeUInt16(0); // XF
        data_.writeUInt16(0); // options
        data_.writeUInt8(0);
        endRecord(biff::ColInfo);
    }
}

void XLSWorkbookWriter::writeDimensionsRecord(const TRLXLSWorksheet& sheet)
{
    // All four bounds must be set, otherwise the record describes an empty area. The ends are one
    // past the last used cell: rows 0 to 9 are written as 0 and 10. Rows take dwords because the
    // end of a full sheet, 65,536, does not fit a word.
    const bool placed = sheet.MinRow >= 0 && sheet.MaxRow >= 0 && sheet.MinCol >= 0 && sheet.MaxCol >= 0;
    beginRecord();
    data_.writeUInt32(placed ? static_cast<std::uint32_t>(sheet.MinRow) : 0);
    data_.writeUInt32(placed ? static_cast<std::uint32_t>(sheet.MaxRow + 1) : 0);
    data_.writeUInt16(placed ? static_cast<std::uint16_t>(sheet.MinCol) : 0);
    data_.writeUInt16(placed ? static_cast<std::uint16_t>(sheet.MaxCol + 1) : 0);
    data_.writeUInt16(0);
    endRecord(biff::Dimensions);
}

// The rows' ranges (sorted by first column) and heights are gathered once
// for the sheet; then each block of 32 rows goes out.
std::vector<std::uint32_t> XLSWorkbookWriter::writeRowBlocks(const TRLXLSWorksheet& sheet)
{
    const auto rowCount = static_cast<std::size_t>(sheet.MaxRow - sheet.MinRow + 1);
    // The lists outlive the sheet so that their memory is used again; they must be emptied, or
    // range numbers of the previous sheet would stay in them.
    rowRanges_.resize(rowCount);
    for (auto& ranges : rowRanges_)
        ranges.clear();
    const auto& ranges = sheet.Ranges();
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        // A range is listed in every row it covers, so it must lie within MinRow to MaxRow. Its
        // number is kept rather than a pointer because the same number finds its entry in
        // cellFormats_.
        for (std::int32_t r = ranges[i]->FirstRow; r <= ranges[i]->LastRow; ++r)
            rowRanges_[static_cast<std::size_t>(r - sheet.MinRow)].push_back(static_cast<std::uint32_t>(i));
    }
    // A row holds a few ranges, mostly in order already: sorted by
    // insertion, which keeps equal columns in range order as a stable sort
    // does, without the buffer a stable sort takes.
    for (auto& row : rowRanges_) {
        for (std::size_t i = 1; i < row.size(); ++i) {
            // With first columns 0, 4, 2 the third entry moves past 4 and stops behind 0. The
            // strict comparison is what keeps equal columns in range order.
            const std::uint32_t moving = row[i];
            std::size_t at = i;
            for (; at > 0 && ranges[moving]->FirstCol < ranges[row[at - 1]]->FirstCol; --at)
                row[at] = row[at - 1];
            row[at] = moving;
        }
    }
    rowHeights_.assign(rowCount, -1);
    for (const TRLXLSRow& row : sheet.Rows()) {
        // Rows outside the used area are passed over, and of several entries for one row the first
        // with a height of 0 or more wins.
        if (row.Index >= sheet.MinRow && row.Index <= sheet.MaxRow && rowHeights_[static_cast<std::size_t>(row.Index - sheet.MinRow)] < 0)
            rowHeights_[static_cast<std::size_t>(row.Index - sheet.MinRow)] = row.Height;
    }
    std::vector<std::uint32_t> dbCells;
    // The last block may be shorter: rows 0 to 40 go out as 0 to 31 and 32 to 40. Going upwards
    // keeps the positions in the order the INDEX record lists them.
    for (std::int32_t first = sheet.MinRow; first <= sheet.MaxRow; first += kRowsPerBlock)
        writeRowBlock(sheet, first, std::min(sheet.MaxRow, first + kRowsPerBlock - 1), dbCells);
    return dbCells;
}

// ROW records first, then the cell records of every row, then DBCELL with
// the way back to the first ROW record and from row to row.
void XLSWorkbookWriter::writeRowBlock(const TRLXLSWorksheet& sheet, std::int32_t firstRow, std::int32_t lastRow,
                                      std::vector<std::uint32_t>& dbCells)
{
    // The place of the block's first ROW record, from which DBCELL counts its way back.
    const std::int64_t blockStart = stream_->Position();
    for (std::int32_t r = firstRow; r <= lastRow; ++r)
        writeRowRecord(r, rowRanges_[static_cast<std::size_t>(r - sheet.MinRow)], sheet);
    block_.clear();
    std::vector<std::size_t> rowCellStarts;
    for (std::int32_t r = firstRow; r <= lastRow; ++r) {
        // Offsets within block_ are enough, as only differences between rows are written. A row
        // without cells starts where the next one does.
        rowCellStarts.push_back(block_.position());
        for (const std::uint32_t i : rowRanges_[static_cast<std::size_t>(r - sheet.MinRow)])
            writeCellRecords(r, *sheet.Ranges()[i], cellFormats_[i]);
    }
    stream_->Append(block_.bytes());
    // Taken after the cells are appended and before DBCELL itself goes out, so it is the position
    // of that record.
    const std::int64_t dbCellStart = stream_->Position();
    dbCells.push_back(static_cast<std::uint32_t>(dbCellStart));
    const std::size_t rows = static_cast<std::size_t>(lastRow - firstRow + 1);
    beginRecord();
    data_.writeUInt32(static_cast<std::uint32_t>(dbCellStart - blockStart));
    // Counted from the end of the first ROW record to the first cell, hence one row less. Three
    // rows holding one number (18 bytes), one text (14 bytes) and anything in the third give 2 *
    // 20 = 40, then 18 and 14.
    data_.writeUInt16(static_cast<std::uint16_t>((rows - 1) * kRowRecordSize));
    for (std::size_t k = 1; k < rows; ++k)
        data_.writeUInt16(static_cast<std::uint16_t>(rowCellStarts[k] - rowCellStarts[k - 1]));
    endRecord(biff::DbCell);
}

void XLSWorkbookWriter::writeRowRecord(std::int32_t row, const std::vector<std::uint32_t>& ranges,
                                       const TRLXLSWorksheet& sheet)
{
    const std::int32_t height = rowHeights_[static_cast<std::size_t>(row - sheet.MinRow)];
    beginRecord();
    data_.writeUInt16(static_cast<std::uint16_t>(row));
    // Relies on the row's ranges being sorted by first column and not overlapping: then the first
    // one opens the used columns and the last one closes them. The end is again one past the last
    // column.
    data_.writeUInt16(ranges.empty() ? 0 : static_cast<std::uint16_t>(sheet.Ranges()[ranges.front()]->FirstCol));
    data_.writeUInt16(ranges.empty() ? 0 : static_cast<std::uint16_t>(sheet.Ranges()[ranges.back()]->LastCol + 1));
    // Points to twentieths of a point: 15 becomes 300. A height of 0 counts as a size of its own;
    // only a negative one takes the default.
    data_.writeUInt16(height >= 0 ? static_cast<std::uint16_t>(height * 20) : kDefaultRowHeight);
    data_.writeUInt16(0);
    data_.writeUInt16(0);
    // The flag says the height was set explicitly, so it is not fitted to the font.
    data_.writeUInt32(height >= 0 ? 0x00000040 : 0);
    endRecord(biff::Row);
}

// The value in the range's first cell, blanks in the rest of its row.
void XLSWorkbookWriter::writeCellRecords(std::int32_t row, const TRLXLSRange& range, const CellFormat& format)
{
    const auto r = static_cast<std::uint16_t>(row);
    // The first column still without a record; it moves on by one when a value is written. An
    // empty text writes no value, so its first cell becomes a blank and keeps its format.
    std::int32_t blankFrom = range.FirstCol;
    if (row == range.FirstRow) {
        const auto col = static_cast<std::uint16_t>(range.FirstCol);
        if (range.DataType == TRLXLSDataType::Number) {
            writeRecordHeader(block_, biff::Number, 14);
            block_.writeUInt16(r);
            block_.writeUInt16(col);
            block_.writeUInt16(format.XFIndex);
            block_.writeDouble(range.NumberValue(decimalSeparator_));
            blankFrom = range.FirstCol + 1;
        } else if (!range.Value.empty()) {
            writeRecordHeader(block_, biff::LabelSst, 10);
            block_.writeUInt16(r);
            block_.writeUInt16(col);
            block_.writeUInt16(format.XFIndex);
            block_.writeUInt32(format.StringIndex);
            blankFrom = range.FirstCol + 1;
        }
    }
    // A text over columns 2 to 5 gives LABELSST at 2 and three blanks from 3 in the range's first
    // row, and four blanks from 2 in each further row. A single cell with a value leaves 0 and
    // writes nothing more.
    const std::int32_t blanks = range.LastCol - blankFrom + 1;
    if (blanks >= 2) {
        // The fixed 6 bytes are the row, the first column and, after the list of formats, the last
        // column. The record is meant for two cells or more, so a lone blank gets a BLANK record
        // below.
        writeRecordHeader(block_, biff::MulBlank, 6 + 2 * static_cast<std::size_t>(blanks));
        block_.writeUInt16(r);
        block_.writeUInt16(static_cast<std::uint16_t>(blankFrom));
        for (std::int32_t c = blankFrom; c <= range.LastCol; ++c)
            block_.writeUInt16(format.XFIndex);
        block_.writeUInt16(static_cast<std::uint16_t>(range.LastCol));
    } else if (blanks == 1) {
        writeRecordHeader(block_, biff::Blank, 6);
        block_.writeUInt16(r);
        block_.writeUInt16(static_cast<std::uint16_t>(blankFrom));
        block_.writeUInt16(format.XFIndex);
    }
}

void XLSWorkbookWriter::writeWindow2Record(bool firstSheet)
{
    beginRecord();
    // The values differ in bit 0x0200, which marks the sheet's tab as selected; only the first
    // sheet written carries it.
    data_.writeUInt16(firstSheet ? 0x06B6 : 0x04B6);
    data_.writeUInt16(0);
    data_.writeUInt16(0);
    data_.writeUInt32(0x00000040);
    data_.writeUInt16(0);
    data_.writeUInt16(0);
    data_.writeUInt32(0);
    endRecord(biff::Window2);
}

void XLSWorkbookWriter::writeSelectionRecord()
{
    beginRecord();
    // Cell A1 as the one selected area, in pane 3, the upper left. In the area at the end rows are
    // words but columns single bytes.
    data_.writeUInt8(3);
    data_.writeUInt16(0);
    data_.writeUInt16(0);
    data_.writeUInt16(0);
    data_.writeUInt16(1);
    data_.writeUInt16(0);
    data_.writeUInt16(0);
    data_.writeUInt8(0);
    data_.writeUInt8(0);
    endRecord(biff::Selection);
}

// At most 1027 areas a record: a longer list goes on in further MERGEDCELLS
// records, never in CONTINUE records, which readers do not take here.
void XLSWorkbookWriter::writeMergedCellsRecords(const TRLXLSWorksheet& sheet)
{
    const auto& ranges = sheet.Ranges();
    // Counted beforehand because each record opens with the number of its areas.
    std::size_t merged = static_cast<std::size_t>(
        std::count_if(ranges.begin(), ranges.end(), [](const auto& range) { return range->IsMerged(); }));
    auto next = ranges.begin();
    while (merged > 0) {
        // 1027 areas of 8 bytes and the count make 8218 bytes, while one more would pass 8224.
        // 2000 areas go out as 1027 and 973.
        const std::size_t count = std::min(merged, kMergedAreasPerRecord);
        beginRecord();
        data_.writeUInt16(static_cast<std::uint16_t>(count));
        // next carries on from record to record, and k counts merged ranges only. There is no
        // check for the end of the list: the loop stops in time because the count above used the
        // same IsMerged test.
        for (std::size_t k = 0; k < count; ++next) {
            const TRLXLSRange& range = **next;
            if (!range.IsMerged())
                continue;
            data_.writeUInt16(static_cast<std::uint16_t>(range.FirstRow));
            data_.writeUInt16(static_cast<std::uint16_t>(range.LastRow));
            data_.writeUInt16(static_cast<std::uint16_t>(range.FirstCol));
            data_.writeUInt16(static_cast<std::uint16_t>(range.LastCol));
            ++k;
        }
        endRecord(biff::MergedCells);
        merged -= count;
    }
}

} // namespace relata
