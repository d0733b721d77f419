#include "app/MainForm.h"

#include "windows/MessageBoxes.h"
#include "app/PriceListReport.h"
#include "windows/ShowPreview.h"
#include "report/Report.h"
#include "filters/pdf/PDFFilter.h"
#include "filters/html/HTMLFilter.h"
#include "filters/xls/XLSFilter.h"

#include <QCoreApplication>

namespace relata {

TForm1::TForm1()
    : report_(CreateRLReport5())
    , rlxlsfltr1_(std::make_unique<TRLXLSFilter>("rlxlsfltr1"))
    , rlpdfltr1_(std::make_unique<TRLPDFFilter>("rlpdfltr1"))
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
}

TForm1::~TForm1() = default;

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
