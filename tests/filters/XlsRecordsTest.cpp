// The workbook stream record by record, and the compound document around it.

#include "XlsTestSupport.h"

#include "filters/xls/CompoundDocument.h"

namespace relata {
namespace {

using testing::BiffRecord;
using testing::XlsTest;
using testing::addText;
using testing::biffRecords;
using testing::hex;
using testing::newPage;
using testing::recordsWithId;

// Gives the two bytes of a value low byte first, as the records store them: 240 becomes F0 00.
std::string le16(std::uint16_t value)
{
    return std::string{static_cast<char>(value), static_cast<char>(value >> 8)};
}

// The page with a 1 x 3 and a 3 x 1 merged range: columns at 0, 100 and
// 200 pixels, rows at 0, 20 and 40.
std::shared_ptr<TRLGraphicSurface> mergedPage()
{
    // The texts a, b and c start columns 0 to 2 and rows 0 to 2, which the wide and the tall text
    // then span. The spanning texts are added first, so the order of cells in the stream cannot
    // come from the order of adding.
    auto page = newPage();
    addText(*page, {0, 60, 290, 72}, "wide");       // row 3, columns 0-2
    addText(*page, {300, 0, 390, 52}, "tall");      // column 3, rows 0-2
    addText(*page, {0, 0, 90, 12}, "a");
    addText(*page, {100, 20, 190, 32}, "b");
    addText(*page, {200, 40, 290, 52}, "c");
    return page;
}

TEST(XlsFramingTest, RecordsLongerThan8224BytesGoOnInContinueRecords)
{
    // parts lists the id and the data length of each record the framing should give; the 4-byte
    // record headers are not counted.
    struct Case {
        std::size_t length;
        std::vector<std::pair<std::uint16_t, std::size_t>> parts;
    };
    // 8224 bytes still fit one record and 8225 leave one byte over. 20000 splits into 8224 + 8224
    // + 3552. No data at all still gives one record, of length 0.
    const Case cases[] = {{0, {{0x00FC, 0}}},
                          {8224, {{0x00FC, 8224}}},
                          {8225, {{0x00FC, 8224}, {0x003C, 1}}},
                          {20000, {{0x00FC, 8224}, {0x003C, 8224}, {0x003C, 3552}}}};
    for (const Case& c : cases) {
        const std::string bytes = XLSRecord(0x00FC, std::string(c.length, 'x'));
        std::vector<std::pair<std::uint16_t, std::size_t>> parts;
        for (const BiffRecord& record : biffRecords(bytes))
            parts.emplace_back(record.id, record.data.size());
        EXPECT_EQ(parts, c.parts) << c.length;
    }
    // Spaces, commas and line ends between the bytes are passed over, and a single digit at the
    // end counts as a byte of its own, so the last 0 gives 00.
    EXPECT_EQ(hex(XLSHexBytes("e0 00 14 00, f5 ff\n0")), "E0 00 14 00 F5 FF 00");
}

TEST_F(XlsTest, GlobalsComeInTheirOrderWithTheirFixedBytes)
{
    const std::vector<BiffRecord> records = biffRecords(streamOf({mergedPage()}));
    std::vector<std::uint16_t> ids;
    // The globals end at the first EOF, which is still taken into the list; the sheet that follows
    // has records of its own and is not compared here.
    for (const BiffRecord& record : records) {
        ids.push_back(record.id);
        if (record.id == biff::Eof)
            break;
    }
    // The list fixes how many records of a kind there are as well as their order, because fonts
    // and XFs are referred to by position: one more or one less would shift those after it.
    const std::vector<std::uint16_t> expected = {
        0x0809, 0x00E1, 0x00C1, 0x00E2, 0x005C, 0x0042, 0x0161, 0x01C0, 0x013D, 0x009C, 0x0019, 0x0012, 0x0013,
        0x01AF, 0x01BC, 0x003D, 0x0040, 0x008D, 0x0022, 0x000E, 0x01B7, 0x00DA,
        0x0031, 0x0031, 0x0031, 0x0031, 0x0031,                                 // four default fonts, one of the page
        0x041E, 0x041E, 0x041E, 0x041E, 0x041E, 0x041E, 0x041E, 0x041E,         // number formats
        0x00E0, 0x00E0, 0x00E0, 0x00E0, 0x00E0, 0x00E0, 0x00E0, 0x00E0, 0x00E0, 0x00E0, 0x00E0, 0x00E0, 0x00E0,
        0x00E0, 0x00E0,                                                         // fifteen style XFs
        0x00E0, 0x00E0, 0x00E0,                                                 // default cell XF, one cell, merged
        0x0293, 0x0293, 0x0293, 0x0293, 0x0293, 0x0293, 0x0160, 0x0085, 0x008C, 0x00FC, 0x00FF, 0x000A};
    EXPECT_EQ(ids, expected);
    struct Case {
        std::uint16_t id;
        const char* bytes;
    };
    // Each line is compared with the first record of its id, so for 0x00E0 it is the first style
    // XF and for 0x0031 the first default font.
    const Case cases[] = {
        {0x0809, "00 06 05 00 BB 0D CC 07 00 00 00 00 00 06 00 00"},
        {0x003D, "68 01 1E 00 1E 1D 60 18 38 00 00 00 00 00 01 00 58 02"},
        {0x0031, "C8 00 00 00 08 00 64 00 00 00 00 00 01 00 05 01 41 00 72 00 69 00 61 00 6C 00"},
        {0x041E, "05 00 15 00 01 23 00 2C 00 23 00 23 00 30 00 22 00 F0 00 2E 00 22 00 3B 00 5C 00 2D 00 23 00 2C 00 "
                 "23 00 23 00 30 00 22 00 F0 00 2E 00 22 00"},
        {0x00E0, "00 00 00 00 F5 FF 20 00 00 00 00 00 00 00 00 00 00 00 C0 20"},
        {0x0293, "10 80 04 FF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hex(recordsWithId(records, c.id).at(0).data), c.bytes) << std::hex << c.id;
    // The fifteen style XFs take positions 0 to 14, so 15 is the default cell XF and 16 and 17 are
    // the two that the page's cells add.
    const std::vector<BiffRecord> xfs = recordsWithId(records, biff::Xf);
    EXPECT_EQ(hex(xfs.at(15).data), "00 00 00 00 01 00 20 00 00 00 00 00 00 00 00 00 00 00 C0 20");
    EXPECT_EQ(hex(xfs.at(16).data), "05 00 00 00 01 00 01 00 20 7C 00 00 00 00 00 00 00 00 00 00"); // merged, left, top
    EXPECT_EQ(hex(xfs.at(17).data), "05 00 00 00 01 00 01 00 00 7C 00 00 00 00 00 00 00 00 00 00");
}

TEST_F(XlsTest, WriteAccessHoldsTheUserNameAsATextWithHeader)
{
    const std::vector<BiffRecord> records = biffRecords(streamOf({newPage()}));
    const std::string data = recordsWithId(records, biff::WriteAccess).at(0).data;
    // The record keeps its length of 112 bytes whatever the name: 3 bytes of count and option, 6
    // characters of 2 bytes, then 97 spaces.
    ASSERT_EQ(data.size(), 112u);
    EXPECT_EQ(hex(data.substr(0, 15)), "06 00 01 52 00 65 00 6C 00 61 00 74 00 61 00");
    EXPECT_EQ(data.substr(15), std::string(97, ' '));
}

TEST_F(XlsTest, MergedRangesGiveBlanksAndOneMergedArea)
{
    const std::vector<BiffRecord> records = biffRecords(streamOf({mergedPage()}));
    // Names a cell by the low bytes of its row and column, which is enough here because both stay
    // below 256. The cast keeps a byte above 127 from turning negative.
    const auto cell = [](const BiffRecord& record) {
        return std::to_string(static_cast<unsigned char>(record.data[0])) + ","
            + std::to_string(static_cast<unsigned char>(record.data[2]));
    };
    std::vector<std::string> cells;
    // The records are taken in stream order, so the list checks that cells come row by row and,
    // within a row, from left to right.
    for (const BiffRecord& record : records) {
        if (record.id == biff::LabelSst)
            cells.push_back("label " + cell(record));
        else if (record.id == biff::Blank)
            cells.push_back("blank " + cell(record));
        else if (record.id == biff::MulBlank)
            cells.push_back("mulblank " + cell(record) + " to " + std::to_string(record.data.back() ? 0 : 0)
                            + std::to_string(static_cast<unsigned char>(record.data[record.data.size() - 2])));
    }
    // The tall text has its label in row 0 and a single BLANK in each of rows 1 and 2. The wide
    // text has its label in column 0 and one MULBLANK, from column 1 on, for the rest of its row.
    EXPECT_EQ(cells, (std::vector<std::string>{"label 0,0", "label 0,3", "label 1,1", "blank 1,3", "label 2,2",
                                               "blank 2,3", "label 3,0", "mulblank 3,1 to 02"}));
    // After the count of 2, each area gives first row, last row, first column and last column: row
    // 3 over columns 0 to 2 for the wide text, then rows 0 to 2 in column 3 for the tall one.
    EXPECT_EQ(hex(recordsWithId(records, biff::MergedCells).at(0).data),
              "02 00 03 00 03 00 00 00 02 00 00 00 02 00 03 00 03 00");
    // The empty rows' ROW records name no columns.
    const std::vector<BiffRecord> rows = recordsWithId(records, biff::Row);
    ASSERT_EQ(rows.size(), 4u);
    // The row's number is followed by its first column, 0, and by the column after its last, 3,
    // since the wide text covers columns 0 to 2. The height 12 * 20 = 240 is F0 00.
    EXPECT_EQ(hex(rows[3].data), "03 00 00 00 03 00 " + hex(le16(12 * 20)) + " 00 00 00 00 40 00 00 00");
}

TEST_F(XlsTest, ARowBetweenTheFirstAndLastWithoutCellsStillHasItsRowRecord)
{
    // A tall text makes row 1 a row of its own but covers it only as a merged area.
    auto page = newPage();
    addText(*page, {0, 0, 90, 12}, "top");
    addText(*page, {100, 20, 190, 32}, "middle");
    addText(*page, {0, 40, 90, 52}, "bottom");
    // Old sheets are cleared so that the page drawn next is sheet 0. DrawPage fills the model
    // without writing a file, which lets the test change the rows by hand before a writer sees
    // them.
    filter.Workbook().ClearSheets();
    filter.DrawPage(*page);
    TRLXLSWorksheet& sheet = filter.Workbook().Sheets(0);
    sheet.FindRange(1, 1, 1, 1, true); // the middle text was there; take it away by hand
    // The page itself fills rows 0 to 2. Making row 5 by hand leaves rows 3 and 4 between used
    // rows with nothing in them, and the file must then have six ROW records.
    sheet.FindRow(5, true);
    XLSWorkbookWriter writer(filter.Workbook(), ',');
    const std::vector<BiffRecord> rows = recordsWithId(biffRecords(testing::writtenStream(writer)), biff::Row);
    ASSERT_EQ(rows.size(), 6u);
    // Row 4 has no cells, so its first column and the column after its last are both 0.
    EXPECT_EQ(hex(rows[4].data), "04 00 00 00 00 00 FF 00 00 00 00 00 00 00 00 00");
}

TEST_F(XlsTest, OnlyTheFirstSheetIsSelectedAndActive)
{
    const std::vector<BiffRecord> records = biffRecords(streamOf({newPage(), newPage(), newPage()}));
    std::vector<std::string> options;
    for (const BiffRecord& record : recordsWithId(records, biff::Window2))
        options.push_back(hex(record.data.substr(0, 2)));
    // As words these are 0x06B6 and 0x04B6: the first sheet differs from the others by the bit
    // 0x0200 alone. Were it set on several sheets, they would open as a selected group.
    EXPECT_EQ(options, (std::vector<std::string>{"B6 06", "B6 04", "B6 04"}));
    EXPECT_EQ(hex(recordsWithId(records, biff::Window2).at(0).data),
              "B6 06 00 00 00 00 40 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_TRUE(recordsWithId(records, biff::Sst).empty()) << "no text, no SST";
    EXPECT_TRUE(recordsWithId(records, biff::ExtSst).empty());
    EXPECT_TRUE(recordsWithId(records, biff::Header).empty()) << "an empty header is not written";
}

// Every BOUNDSHEET leads to a BOF, every INDEX place to a DBCELL and every
// DBCELL back to a ROW record, in a stream of sheets of 70 rows.
void checkSheetPositions(const std::string& stream, std::size_t sheets)
{
    // The records come from reading the stream front to back, while the positions stored in them
    // are followed separately in the raw bytes, so the two must agree.
    const std::vector<BiffRecord> records = biffRecords(stream);
    // Reads the two bytes at a stream position as a record id. A position that is off by a little
    // lands inside some record and gives another id.
    const auto recordAt = [&](std::uint32_t position) {
        ByteReader reader(std::string_view(stream).substr(position, 2));
        return reader.readUInt16();
    };
    // The first four bytes of a BOUNDSHEET are the stream position of its sheet. They can be known
    // only once the sizes of the parts before that sheet are known.
    for (const BiffRecord& sheet : recordsWithId(records, biff::BoundSheet))
        EXPECT_EQ(recordAt(ByteReader(sheet.data).readUInt32()), biff::Bof);
    const std::vector<BiffRecord> indexes = recordsWithId(records, biff::Index);
    ASSERT_EQ(indexes.size(), sheets);
    for (const BiffRecord& index : indexes) {
        // Rows go in blocks of 32, so 70 rows make blocks of 32, 32 and 6, each with a 4-byte
        // place after the 16 fixed bytes.
        ASSERT_EQ(index.data.size(), 16u + 4 * 3) << "70 rows are three blocks";
        ByteReader reader(index.data);
        reader.skip(16);
        for (int block = 0; block < 3; ++block)
            EXPECT_EQ(recordAt(reader.readUInt32()), biff::DbCell);
    }
    // Each DBCELL leads back to its block's first ROW record.
    for (const BiffRecord& dbCell : recordsWithId(records, biff::DbCell)) {
        // A DBCELL holds a distance and not a position: it is taken off the DBCELL's own position
        // to reach the ROW record.
        const std::uint32_t back = ByteReader(dbCell.data).readUInt32();
        EXPECT_EQ(recordAt(static_cast<std::uint32_t>(dbCell.position - back)), biff::Row);
    }
}

TEST_F(XlsTest, SheetPositionsPointAtTheirRecords)
{
    // Long texts make the shared strings, many pages the sheets, outgrow
    // memory and come from working files of their own.
    struct Case {
        const char* name;
        int pages;
        std::size_t length;
    };
    // With 8000 characters added, the 70 texts of one page come to about 1.12 million bytes at 2
    // bytes a character. The last case has short texts but 600 * 70 = 42,000 rows.
    const Case cases[] = {{"a small workbook", 3, 6}, {"strings past a megabyte", 3, 8000}, {"sheets past a megabyte", 600, 6}};
    for (const Case& c : cases) {
        // The checks run in a helper that does not know the case, so the trace adds its name to
        // their messages.
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<TRLGraphicSurface>> pages;
        for (int p = 0; p < c.pages; ++p) {
            auto page = newPage();
            for (int line = 0; line < 70; ++line)
                addText(*page, {0, line * 15, 90, line * 15 + 12}, "line " + std::to_string(line) + std::string(c.length, 'x'));
            pages.push_back(page);
        }
        checkSheetPositions(streamOf(pages), static_cast<std::size_t>(c.pages));
    }
}

TEST_F(XlsTest, AColourOutsideThePaletteTakesTheFirstFreePosition)
{
    XLSWorkbookWriter writer(filter.Workbook(), ',');
    // The palette is set up by writing, so this must come before ColorIndex is asked; the stream
    // itself is not needed.
    testing::writtenStream(writer); // a file's tables, the default palette among them
    EXPECT_EQ(writer.ColorIndex(clBlack), 0);
    EXPECT_EQ(writer.ColorIndex(clWindowText), 0);
    // The first new colour takes position 16 and the next one 17. Asking for the first again gives
    // 16 and uses up no further position.
    EXPECT_EQ(writer.ColorIndex(0x123456), 16);
    EXPECT_EQ(writer.ColorIndex(0x654321), 17);
    EXPECT_EQ(writer.ColorIndex(0x123456), 16);

    auto plain = newPage();
    addText(*plain, {0, 0, 90, 12}, "black");
    EXPECT_TRUE(recordsWithId(biffRecords(streamOf({plain})), biff::Palette).empty())
        << "the default palette is not written";

    auto page = newPage();
    CanvasFont font;
    font.color = 0x123456; // red 0x56, green 0x34, blue 0x12
    font.setSize(10);
    page->SetFont(font);
    addText(*page, {0, 0, 90, 12}, "coloured");
    const std::vector<BiffRecord> records = biffRecords(streamOf({page}));
    // Four default fonts come first, so the page's own is number 4. Its colour 18 00 is 24, the
    // palette position 16 plus 8, as a colour number in the file counts the palette from 8.
    EXPECT_EQ(hex(recordsWithId(records, biff::Font).at(4).data.substr(4, 2)), "18 00");
    const std::vector<BiffRecord> palette = recordsWithId(records, biff::Palette);
    ASSERT_EQ(palette.size(), 1u);
    // A count of 2 bytes and 56 colours of 4 bytes make 226.
    EXPECT_EQ(palette[0].data.size(), 226u);
    // Position 16 starts at byte 2 + 16 * 4 = 66 and holds red, green, blue and a zero. The check
    // after it shows that the first two colours keep their defaults.
    EXPECT_EQ(hex(palette[0].data.substr(2 + 16 * 4, 4)), "56 34 12 00");
    EXPECT_EQ(hex(palette[0].data.substr(2, 8)), "00 00 00 00 FF FF FF 00");
}

TEST_F(XlsTest, LongTextsContinueWithoutSplittingAStringHeader)
{
    // Strings of 4100 characters (8203 bytes with the header) fill records
    // to just below the 8220-byte mark, so the next header moves on.
    auto page = newPage();
    // Each string has a letter of its own, so a string read from the wrong place does not pass for
    // its neighbour.
    for (int line = 0; line < 6; ++line)
        addText(*page, {0, line * 20, 90, line * 20 + 12}, std::string(4100, static_cast<char>('a' + line)));
    const std::string stream = streamOf({page});
    const std::vector<BiffRecord> records = biffRecords(stream);
    std::vector<BiffRecord> sst;
    // Gathers the SST and the CONTINUE records directly behind it, stopping at the first record of
    // another kind, so that no other CONTINUE is taken in.
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].id == biff::Sst) {
            for (std::size_t k = i; k < records.size() && (k == i || records[k].id == biff::Continue); ++k)
                sst.push_back(records[k]);
        }
    }
    ASSERT_GE(sst.size(), 3u);
    // Read the strings back across the records, as a reader does.
    std::vector<std::string> strings;
    std::size_t r = 0;
    ByteReader reader(sst[0].data);
    // Passes the two 4-byte counts at the start of the SST; the strings begin right behind them.
    reader.skip(8);
    for (int s = 0; s < 6; ++s) {
        // A record may end exactly where a string does, and the next string then starts a new
        // record with its full header, without an extra option byte before it.
        if (reader.atEnd())
            reader = ByteReader(sst.at(++r).data);
        // A header is a 2-byte count and an option byte. Readers take it from one record, so fewer
        // than 3 bytes left would mean that it was split.
        ASSERT_GE(reader.remaining(), 3u) << "string " << s << ": its header is split";
        std::size_t count = reader.readUInt16();
        ASSERT_EQ(reader.readUInt8(), 1);
        std::string text;
        while (count > 0) {
            // Within a string, the record that goes on starts with the option byte again. It is
            // not text, and taking it as such would shift each character after it by one byte.
            if (reader.atEnd()) {
                reader = ByteReader(sst.at(++r).data);
                ASSERT_EQ(reader.readUInt8(), 1) << "a continued string starts with its option byte";
            }
            text += static_cast<char>(reader.readUInt16());
            --count;
        }
        strings.push_back(text);
    }
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ(strings[static_cast<std::size_t>(s)], std::string(4100, static_cast<char>('a' + s))) << s;
    for (const BiffRecord& record : sst)
        EXPECT_LE(record.data.size(), 8224u);
    // EXTSST: eight strings per bucket, one bucket here, pointing at the first header.
    const std::string extSst = recordsWithId(records, biff::ExtSst).at(0).data;
    ByteReader ext(extSst);
    EXPECT_EQ(ext.readUInt16(), 8);
    // The first string starts 12 bytes after the SST: 4 of record header and 8 of counts. The same
    // 12 comes again as the offset within the record, so a reader can use either.
    EXPECT_EQ(ext.readUInt32(), sst[0].position + 12);
    EXPECT_EQ(ext.readUInt16(), 12);
}

TEST_F(XlsTest, ASmallWorkbookStreamIsPaddedToTheMiniStreamCutOff)
{
    const std::string stream = streamOf({newPage()});
    EXPECT_EQ(stream.size(), 4096u);
    const std::vector<BiffRecord> records = biffRecords(stream);
    EXPECT_EQ(records.back().id, biff::Eof);
    // An EOF record is its 4-byte header alone, so the padding starts 4 bytes after its position
    // and must be zeros up to 4096.
    EXPECT_EQ(stream.substr(records.back().position + 4), std::string(4096 - records.back().position - 4, '\0'));
}

TEST(XlsCompoundTest, FatAndDifatSectorsCoverEverySector)
{
    struct Case {
        std::uint64_t streamSize;
        std::uint32_t fat;
        std::uint32_t difat;
    };
    // A FAT sector lists 128 sectors, itself and the directory included. 65024 bytes are 127
    // sectors, and with one FAT and one directory sector that makes 129, so a second FAT sector is
    // needed. For 13842 sectors, 13842 + 109 + 1 = 13952 = 109 * 128 fits exactly.
    const Case cases[] = {
        {4096, 1, 0},
        {64512, 1, 0},   // 126 sectors + 1 FAT + 1 directory = 128
        {65024, 2, 0},   // 127 sectors
        {13842 * 512ull, 109, 0},   // the most the header's 109 FAT entries can list
        {13843 * 512ull, 110, 1},   // one more sector needs a DIFAT sector
        {20'000'000, 308, 2},
    };
    for (const Case& c : cases) {
        const CompoundLayout layout = CompoundLayoutFor(c.streamSize);
        EXPECT_EQ(layout.fatSectors, c.fat) << c.streamSize;
        EXPECT_EQ(layout.difatSectors, c.difat) << c.streamSize;
        // The FAT must have an entry for each sector of the stream, for its own and the DIFAT's,
        // and for the one directory sector, which is the 1 added here.
        EXPECT_GE(128ull * layout.fatSectors, layout.streamSectors + layout.fatSectors + layout.difatSectors + 1ull);
    }
}

TEST_F(XlsTest, TheContainerHoldsTheStreamForAStrictReader)
{
    auto page = newPage();
    addText(*page, {0, 0, 90, 12}, "x");
    const std::string file = write(testing::storageOf({page}));
    const testing::CompoundReading reading = testing::readCompound(file);
    ASSERT_EQ(reading.problem, "");
    EXPECT_EQ(reading.fatSectors, 1u);
    // What the reader takes out is the workbook: BOF to EOF, the text's SST between.
    const std::vector<BiffRecord> records = biffRecords(reading.stream);
    // Stops the test here when nothing was read, since front() and back() below need at least one
    // record.
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().id, biff::Bof);
    EXPECT_EQ(records.back().id, biff::Eof);
    EXPECT_EQ(recordsWithId(records, biff::Sst).size(), 1u);
    EXPECT_EQ(reading.stream.size(), 4096u);
    // The 4096 bytes of the stream fill 8 sectors, so the file is 11 * 512 = 5632 bytes long.
    EXPECT_EQ(file.size(), 512u * (1 + 8 + 1 + 1)); // header, stream, FAT, directory
    // The last two bytes give the sector size as a power of two, 2^9 = 512, which is the size the
    // line above counts in.
    EXPECT_EQ(hex(file.substr(0x18, 8)), "3E 00 03 00 FE FF 09 00");
}

} // namespace
} // namespace relata
