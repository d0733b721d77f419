#pragma once
// The workbook model the spreadsheet writer fills page by page: one worksheet
// per page, in page order, and the page setup every sheet is printed with.

#include "filters/xls/XLSPageSetup.h"
#include "filters/xls/XLSWorksheet.h"

#include <memory>
#include <string>
#include <vector>

namespace relata {

class TRLXLSWorkbook {
public:
    TRLXLSWorkbook() = default;
    TRLXLSWorkbook(const TRLXLSWorkbook&) = delete;
    TRLXLSWorkbook& operator=(const TRLXLSWorkbook&) = delete;

    int SheetCount() const { return static_cast<int>(sheets_.size()); }
    TRLXLSWorksheet& Sheets(int index) const { return *sheets_.at(static_cast<std::size_t>(index)); }
    // A new last sheet, titled by NewSheetTitle.
    TRLXLSWorksheet& AddSheet();
    void ClearSheets();
    int IndexOf(const TRLXLSWorksheet& sheet) const;

    // The locale's page word and the first number above the sheet count that
    // no sheet's title has yet (compared without regard to case), cut to 31
    // characters and trimmed.
    std::string NewSheetTitle() const;

    // The file's last writer: the report pack's name.
    std::string UserName = "Relata";
    TRLXLSPageSetup PageSetup;

private:
    bool hasTitle(const std::string& title) const;

    std::vector<std::unique_ptr<TRLXLSWorksheet>> sheets_;
};

} // namespace relata
