#include "filters/print/PrintTarget.h"

#include "pagemodel/PaperInfo.h"
#include "core/TempFiles.h"

#include <QDir>
#include <QFile>

namespace relata {
namespace {

// Qt spools a print job to a file in the temporary folder that it removes
// only when the job is handed over. Made while the job begins, it goes into a
// private folder of ours instead, which a termination signal or an error
// removes with it.
class SpoolFolder {
public:
    // Runs begin with TMPDIR pointing at a new private folder.
    template <typename Begin>
    void open(Begin begin)
    {
        close();
        folder_ = CreateTempFolder();
        const QByteArray previous = qgetenv("TMPDIR");
        const bool wasSet = qEnvironmentVariableIsSet("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(folder_));
        try {
            begin();
        } catch (...) {
            restore(wasSet, previous);
            close();
            throw;
        }
        restore(wasSet, previous);
    }
    void close()
    {
        if (folder_.isEmpty())
            return;
        QDir(folder_).removeRecursively();
        UnregisterTempFolder(folder_);
        folder_.clear();
    }

private:
    static void restore(bool wasSet, const QByteArray& previous)
    {
        if (wasSet)
            qputenv("TMPDIR", previous);
        else
            qunsetenv("TMPDIR");
    }

    QString folder_;
};

class SystemPrinter : public PrintTarget {
public:
    void SetPaperSize(bool landscape, double width, double height) override
    {
        const PrinterPaperSetup setup = GetPrinterPaperSetup(landscape, width, height);
        PrinterWrapper().SetDevicePaper(setup.paperCode, setup.orientationCode, setup.paperWidth, setup.paperHeight);
        PrinterWrapper().RememberPaperSize(width, height);
    }
    PrinterMetrics GetPrinterMetrics() override { return PrinterWrapper().GetPrinterMetrics(); }
    void BeginPrintJob(const std::string& title) override
    {
        spool_.open([&] { PrinterWrapper().BeginPrintJob(title); });
    }
    void EndPrintJob() override
    {
        struct Closing {
            SpoolFolder& spool;
            ~Closing() { spool.close(); }
        } closing{spool_};
        PrinterWrapper().EndPrintJob();
    }
    void DiscardPrintJob() override
    {
        struct Closing {
            SpoolFolder& spool;
            ~Closing() { spool.close(); }
        } closing{spool_};
        PrinterWrapper().DiscardPrintJob();
    }
    void NewPrintPage() override { PrinterWrapper().NewPrintPage(); }
    Canvas& PrinterCanvas() override { return PrinterWrapper().PrinterCanvas(); }
    std::optional<CupsJobSettings> PdfQueue() override { return PrinterWrapper().PdfQueue(); }

private:
    SpoolFolder spool_;
};

} // namespace

PrintTarget& SystemPrintTarget()
{
    static SystemPrinter target;
    return target;
}

} // namespace relata
