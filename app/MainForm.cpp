/*
 * Sets up the program's main form and runs its one task. The constructor makes the report and save
 * filters, opens the data, then gives the save dialog a list of product tables whose callbacks
 * lead to productTableWrite. That method splits a write in two: the count and heading are taken at
 * once, and the returned function does the query and the file. FormShow previews the report and
 * ends the application. Callbacks and returned functions keep this form's address, so it must
 * outlive them.
 */
#include "app/MainForm.h"

#include "windows/MessageBoxes.h"
#include "export/PriceListProducts.h"
#include "export/ProductTableFile.h"
#include "tables/ProductTableProgress.h"
#include "app/PriceListReport.h"
#include "app/PriceListTitle.h"
#include "windows/ProductTableOutput.h"
#include "windows/SendPath.h"
#include "windows/ShowPreview.h"
#include "report/Report.h"
#include "filters/pdf/PDFFilter.h"
#include "filters/html/HTMLFilter.h"
#include "filters/xls/XLSFilter.h"
#include "database/Table.h"
#include "core/ProgramMessages.h"
#include "core/SystemLanguage.h"
#include "core/OutputTable.h"

#include <QCoreApplication>

namespace relata {

// Members are made in the order the header declares them, not in the order written here: data_,
// absent from this list, is default-constructed between the spreadsheet and PDF filters, before
// dataSources_ binds to it.
TForm1::TForm1()
    : report_(CreateRLReport5())
    , rlxlsfltr1_(std::make_unique<TRLXLSFilter>("rlxlsfltr1"))
    , rlpdfltr1_(std::make_unique<TRLPDFFilter>("rlpdfltr1"))
    , rlpdfsendfltr1_(CreateSendFilter("rlpdfsendfltr1"))
    , rlhtmlfltr1_(std::make_unique<TRLHTMLFilter>("rlhtmlfltr1"))
    , dataSources_(data_)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    setGeometry(213, 114, 870, 640);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    rlxlsfltr1_->SetDisplayName("Planilha Excel");
    rlhtmlfltr1_->SetDisplayName("P\xE1gina da Web");
    rlhtmlfltr1_->DocumentStyle = dsCSS2;
    // Every component is made; now they open, in the order they were made.
    data_.open();
    NamePriceListAfterCompany(data_);
    offerProductTables();
}

TForm1::~TForm1()
{
    // The registered callbacks capture this form, so the list is emptied before the members go; a
    // leftover entry would call into a destroyed form.
    SetProductTableOutputs({});
}

void TForm1::offerProductTables()
{
    std::vector<ProductTableOutput> tables;
    for (const OutputEntry& output : OutputTable()) {
        if (output.source != OutputSource::Products || !output.inSaveList)
            continue;
        const QString caption = output.caption ? QString::fromStdString(MessageText(*output.caption)) : output.name;
        // The name is copied into the callback, which runs long after this loop's reference has
        // ended.
        tables.push_back({caption, output.extensions, output.extensionDecides,
                          [this, name = output.name] { return productTableWrite(name); }});
    }
    SetProductTableOutputs(std::move(tables));
}

ProductTableWrite TForm1::productTableWrite(const QString& format)
{
    ProductTableWrite write;
    // Counted and headed here: QryConsulta and Table1 belong to the main thread.
    write.rowCount = data_.QryConsulta().recordCount();
    const ProductTableHeading heading = PriceListProductHeading(data_, LocaleLanguageFor(SystemPrimaryLanguage()));
    // Everything but this form is captured by value, so the function stays usable after
    // productTableWrite has returned and its locals are gone.
    write.write = [this, format, heading, count = write.rowCount](const QString& fileName,
                                                                 const ProductTableRunControl& control) {
        // The rows come from a query of this thread's own, which goes with it.
        const std::unique_ptr<Query> query = data_.OpenConsultaCopy();
        PriceListProducts products(*query, count);
        const ProductTableProgress progress{control.rowsWritten, control.cancelled};
        WriteProductTableFile(fileName, ProductTableWriterFor(format), products, heading, &progress);
        return MissingPricesWarning(fileName, products.missingPrices());
    };
    return write;
}

void TForm1::FormShow()
{
    try {
        // A std::exception from building or showing ends in a message box, so quit() below is
        // still reached and the message loop does not stay running without a window.
        ShowPreview(*report_, dataSources_);
    } catch (const std::exception& error) {
        ShowMessage(nullptr, ApplicationTitle(), WithFullStop(QString::fromUtf8(error.what())), MessageKind::Error);
    }
    QCoreApplication::quit();
}

} // namespace relata
