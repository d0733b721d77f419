#include "filters/xls/XLSFilter.h"

#include "filters/DisplayTextOf.h"
#include "filters/WriterOptions.h"
#include "filters/xls/XLSBoundaryList.h"
#include "filters/xls/XLSWorkbookWriter.h"
#include "pagemodel/GraphicObjects.h"
#include "pagemodel/GraphicSurface.h"
#include "core/LocaleTexts.h"
#include "pagemodel/MetaConversions.h"
#include "pagemodel/PageModelErrors.h"
#include "core/ProgramMessages.h"
#include "core/SafeFileWriter.h"

#include <QFileInfo>
#include <QIODevice>
#include <QLocale>

#include <algorithm>
#include <deque>
#include <iostream>

namespace relata {
namespace {

char systemDecimalSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    return point.size() == 1 && point.at(0).unicode() < 0x80 ? static_cast<char>(point.at(0).unicode()) : '.';
}

std::uint8_t horzAlign(std::uint8_t alignment, std::uint8_t current)
{
    switch (alignment) {
    case MetaTextAlignmentLeft: return XLSHorzLeft;
    case MetaTextAlignmentRight: return XLSHorzRight;
    case MetaTextAlignmentCenter: return XLSHorzCenter;
    case MetaTextAlignmentJustify: return XLSHorzJustify;
    default: return current;
    }
}

std::uint8_t vertAlign(std::uint8_t layout, std::uint8_t current)
{
    switch (layout) {
    case MetaTextLayoutTop: return XLSVertTop;
    case MetaTextLayoutBottom: return XLSVertBottom;
    case MetaTextLayoutCenter: return XLSVertCenter;
    case 4: return XLSVertJustify;
    default: return current;
    }
}

// The last entry index covering a text that ends at end, from first on.
std::int32_t lastIndex(const XLSBoundaryList& list, std::size_t first, std::int32_t end)
{
    const std::size_t after = list.FirstAtOrAfter(end, first);
    return static_cast<std::int32_t>(std::max(first, after == 0 ? 0 : after - 1));
}

} // namespace

TRLXLSFilter::TRLXLSFilter(std::string name)
    : TRLCustomSaveFilter(std::move(name)), DecimalSeparator(systemDecimalSeparator())
{
    WriteOutput(QStringLiteral("xls"));
    SetDisplayName(LocaleSpreadsheet());
}

TRLXLSFilter::TRLXLSFilter(const WriterOptions& options)
    : TRLCustomSaveFilter(options), DecimalSeparator(systemDecimalSeparator())
{
    WriteOutput(QStringLiteral("xls"));
    SetDisplayName(LocaleSpreadsheet());
    Options = options.xlsNumbers ? foFindValueCells : 0;
}

TRLXLSFilter::~TRLXLSFilter() = default;

std::string TRLXLSFilter::fileLabel() const
{
    return OutputLabel(FileName);
}

void TRLXLSFilter::BeginDocument()
{
    workbook_.ClearSheets();
    // The output is made now, so that a name that cannot be written is told
    // before any page is analysed; it replaces the user's file only when the
    // run ends normally.
    CreateOutput();
    writer_ = std::make_unique<XLSWorkbookWriter>(workbook_, DecimalSeparator, fileLabel());
    textCutTold_ = false;
    documentOpen_ = true;
}

// During a run the sheet goes to the writer at once and keeps only its title
// and bounds; outside one (analysing a page on its own) it stays whole.
void TRLXLSFilter::DrawPage(TRLGraphicSurface& page)
{
    TRLXLSWorksheet& sheet = analysePage(page);
    if (!writer_)
        return;
    writer_->WriteSheet(sheet);
    sheet.ReleaseCells();
}

int TRLXLSFilter::pageNumber(const TRLGraphicSurface& page) const
{
    return page.PageIndex() >= 0 ? page.PageIndex() + 1 : workbook_.SheetCount();
}

// A page with texts in more columns or rows than a worksheet has cannot
// become one: refused before any of its cells are made.
void TRLXLSFilter::checkGrid(const TRLGraphicSurface& page, std::size_t columns, std::size_t rows) const
{
    if (columns > static_cast<std::size_t>(XLSMaxColumns))
        throw PageContentError(Message(MessageKey::MsgXlsPageTooWide, {fileLabel(), std::to_string(pageNumber(page)),
                                                                       std::to_string(columns), std::to_string(XLSMaxColumns)}));
    if (rows > static_cast<std::size_t>(XLSMaxRows))
        throw PageContentError(Message(MessageKey::MsgXlsPageTooLong, {fileLabel(), std::to_string(pageNumber(page)),
                                                                       std::to_string(rows), std::to_string(XLSMaxRows)}));
}

