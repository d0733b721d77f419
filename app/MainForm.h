#pragma once
// The main window Form1. It exists to own the price list's components, in the
// order the template lists them; the user never works in it, so it is never
// shown. Making it opens the data: the product query, then the parameters
// table. FormShow, run once the application's message loop has started,
// builds and shows the price list and then ends the program.

#include "export/PriceListData.h"
#include "app/PriceListDataSources.h"

#include <QWidget>

#include <memory>

namespace relata {

class TRLHTMLFilter;
class TRLPDFFilter;
struct ProductTableWrite;
class TRLReport;
class TRLXLSFilter;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Throws EngineError or DatabaseError when the data cannot be opened.
    TForm1();
    ~TForm1() override;

    // Shows the preview of the price list (building it first), then asks the
    // application to quit.
    void FormShow();

    TRLReport& RLReport5() { return *report_; }
    PriceListData& Data() { return data_; }

private:
    // The product tables the save dialog offers after the page writers,
    // written from data_ (the list's query run again).
    void offerProductTables();
    // A write of the product table of format ("xlsx", "phone"), got ready on
    // the main thread: it gives the warning of products left without a
    // price, or empty.
    ProductTableWrite productTableWrite(const QString& format);

    // 1. RLReport5, the price list's template and its pages.
    std::unique_ptr<TRLReport> report_;
    // 2. rlxlsfltr1, the spreadsheet filter, the first save filter made, so
    //    the first the save dialog lists after the page file.
    std::unique_ptr<TRLXLSFilter> rlxlsfltr1_;
    // 3. QryConsulta and 7. Table1.
    PriceListData data_;
    // 4. rlpdfltr1, the PDF filter. Made, a filter registers itself for the
    //    save dialog; nothing else refers to it.
    std::unique_ptr<TRLPDFFilter> rlpdfltr1_;
    //    rlpdfsendfltr1, the PDF writer for sending, made right after it so
    //    the list shows it next and a ".pdf" name still picks the plain one.
    std::unique_ptr<TRLPDFFilter> rlpdfsendfltr1_;
    // 5. rlhtmlfltr1, the HTML filter: every page in one file.
    std::unique_ptr<TRLHTMLFilter> rlhtmlfltr1_;
    // 6. DsConsulta and 8. DSParametros, the report's data sources.
    PriceListDataSources dataSources_;
};

} // namespace relata
