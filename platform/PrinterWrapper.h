#pragma once
// The system's printers as the report library uses them: the list of
// installed printers, the selected one with its settings, its paper and
// device measurements, and the print job with its drawing surface. One
// instance serves the whole process (PrinterWrapper()); it sits on Qt's
// printing classes, which speak to CUPS on Linux.
//
// The selected printer's settings live in one QPrinter object. Selecting a
// printer gives it a fresh object with the driver's defaults, unless the user
// chose settings for that printer in the printer settings dialog during this
// run: those are kept and used for every later job on it. Paper size and
// orientation are set from each page anyway.
//
// Not locked: one print run at a time is assumed, on any one thread.

#include "platform/Canvas.h"
#include "platform/CupsPrintStream.h"
#include "core/Exception.h"
#include "core/ProgramMessages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QPrintDialog;
class QPrinter;
class QWidget;

namespace relata {

// Device measurements of the selected printer, in device dots.
struct PrinterMetrics {
    std::int32_t DotsPerInchX = 0;
    std::int32_t DotsPerInchY = 0;
    std::int32_t PaperWidthDots = 0;  // the whole sheet
    std::int32_t PaperHeightDots = 0;
    std::int32_t OffsetLeft = 0;      // unprintable margins
    std::int32_t OffsetTop = 0;
    std::int32_t OffsetRight = 0;
    std::int32_t OffsetBottom = 0;
    std::int32_t PrintableWidth = 0;
    std::int32_t PrintableHeight = 0;
    friend bool operator==(const PrinterMetrics&, const PrinterMetrics&) = default;
};

// What the metrics are when there is no printer to ask: a letter-size sheet
// at 300 dots per inch with a quarter-inch margin all round.
inline constexpr PrinterMetrics kFallbackPrinterMetrics{300, 300, 2550, 3300, 75, 75, 75, 75, 2400, 3150};

// A printer or print job failed; the message names the printer.
class PrinterError : public Exception {
public:
    using Exception::Exception;
    const char* className() const noexcept override { return "EPrinterError"; }
};

// The print server did not take a finished job. The message is the
// command-line tool's; the windows say it in the user's language from the
// printer's name and the server's own words.
class PrinterRefusedError : public PrinterError {
public:
    PrinterRefusedError(std::string printer, std::string reason)
        : PrinterError(Message(MessageKey::MsgPrinterDidNotTake, {printer, reason}))
        , printer_(std::move(printer))
        , reason_(std::move(reason))
    {
    }
    const std::string& printer() const { return printer_; }
    const std::string& reason() const { return reason_; }

private:
    std::string printer_;
    std::string reason_;
};

// Why CUPS lists no printers or lost a job: "The print server localhost:631
// cannot be reached: Connection refused.", "... did not answer within 30 s
// while listing the printers." or "... ended the connection ...", with what
// to do; empty when the server answers a question within the print time
// limit (PrintServerConnection.h).
std::string PrintServerProblem();

// The words CUPS gave this thread for its last failure; when the server was
// lost on the way, why it cannot be reached.
std::string LastCupsFailure();

class TRLPrinterWrapper {
public:
    // The entries of the installed printers, "name|port", in the system's
    // order; the port is where the printer is, as CUPS reports it.
    using PrinterSource = std::function<std::vector<std::string>()>;

    // Over the printers CUPS knows.
    TRLPrinterWrapper();
    // Over the printers source lists (for a machine without printers, say).
    explicit TRLPrinterWrapper(PrinterSource source);
    ~TRLPrinterWrapper();
    TRLPrinterWrapper(const TRLPrinterWrapper&) = delete;
    TRLPrinterWrapper& operator=(const TRLPrinterWrapper&) = delete;

    // The cached entries, read from the system on first use.
    const std::vector<std::string>& PrinterList();
    // The part of entry i before the first "|", and the part after it up to
    // the next one (empty when absent); empty for an index outside the list.
    std::string PrinterEntryName(int index);
    std::string PrinterEntryPort(int index);
    // The index of the entry named name, or -1.
    int PrinterIndexOf(const std::string& name);

    // Selects the first printer when none is selected and there is one.
    bool HasPrinter();
    // The selected printer's index, -1 when there is none.
    int PrinterIndex();
    // The selected printer's name, or empty.
    std::string PrinterName();
    // Selects printer index with its default settings; -1 selects the
    // system's default printer (none when the system names none).
    void SelectPrinter(int index);
    // SelectPrinter when index is within the list; otherwise nothing.
    void SelectPrinterIfValid(int index);
    // Reads the installed printers again, keeping the selection by position.
    void RefreshPrinters();

    // Paper of the selected printer: code is the printer paper code (256 a
    // size of its own, width x height in mm, portrait sense), orientation 1
    // portrait or 2 landscape. Throws PrinterError when the selected
    // printer's settings cannot be had.
    void SetDevicePaper(std::int32_t code, std::int32_t orientation, double width, double height);
    // The paper of the last SetPaperSize, in mm.
    void RememberPaperSize(double width, double height);
    double PaperWidth() const { return paperWidth_; }
    double PaperHeight() const { return paperHeight_; }

    // The selected printer's measurements with its current paper; the
    // fallback metrics when there is no printer or it cannot be asked.
    PrinterMetrics GetPrinterMetrics();

    // Starts a job titled title (Windows-1252) on the selected printer; its surface's font
    // resolution is the printer's vertical resolution. Throws PrinterError.
    void BeginPrintJob(const std::string& title);
    // Ends the job, hands it to the printer and selects the printer again
    // with its settings for the next job. Throws PrinterError with the
    // printer's message when the printer refused the job.
    void EndPrintJob();
    // Ends the job without handing it to the printer (nothing of it is
    // printed) and selects the printer again as EndPrintJob does.
    void DiscardPrintJob();
    // A new sheet in the running job.
    void NewPrintPage();
    // The running job's drawing surface.
    Canvas& PrinterCanvas();
    bool Printing() const { return canvas_ != nullptr; }

    // The selected printer as a CUPS queue that takes a job's PDF from us,
    // with its copy count and collation (paper and title left to the job);
    // none without a printer, or when the user chose settings for it in the
    // settings dialog: those (two-sided printing, colour, tray, the driver's
    // options) live in Qt's printer object, which only Qt's printing hands on.
    std::optional<CupsJobSettings> PdfQueue();

    // The selected printer's copy count, at least 1.
    int GetCopies();
    void SetCopies(int copies);

    // Shows the system's print settings dialog for the selected printer
    // (copies, two-sided printing, colour, tray and the driver's options);
    // what the user accepts there is kept for later jobs on that printer,
    // and nothing is printed. dress, when given, adapts the dialog before it
    // shows (its captions in the program's language). False when the user
    // cancelled or there is no printer.
    bool ShowPrinterProperties(QWidget* parent, const std::function<void(QPrintDialog&)>& dress = {});

private:
    QPrinter& printer();
    void makePrinter(int index);

    PrinterSource source_;
    std::vector<std::string> list_;
    bool listRead_ = false;
    int index_ = -1;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPrinter> chosen_; // the settings the user chose, for chosenFor_
    std::string chosenFor_;
    QPrinter* current_ = nullptr;
    std::unique_ptr<Canvas> canvas_;
    std::string jobPrinter_;
    double paperWidth_ = 0;
    double paperHeight_ = 0;
};

// The process-wide printer service, created on first use.
TRLPrinterWrapper& PrinterWrapper();

} // namespace relata