TRLXLSWorksheet& TRLXLSFilter::analysePage(TRLGraphicSurface& page)
{
    TRLXLSWorksheet& sheet = workbook_.AddSheet();
    convertedFont_.reset(); // font names are the page's own
    XLSBoundaryList cols;
    XLSBoundaryList rows;
    // Views of the texts, or of their expansions when they hold macros.
    std::vector<std::string_view> texts(static_cast<std::size_t>(page.ObjectCount()));
    std::deque<std::string> expansions;
    for (int i = 0; i < page.ObjectCount(); ++i) {
        const TRLGraphicObject& object = page.Objects(i);
        if (object.Kind() != ObjectKind::Text)
            continue;
        const auto& text = static_cast<const TRLTextObject&>(object);
        std::string_view& displayText = texts[static_cast<std::size_t>(i)];
        std::string expanded;
        displayText = DisplayTextOf(text, expanded);
        if (!expanded.empty())
            displayText = expansions.emplace_back(std::move(expanded));
        if (displayText.empty())
            continue;
        const Rect& bounds = text.BoundsRect;
        const std::int32_t left = ToColumnUnits(bounds.left);
        cols.InsertBoundary(left, ToColumnUnits(bounds.right) - left);
        rows.InsertBoundary(bounds.top, bounds.bottom - bounds.top);
    }
    cols.CloseExtents();
    rows.CloseExtents();
    cols.MergeBelow(ColumnTolerance);
    rows.MergeBelow(RowTolerance);
    checkGrid(page, cols.size(), rows.size());
    for (std::size_t k = 0; k < cols.size(); ++k)
        sheet.FindCol(static_cast<std::int32_t>(k), true)->Width = cols[k].Extent;
    for (std::size_t k = 0; k < rows.size(); ++k)
        sheet.FindRow(static_cast<std::int32_t>(k), true)->Height = rows[k].Extent;
    for (int i = 0; i < page.ObjectCount(); ++i) {
        const std::string_view displayText = texts[static_cast<std::size_t>(i)];
        if (!displayText.empty())
            placeText(sheet, static_cast<const TRLTextObject&>(page.Objects(i)), displayText, cols, rows, page);
    }
    sheet.ReleaseCellIndex();
    return sheet;
}

void TRLXLSFilter::placeText(TRLXLSWorksheet& sheet, const TRLTextObject& text, std::string_view displayText,
                             const XLSBoundaryList& cols, const XLSBoundaryList& rows, const TRLGraphicSurface& page)
{
    const Rect& bounds = text.BoundsRect;
    const std::size_t firstCol = cols.FirstAtOrAfter(ToColumnUnits(bounds.left));
    const std::int32_t lastCol = lastIndex(cols, firstCol, ToColumnUnits(bounds.right) - ColumnTolerance);
    const std::size_t firstRow = rows.FirstAtOrAfter(bounds.top);
    const std::int32_t lastRow = lastIndex(rows, firstRow, bounds.bottom - RowTolerance);
    // A text that starts at a last boundary dropped as too narrow lands one
    // past the list, which may be one past the grid.
    checkGrid(page, static_cast<std::size_t>(lastCol) + 1, static_cast<std::size_t>(lastRow) + 1);
    TRLXLSRange* range = sheet.FindRange(static_cast<std::int32_t>(firstCol), static_cast<std::int32_t>(firstRow),
                                         lastCol, lastRow, true);
    range->SetValue(displayText, XLSValueRecognition{(Options & foFindValueCells) != 0, DecimalSeparator});
    if (range->Value.size() > XLSCellTextLimit) {
        if (!textCutTold_) {
            std::cerr << Message(MessageKey::MsgXlsTextCut, {fileLabel(), std::to_string(pageNumber(page)),
                                                             std::to_string(range->Value.size()),
                                                             std::to_string(XLSCellTextLimit)})
                      << std::endl;
            textCutTold_ = true;
        }
        range->Value.resize(XLSCellTextLimit);
    }
    // Texts side by side mostly share their font: its conversion is kept
    // for the page.
    if (!convertedFont_ || !(convertedFont_->metaFont == text.Font)) {
        CanvasFont font;
        ToCanvasFont(text.Font, page, font, 1.0);
        convertedFont_.emplace(ConvertedFont{text.Font, std::move(font)});
    }
    range->Font = convertedFont_->font;
    range->HorzAlign = horzAlign(text.Alignment, range->HorzAlign);
    range->VertAlign = vertAlign(text.Layout, range->VertAlign);
}

void TRLXLSFilter::EndDocument()
{
    if (!documentOpen_)
        return;
    documentOpen_ = false;
    // The working files go with the writer, whatever happens.
    const std::unique_ptr<XLSWorkbookWriter> writer = std::move(writer_);
    if (DiscardingOutput()) {
        CloseOutput(); // thrown away: the user's file stays as it was
        return;
    }
    try {
        writer->WriteCompoundDocument(Output(), fileLabel());
    } catch (...) {
        DiscardOutput();
        throw;
    }
    CloseOutput();
}

} // namespace relata
