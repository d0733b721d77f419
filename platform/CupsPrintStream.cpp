#include "platform/CupsPrintStream.h"

#include "core/ProgramMessages.h"

#include "core/Cp1252.h"
#include "platform/PrintServerConnection.h"
#include "platform/PrinterWrapper.h"

#include <cups/cups.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <sys/socket.h>
#include <thread>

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

// The job's state as the server words it.
const char* stateWord(int state)
{
    switch (state) {
    case IPP_JSTATE_PENDING: return "pending";
    case IPP_JSTATE_HELD: return "held";
    case IPP_JSTATE_PROCESSING: return "processing";
    case IPP_JSTATE_STOPPED: return "stopped";
    case IPP_JSTATE_CANCELED: return "canceled";
    case IPP_JSTATE_ABORTED: return "aborted";
    case IPP_JSTATE_COMPLETED: return "completed";
    default: return "in an unknown state";
    }
}

// Why a finished job as the server holds it will not print; empty when it
// is one to print (pending, processing, completed, or held for a reason of
// its own, such as a time to print at).
std::string jobStateProblem(ipp_t* response, int job)
{
    const std::string named = "job " + std::to_string(job) + " is ";
    const std::string where = " at the print server " + PrintServerName();
    ipp_attribute_t* stateAttribute = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
    if (!stateAttribute)
        return "the print server " + PrintServerName() + " did not tell the state of job " + std::to_string(job)
            + ", so it cannot be known to print";
    const int state = ippGetInteger(stateAttribute, 0);
    std::string reasons;
    bool incoming = false;
    if (ipp_attribute_t* reasonAttribute = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(reasonAttribute); ++i) {
            const std::string reason = ippGetString(reasonAttribute, i, nullptr);
            incoming = incoming || reason == "job-incoming";
            reasons += (reasons.empty() ? "" : ", ") + reason;
        }
    }
    if (state == IPP_JSTATE_PENDING || state == IPP_JSTATE_PROCESSING || state == IPP_JSTATE_COMPLETED
        || (state == IPP_JSTATE_HELD && !incoming))
        return {};
    if (state == IPP_JSTATE_HELD) {
        ipp_attribute_t* size = ippFindAttribute(response, "job-k-octets", IPP_TAG_INTEGER);
        const std::string kilobytes = size ? std::to_string(ippGetInteger(size, 0)) + " kB" : "part";
        return named + "held" + where + " as incoming, with " + kilobytes
            + " of its document: the server did not get the whole document, and the job would never print. "
              "Print again; if it happens again, check the print server";
    }
    return named + stateWord(state) + where + (reasons.empty() ? "" : " (" + reasons + ")")
        + ". Check the printer (lpstat -p), then print again";
}

// Cancels job on a connection of its own (the job's may be busy or broken),
// within the time limit; a server that does not answer leaves the job to
// its own time-outs, and nothing of it prints.
void cancelAtServer(const std::string& printer, int job)
{
    PrintServerConnection connection;
    connection.Doing("cancelling the print job");
    if (connection.connected())
        cupsCancelJob2(connection.http(), printer.c_str(), job, 0);
}

} // namespace

