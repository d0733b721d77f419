#include "app/MainForm.h"

#include "windows/MessageBoxes.h"
#include "app/PriceListProducts.h"
#include "app/ProductTableFile.h"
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
#include "pagemodel/ProgramMessages.h"
#include "platform/SystemLanguage.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace relata {
namespace {

// The wait cursor while a product table is written, which takes a moment
// on a long list.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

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
    SetProductTableOutputs({});
}

void TForm1::offerProductTables()
{
    // ".xlsx" is the workbook's under any format; the phone page is only
    // written when chosen, since ".html" stays the page writer's.
    SetProductTableOutputs({
        {QString::fromStdString(MessageText(MessageKey::MsgProductTableWorkbook)), {QStringLiteral(".xlsx")}, true,
         [this](const QString& fileName) { return writeProductTable(QStringLiteral("xlsx"), fileName); }},
        {QString::fromStdString(MessageText(MessageKey::MsgProductTablePhonePage)),
         {QStringLiteral(".html"), QStringLiteral(".htm")}, false,
         [this](const QString& fileName) { return writeProductTable(QStringLiteral("phone"), fileName); }},
    });
}

QString TForm1::writeProductTable(const QString& format, const QString& fileName)
{
    const WaitCursor wait;
    PriceListProducts products(data_);
    const ProductTableHeading heading = PriceListProductHeading(data_, LocaleLanguageFor(SystemPrimaryLanguage()));
    WriteProductTableFile(fileName, ProductTableWriterFor(format), products, heading);
    return MissingPricesWarning(fileName, products.missingPrices());
}

void TForm1::FormShow()
{
    try {
        ShowPreview(*report_, dataSources_);
    } catch (const std::exception& error) {
        ShowMessage(nullptr, ApplicationTitle(), WithFullStop(QString::fromUtf8(error.what())), MessageKind::Error);
    }
    QCoreApplication::quit();
}

} // namespace relata
