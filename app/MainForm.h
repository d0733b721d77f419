#pragma once
// The main window Form1. It exists to own the price list's components, in the
// order the template lists them; the user never works in it, so it is never
// shown. Making it opens the data: the product query, then the parameters
// table. FormShow, run once the application's message loop has started,
// builds and shows the price list and then ends the program.

#include "app/PriceListData.h"

#include <QWidget>

#include <memory>

namespace relata {

class BuildProgress;
class TRLGraphicStorage;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kReportName = "RLReport5";

    // Throws EngineError or DatabaseError when the data cannot be opened.
    TForm1();
    ~TForm1() override;

    // Shows the preview of the price list (building it first), then asks the
    // application to quit.
    void FormShow();

    PriceListData& Data() { return data_; }
    // The report's pages.
    const std::shared_ptr<TRLGraphicStorage>& Pages() const { return pages_; }

private:
    bool buildPages(BuildProgress& progress);

    // 1. RLReport5: the report, whose pages these are.
    std::shared_ptr<TRLGraphicStorage> pages_;
    // 2. rlxlsfltr1 (spreadsheet filter): [save filters] its place, once the writer exists.
    // 3. QryConsulta, 6. DsConsulta, 7. Table1, 8. DSParametros.
    PriceListData data_;
    // 4. rlpdfltr1 (PDF filter), 5. rlhtmlfltr1 (HTML filter): [save filters]
    // their places, once the writers exist. Made here, each registers itself
    // for the save dialog.
};

} // namespace relata