CupsPrintStream::CupsPrintStream(const CupsJobSettings& settings)
    : printer_(settings.printer), server_(std::make_unique<PrintServerConnection>())
{
    if (!server_->connected())
        throw PrinterRefusedError(printer_, server_->Failure());
    http_t* http = server_->http();
    JobOptions options;
    fillOptions(options, settings);
    server_->Doing("reading the queue's options");
    options.addDefaultsOf(http, printer_);
    if (server_->TimedOut())
        refuse();
    const std::string title = fromCp1252(settings.title).toStdString();
    server_->Doing("creating the print job");
    job_ = cupsCreateJob(http, printer_.c_str(), title.c_str(), options.count, options.options);
    if (job_ == 0)
        refuse();
    server_->Doing("starting the job's document");
    if (cupsStartDocument(http, printer_.c_str(), job_, title.c_str(), CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE)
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
    refuse(server_->Failure());
}

void CupsPrintStream::refuse(const std::string& reason)
{
    Cancel();
    closeConnection();
    throw PrinterRefusedError(printer_, reason);
}

void CupsPrintStream::closeConnection()
{
    server_->Close();
    open_ = false;
}

void CupsPrintStream::waitIfTerminating() const
{
    while (terminating_.load())
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

qint64 CupsPrintStream::readData(char*, qint64)
{
    return -1;
}

// Each block goes out at once: a writer hands over a page's bytes when the
// page is done, and the server is to have them then, not when more follow.
qint64 CupsPrintStream::writeData(const char* data, qint64 size)
{
    waitIfTerminating();
    if (!open_ || writeError_)
        return -1;
    server_->Doing("sending the job's document");
    http_t* http = server_->http();
    const http_status_t status = cupsWriteRequestData(http, data, static_cast<std::size_t>(size));
    if (status != HTTP_STATUS_CONTINUE || httpFlushWrite(http) < 0) {
        waitIfTerminating();
        // A status of its own is the server's early answer; else the
        // connection failed, whatever CUPS's last error still says.
        const std::string reason = server_->Failure(status != HTTP_STATUS_CONTINUE && status != HTTP_STATUS_ERROR);
        writeError_ = std::make_exception_ptr(PrinterRefusedError(printer_, reason));
        setErrorString(QString::fromStdString(reason));
        return -1;
    }
    return size;
}

void CupsPrintStream::Finish()
{
    waitIfTerminating();
    if (writeError_)
        std::rethrow_exception(writeError_);
    if (!open_)
        throw PrinterError(Message(MessageKey::MsgPrintJobNotOpen, {printer_}));
    QIODevice::close();
    server_->Doing("finishing the job's document");
    // cupsFinishDocument's own status is CUPS's last error of this thread,
    // which a lost answer leaves as it was: "successful-ok" from creating
    // the job. The answer itself is what tells.
    // (cupsGetResponse ends the document's last block itself.)
    ipp_t* answer = cupsGetResponse(server_->http(), ("/printers/" + printer_).c_str());
    waitIfTerminating();
    if (!answer)
        refuse(server_->Failure(false));
    const ipp_status_t status = ippGetStatusCode(answer);
    ippDelete(answer);
    if (status > IPP_STATUS_OK_EVENTS_COMPLETE)
        refuse();
    open_ = false;
    checkJobState();
    job_ = 0;
    closeConnection();
}

// The server's answer to the document is not the last word: a server that
// lost the document may still answer it, so the job is asked after.
void CupsPrintStream::checkJobState()
{
    const int job = job_.load();
    server_->Doing("reading the job's state");
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    static const char* const attributes[] = {"job-state", "job-state-reasons", "job-k-octets"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, attributes);
    ipp_t* response = cupsDoRequest(server_->http(), request, "/jobs/");
    waitIfTerminating();
    if (!response)
        refuse();
    const ipp_status_t status = ippGetStatusCode(response);
    // A server that keeps no history forgets a job once it has printed.
    std::string problem;
    if (status == IPP_STATUS_ERROR_NOT_FOUND)
        problem.clear();
    else if (status > IPP_STATUS_OK_EVENTS_COMPLETE)
        problem = cupsLastErrorString();
    else
        problem = jobStateProblem(response, job);
    ippDelete(response);
    if (!problem.empty())
        refuse(problem);
}

void CupsPrintStream::Cancel()
{
    const int job = job_.load();
    if (job == 0) {
        closeConnection();
        return;
    }
    // The job goes first, while its document is still open: a connection
    // that ends where a block of the document ends may be taken by the
    // server for a document that ends there. The document's connection is
    // then left with a block that never comes, and closed.
    cancelAtServer(printer_, job);
    if (open_ && server_->connected()) {
        static constexpr char kUnfinishedBlock[] = "7fffffff\r\n";
        ::send(httpGetFd(server_->http()), kUnfinishedBlock, sizeof kUnfinishedBlock - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    closeConnection();
    QIODevice::close();
    job_ = 0;
}

void CupsPrintStream::CancelForTermination()
{
    terminating_.store(true);
    if (const int job = job_.load(); job != 0)
        cancelAtServer(printer_, job);
}

} // namespace relata
