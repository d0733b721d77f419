#include "platform/PrinterWrapper.h"

#include "core/ProgramMessages.h"

#include "core/Cp1252.h"
#include "platform/PrintServerConnection.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cups/cups.h>

#include <algorithm>

namespace relata {
namespace {

constexpr char kEntrySeparator = '|';

// The part of entry between the field-th separator and the next one.
std::string entryField(const std::string& entry, int field)
{
    std::size_t start = 0;
    for (int i = 0; i < field; ++i) {
        start = entry.find(kEntrySeparator, start);
        if (start == std::string::npos)
            return {};
        ++start;
    }
    const std::size_t end = entry.find(kEntrySeparator, start);
    return entry.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Qt asks CUPS for its printers without a time limit of ours (libcups waits
// a minute at each step, and retries): a server that does not answer our
// own question in time lists none.
std::vector<std::string> systemPrinters()
{
    std::vector<std::string> entries;
    if (!PrintServerProblem().empty())
        return entries;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
        entries.push_back((info.printerName() + QChar(kEntrySeparator) + info.location()).toStdString());
    return entries;
}

// The page size for a printer paper code: the one the code names, else a
// size of its own.
QPageSize pageSizeFor(std::int32_t code, double width, double height, const QPageSize& current)
{
    if (code != 256) {
        const QPageSize::PageSizeId id = QPageSize::id(code);
        if (id != QPageSize::Custom)
            return QPageSize(id);
    }
    const QSizeF now = current.size(QPageSize::Millimeter);
    const QSizeF size(width != 0 ? width : now.width(), height != 0 ? height : now.height());
    return QPageSize(size, QPageSize::Millimeter);
}


} // namespace

std::string PrintServerProblem()
{
    return AskPrintServer();
}

std::string LastCupsFailure()
{
    const ipp_status_t status = cupsLastError();
    // Asking the server below replaces this thread's last error.
    const std::string words = cupsLastErrorString();
    // A server lost during the job leaves a stale system error behind ("No
    // such file or directory"); what is wrong is the server.
    if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL) {
        if (std::string problem = PrintServerProblem(); !problem.empty())
            return problem;
    }
    return words;
}

TRLPrinterWrapper::TRLPrinterWrapper() : TRLPrinterWrapper(systemPrinters) {}

TRLPrinterWrapper::TRLPrinterWrapper(PrinterSource source) : source_(std::move(source)) {}

TRLPrinterWrapper::~TRLPrinterWrapper() = default;

const std::vector<std::string>& TRLPrinterWrapper::PrinterList()
{
    if (!listRead_) {
        list_ = source_();
        listRead_ = true;
    }
    return list_;
}

std::string TRLPrinterWrapper::PrinterEntryName(int index)
{
    const auto& list = PrinterList();
    return index >= 0 && index < static_cast<int>(list.size()) ? entryField(list[index], 0) : std::string();
}

std::string TRLPrinterWrapper::PrinterEntryPort(int index)
{
    const auto& list = PrinterList();
    return index >= 0 && index < static_cast<int>(list.size()) ? entryField(list[index], 1) : std::string();
}

int TRLPrinterWrapper::PrinterIndexOf(const std::string& name)
{
    const int count = static_cast<int>(PrinterList().size());
    for (int i = 0; i < count; ++i) {
        if (PrinterEntryName(i) == name)
            return i;
    }
    return -1;
}

bool TRLPrinterWrapper::HasPrinter()
{
    if (index_ < 0 && !PrinterList().empty())
        SelectPrinter(0);
    return index_ >= 0;
}

int TRLPrinterWrapper::PrinterIndex()
{
    HasPrinter();
    return index_;
}

std::string TRLPrinterWrapper::PrinterName()
{
    return HasPrinter() ? PrinterEntryName(index_) : std::string();
}

void TRLPrinterWrapper::SelectPrinter(int index)
{
    if (index < 0)
        index = PrinterIndexOf(QPrinterInfo::defaultPrinterName().toStdString());
    makePrinter(index < static_cast<int>(PrinterList().size()) ? index : -1);
}

void TRLPrinterWrapper::SelectPrinterIfValid(int index)
{
    if (index >= 0 && index < static_cast<int>(PrinterList().size()))
        SelectPrinter(index);
}

void TRLPrinterWrapper::RefreshPrinters()
{
    const int remembered = index_;
    listRead_ = false;
    list_.clear();
    const int count = static_cast<int>(PrinterList().size());
    index_ = -1;
    SelectPrinter(-1);
    if (remembered >= 0 && count > 0)
        SelectPrinter(std::min(remembered, count - 1));
}

void TRLPrinterWrapper::makePrinter(int index)
{
    index_ = index;
    const std::string name = PrinterEntryName(index);
    if (chosen_ && !name.empty() && name == chosenFor_) {
        current_ = chosen_.get();
    } else {
        const QPrinterInfo info = name.empty() ? QPrinterInfo() : QPrinterInfo::printerInfo(QString::fromStdString(name));
        printer_ = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        current_ = printer_.get();
    }
}

QPrinter& TRLPrinterWrapper::printer()
{
    if (!current_)
        makePrinter(index_);
    return *current_;
}

void TRLPrinterWrapper::SetDevicePaper(std::int32_t code, std::int32_t orientation, double width, double height)
{
    if (HasPrinter()) {
        if (!printer().isValid())
            SelectPrinter(index_);
        if (!printer().isValid())
            throw PrinterError(Message(MessageKey::MsgPrinterSettingsUnreadable, {PrinterName()}));
        printer().setPageSize(pageSizeFor(code, width, height, printer().pageLayout().pageSize()));
    }
    // Qt keeps the settings in the printer object that every job reads, so
    // nothing else needs telling that they changed.
    printer().setPageOrientation(orientation != 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void TRLPrinterWrapper::RememberPaperSize(double width, double height)
{
    paperWidth_ = width;
    paperHeight_ = height;
}

PrinterMetrics TRLPrinterWrapper::GetPrinterMetrics()
{
    if (!HasPrinter())
        return kFallbackPrinterMetrics;
    if (!printer().isValid())
        SelectPrinter(index_);
    QPrinter& device = printer();
    const int dpi = device.resolution();
    if (!device.isValid() || dpi <= 0)
        return kFallbackPrinterMetrics;
    const QPageLayout layout = device.pageLayout();
    const QRect sheet = layout.fullRectPixels(dpi);
    const QRect printable = layout.paintRectPixels(dpi);
    PrinterMetrics metrics;
    metrics.DotsPerInchX = dpi;
    metrics.DotsPerInchY = dpi;
    metrics.PaperWidthDots = sheet.width();
    metrics.PaperHeightDots = sheet.height();
    metrics.OffsetLeft = printable.left();
    metrics.OffsetTop = printable.top();
    metrics.PrintableWidth = printable.width();
    metrics.PrintableHeight = printable.height();
    metrics.OffsetRight = metrics.PaperWidthDots - metrics.OffsetLeft - metrics.PrintableWidth;
    metrics.OffsetBottom = metrics.PaperHeightDots - metrics.OffsetTop - metrics.PrintableHeight;
    return metrics;
}

void TRLPrinterWrapper::BeginPrintJob(const std::string& title)
{
    if (canvas_)
        throw PrinterError(Message(MessageKey::MsgPrintJobStillRunning, {jobPrinter_}));
    if (!HasPrinter())
        throw PrinterError(Message(MessageKey::MsgPrintNoPrinter));
    QPrinter& device = printer();
    jobPrinter_ = PrinterName();
    device.setDocName(fromCp1252(title));
    auto canvas = std::make_unique<Canvas>(device, device.resolution());
    if (!canvas->painter().isActive())
        throw PrinterError(Message(MessageKey::MsgPrinterCannotStart, {jobPrinter_}));
    canvas_ = std::move(canvas);
}

void TRLPrinterWrapper::EndPrintJob()
{
    if (!canvas_)
        return;
    const int index = PrinterIndex();
    const bool ended = canvas_->painter().end();
    canvas_.reset();
    // Qt hands the finished job to CUPS without telling whether CUPS took
    // it; CUPS keeps the answer for the thread that asked.
    const bool refused = cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE;
    const std::string reason = refused ? LastCupsFailure() : std::string();
    SelectPrinterIfValid(index);
    if (refused)
        throw PrinterRefusedError(jobPrinter_, reason);
    if (!ended)
        throw PrinterError(Message(MessageKey::MsgPrintJobNotFinished, {jobPrinter_}));
}

void TRLPrinterWrapper::DiscardPrintJob()
{
    if (!canvas_)
        return;
    const int index = PrinterIndex();
    // Qt's CUPS printing cannot abort a job: ending the painter hands the
    // job's file to CUPS. With this thread's CUPS connection pointed at a
    // server that is not there, the hand-over fails and Qt deletes the file.
    // The server setting belongs to this thread alone and goes back to the
    // default (the environment's or the client configuration's) at once.
    cupsSetServer("/nonexistent/relata-discarded-job");
    canvas_->painter().end();
    canvas_.reset();
    cupsSetServer(nullptr);
    SelectPrinterIfValid(index);
}

void TRLPrinterWrapper::NewPrintPage()
{
    if (!canvas_ || !printer().newPage())
        throw PrinterError(Message(MessageKey::MsgPrinterNoNewSheet, {jobPrinter_}));
}

Canvas& TRLPrinterWrapper::PrinterCanvas()
{
    if (!canvas_)
        throw PrinterError(Message(MessageKey::MsgPrintNoJob));
    return *canvas_;
}

std::optional<CupsJobSettings> TRLPrinterWrapper::PdfQueue()
{
    if (!HasPrinter())
        return std::nullopt;
    const QPrinter& device = printer();
    if (&device == chosen_.get())
        return std::nullopt;
    CupsJobSettings settings;
    settings.printer = PrinterName();
    settings.copies = std::max(1, device.copyCount());
    settings.collate = device.collateCopies();
    return settings;
}

int TRLPrinterWrapper::GetCopies()
{
    return std::max(1, printer().copyCount());
}

void TRLPrinterWrapper::SetCopies(int copies)
{
    printer().setCopyCount(std::max(1, copies));
}

bool TRLPrinterWrapper::ShowPrinterProperties(QWidget* parent, const std::function<void(QPrintDialog&)>& dress)
{
    RefreshPrinters();
    if (!HasPrinter())
        return false;
    const std::string name = PrinterName();
    // The dialog starts from the user's earlier choice for this printer and
    // changes its printer object only when accepted.
    std::unique_ptr<QPrinter> settings;
    if (chosen_ && chosenFor_ == name)
        settings = std::move(chosen_);
    else
        settings = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(QString::fromStdString(name)),
                                              QPrinter::HighResolution);
    QPrintDialog dialog(settings.get(), parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    if (dress)
        dress(dialog);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (accepted || chosenFor_ == name) {
        chosenFor_ = settings->printerName().toStdString();
        chosen_ = std::move(settings);
        current_ = nullptr;
        SelectPrinterIfValid(PrinterIndexOf(chosenFor_));
    }
    return accepted;
}

TRLPrinterWrapper& PrinterWrapper()
{
    static TRLPrinterWrapper instance;
    return instance;
}

} // namespace relata
