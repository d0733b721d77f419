#include "platform/CupsPrintStream.h"

#include "core/Cp1252.h"
#include "platform/PrinterWrapper.h"

#include <cups/cups.h>

#include <cmath>
#include <cstring>
#include <sys/socket.h>

namespace relata {
namespace {

// The job's options, which the caller frees with cupsFreeOptions.
struct JobOptions {
    int count = 0;
    cups_option_t* options = nullptr;

    JobOptions() = default;
    JobOptions(const JobOptions&) = delete;
    JobOptions& operator=(const JobOptions&) = delete;
    ~JobOptions() { cupsFreeOptions(count, options); }

    void add(const char* name, const char* value) { count = cupsAddOption(name, value, count, &options); }
    void add(const char* name, int value) { count = cupsAddIntegerOption(name, value, count, &options); }
    // The user's own defaults for the queue (lpoptions), where the job sets
    // nothing else, as the lp command takes them.
    void addDefaultsOf(http_t* http, const std::string& printer)
    {
        cups_dest_t* dest = cupsGetNamedDest(http, printer.c_str(), nullptr);
        if (!dest)
            return;
        for (int i = 0; i < dest->num_options; ++i) {
            if (!cupsGetOption(dest->options[i].name, count, options))
                add(dest->options[i].name, dest->options[i].value);
        }
        cupsFreeDests(1, dest);
    }
};

// The paper by its PWG name ("iso_a4_210x297mm"), a size of its own when no
// standard one matches.
std::string mediaName(double width, double height)
{
    const pwg_media_t* media = pwgMediaForSize(static_cast<int>(std::lround(width * 100)),
                                               static_cast<int>(std::lround(height * 100)));
    return media && media->pwg ? std::string(media->pwg) : std::string();
}

void fillOptions(JobOptions& options, const CupsJobSettings& settings)
{
    options.add("copies", settings.copies);
    options.add("multiple-document-handling", settings.collate ? "separate-documents-collated-copies"
                                                               : "separate-documents-uncollated-copies");
    if (settings.paperWidth > 0 && settings.paperHeight > 0) {
        if (const std::string media = mediaName(settings.paperWidth, settings.paperHeight); !media.empty())
            options.add("media", media.c_str());
    }
    options.add("orientation-requested", settings.landscape ? IPP_ORIENT_LANDSCAPE : IPP_ORIENT_PORTRAIT);
}

// A write that the connection did not take sets no CUPS error of its own:
// the reason is the server's, when it is gone, else the connection's.
std::string connectionLost(http_t* http)
{
    if (std::string problem = PrintServerProblem(); !problem.empty())
        return problem;
    const int error = httpError(http);
    const std::string why = error != 0 ? std::string(": ") + std::strerror(error) : std::string();
    return "the print server ended the connection" + why
        + ". Check that the print service (CUPS) is running, then try again.";
}

// A connection of its own to the server CUPS_SERVER or the client settings name.
http_t* connectToServer()
{
    return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
}

} // namespace

CupsPrintStream::CupsPrintStream(const CupsJobSettings& settings) : printer_(settings.printer)
{
    http_ = connectToServer();
    if (!http_) {
        const std::string problem = PrintServerProblem();
        throw PrinterRefusedError(printer_, problem.empty() ? std::string(cupsLastErrorString()) : problem);
    }
    JobOptions options;
    fillOptions(options, settings);
    options.addDefaultsOf(http_, printer_);
    const std::string title = fromCp1252(settings.title).toStdString();
    job_ = cupsCreateJob(http_, printer_.c_str(), title.c_str(), options.count, options.options);
    if (job_ == 0)
        refuse();
    if (cupsStartDocument(http_, printer_.c_str(), job_, title.c_str(), CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE)
        refuse();
    open_ = true;
    QIODevice::open(QIODevice::WriteOnly);
}

CupsPrintStream::~CupsPrintStream()
{
    if (job_ != 0)
        Cancel();
    closeConnection();
}

void CupsPrintStream::refuse()
{
    const std::string reason = LastCupsFailure();
    if (job_ != 0)
        Cancel();
    closeConnection();
    throw PrinterRefusedError(printer_, reason);
}

void CupsPrintStream::closeConnection()
{
    if (http_)
        httpClose(http_);
    http_ = nullptr;
    open_ = false;
}

qint64 CupsPrintStream::readData(char*, qint64)
{
    return -1;
}

// Each block goes out at once: a writer hands over a page's bytes when the
// page is done, and the server is to have them then, not when more follow.
qint64 CupsPrintStream::writeData(const char* data, qint64 size)
{
    if (!open_ || writeError_)
        return -1;
    const http_status_t status = cupsWriteRequestData(http_, data, static_cast<std::size_t>(size));
    if (status != HTTP_STATUS_CONTINUE || httpFlushWrite(http_) < 0) {
        const std::string reason = status == HTTP_STATUS_CONTINUE || status == HTTP_STATUS_ERROR
            ? connectionLost(http_)
            : std::string(cupsLastErrorString());
        writeError_ = std::make_exception_ptr(PrinterRefusedError(printer_, reason));
        setErrorString(QString::fromStdString(reason));
        return -1;
    }
    return size;
}

void CupsPrintStream::Finish()
{
    if (writeError_)
        std::rethrow_exception(writeError_);
    if (!open_)
        throw PrinterError("The print job on " + printer_ + " is not open.");
    open_ = false;
    QIODevice::close();
    const ipp_status_t status = cupsFinishDocument(http_, printer_.c_str());
    if (status > IPP_STATUS_OK_EVENTS_COMPLETE)
        refuse();
    job_ = 0;
    closeConnection();
}

void CupsPrintStream::Cancel()
{
    if (job_ == 0)
        return;
    // The document under way cannot be ended short on its connection:
    // dropping the connection aborts it, and a fresh one cancels the job.
    closeConnection();
    QIODevice::close();
    if (http_t* http = connectToServer()) {
        cupsCancelJob2(http, printer_.c_str(), job_, 0);
        httpClose(http);
    }
    job_ = 0;
}

} // namespace relata
