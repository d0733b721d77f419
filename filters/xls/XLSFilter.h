#pragma once
// The spreadsheet writer: every page becomes one worksheet of a workbook.
// Pages are not spreadsheets, so each page is analysed: the left and top
// edges of its texts give the column and row boundaries, boundaries closer
// than a tolerance are merged, and each text becomes a range of cells
// (merged when it spans several). Only text survives. Each sheet is written
// as soon as its page is analysed and then keeps only its title; the file,
// BIFF8 records in a compound document, is put together when the run ends.

#include "filters/CustomSaveFilter.h"
#include "filters/xls/XLSWorkbook.h"
#include "pagemodel/MetaRecords.h"
#include "platform/CanvasTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace relata {

class TRLTextObject;
class XLSWorkbookWriter;

enum TRLXLSFilterOption : std::uint8_t {
    // Texts that read as numbers under the regional decimal separator become
    // number cells.
    foFindValueCells = 1,
};
using TRLXLSFilterOptions = std::uint8_t; // a set of TRLXLSFilterOption

class TRLXLSFilter : public TRLCustomSaveFilter {
public:
    // DefaultExtension ".xls", display name the locale's "spreadsheet".
    explicit TRLXLSFilter(std::string name = {});
    // A writer for one run (WriterOptions.h): unlisted, finding number cells
    // when options ask for it.
    explicit TRLXLSFilter(const WriterOptions& options);
    ~TRLXLSFilter() override;

    TRLXLSFilterOptions Options = 0;
    // The regional decimal separator for recognising numbers: the system
    // locale's unless set.
    char DecimalSeparator;

    TRLXLSWorkbook& Workbook() { return workbook_; }
    TRLXLSPageSetup& PageSetup() { return workbook_.PageSetup; }

    void BeginDocument() override;
    void EndDocument() override;
    void NewPage() override {}
    void DrawPage(TRLGraphicSurface& page) override;

private:
    TRLXLSWorksheet& analysePage(TRLGraphicSurface& page);
    int pageNumber(const TRLGraphicSurface& page) const;
    void checkGrid(const TRLGraphicSurface& page, std::size_t columns, std::size_t rows) const;
    std::string fileLabel() const;
    void placeText(TRLXLSWorksheet& sheet, const TRLTextObject& text, std::string_view displayText,
                   const class XLSBoundaryList& cols, const class XLSBoundaryList& rows,
                   const TRLGraphicSurface& page);

    // The font of the text placed last on the page, as the cells have it.
    struct ConvertedFont {
        TRLMetaFont metaFont;
        CanvasFont font;
    };
    std::optional<ConvertedFont> convertedFont_;
    TRLXLSWorkbook workbook_;
    std::unique_ptr<XLSWorkbookWriter> writer_; // during a run
    bool documentOpen_ = false;
    bool textCutTold_ = false; // the run's warning about a cut text is given
};

} // namespace relata
