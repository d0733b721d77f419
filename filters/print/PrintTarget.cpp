#include "filters/print/PrintTarget.h"

#include "pagemodel/PaperInfo.h"

namespace relata {
namespace {

class SystemPrinter : public PrintTarget {
public:
    void SetPaperSize(bool landscape, double width, double height) override
    {
        const PrinterPaperSetup setup = GetPrinterPaperSetup(landscape, width, height);
        PrinterWrapper().SetDevicePaper(setup.paperCode, setup.orientationCode, setup.paperWidth, setup.paperHeight);
        PrinterWrapper().RememberPaperSize(width, height);
    }
    PrinterMetrics GetPrinterMetrics() override { return PrinterWrapper().GetPrinterMetrics(); }
    void BeginPrintJob(const std::string& title) override { PrinterWrapper().BeginPrintJob(title); }
    void EndPrintJob() override { PrinterWrapper().EndPrintJob(); }
    void DiscardPrintJob() override { PrinterWrapper().DiscardPrintJob(); }
    void NewPrintPage() override { PrinterWrapper().NewPrintPage(); }
    Canvas& PrinterCanvas() override { return PrinterWrapper().PrinterCanvas(); }
};

} // namespace

PrintTarget& SystemPrintTarget()
{
    static SystemPrinter target;
    return target;
}

} // namespace relata
