/*
 * Runs a small HTTP and IPP server on a loopback port, which serves print clients or fails them in
 * the one way set at construction. One thread accepts connections and gives each its own thread,
 * which reads requests through Connection, takes their payload through Body, has libcups parse the
 * IPP and answers with a fixed printer or job. A mutex guards the lists of sockets and threads,
 * and atomics carry the stop order and the cancellation. Waits for input last 50 ms at a time, so
 * that the destructor can stop and join the threads before it closes their sockets.
 */
#include "tests/cups/FakePrintServer.h"

#include <cups/cups.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

namespace relata::testing {
namespace {

// What Qt's printing needs of a queue to take it as valid: one paper.
constexpr const char* kPpd = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "FAKE.PPD"
*Manufacturer: "Relata"
*Product: "(Fake)"
*ModelName: "Fake PDF"
*ShortNickName: "Fake PDF"
*NickName: "Fake PDF"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 18 577 824"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*DefaultResolution: 300dpi
)ppd";

// Reads a connection with a short wait, so that the server can stop.
class Connection {
public:
    // Borrows both arguments: the socket is not closed here, and the flag must outlive the
    // connection, as the server's own member does.
    Connection(int socket, const std::atomic<bool>& stopping) : socket_(socket), stopping_(stopping) {}

    // More bytes into the buffer; false at the end of the connection.
    bool fill()
    {
        char block[16384];
        while (!stopping_.load()) {
            pollfd waiting{socket_, POLLIN, 0};
            // A timeout and a failed poll both lead back to the loop condition, so a stop is
            // noticed within about 50 ms on a silent connection.
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const ssize_t got = ::recv(socket_, block, sizeof block, 0);
            // 0 means that the client closed its side, a negative value an error; callers treat
            // both as the end.
            if (got <= 0)
                return false;
            buffer_.append(block, static_cast<std::size_t>(got));
            return true;
        }
        return false;
    }
    // Takes one line off the buffer without its CRLF and leaves what follows for the next call.
    // From "A: 1\r\nB: 2\r\n" it returns "A: 1" and keeps "B: 2\r\n". The search covers the whole
    // buffer after each fill, so a CR and LF that arrive in separate blocks are still found. On
    // false, text is left as it was.
    bool line(std::string& text)
    {
        std::size_t end;
        while ((end = buffer_.find("\r\n")) == std::string::npos) {
            if (!fill())
                return false;
        }
        text = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return true;
    }
    // Up to size bytes, at least one; 0 at the end of the connection.
    std::size_t read(char* data, std::size_t size)
    {
        // Waits only when nothing is buffered: the start of a body often arrives in the same block
        // as the headers and must be handed out first.
        if (buffer_.empty() && !fill())
            return 0;
        const std::size_t taken = std::min(size, buffer_.size());
        std::memcpy(data, buffer_.data(), taken);
        buffer_.erase(0, taken);
        return taken;
    }
    void send(const std::string& bytes)
    {
        // A send may take just part of the bytes, so the rest is offered again. MSG_NOSIGNAL turns
        // a client that has gone into an error return; otherwise SIGPIPE would end the whole test
        // process.
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t done = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (done <= 0)
                return;
            sent += static_cast<std::size_t>(done);
        }
    }

private:
    int socket_;
    const std::atomic<bool>& stopping_;
    // Bytes received but not yet taken. Header lines, bodies and the next request on the same
    // connection all come out of it in order.
    std::string buffer_;
};

// A request's body, chunked or of a given length.
class Body {
public:
    // A chunked body starts with left_ at 0, which makes the first read fetch a chunk size. A
    // request with neither header has length 0 and so an empty body.
    Body(Connection& connection, bool chunked, std::int64_t length)
        : connection_(connection), chunked_(chunked), left_(chunked ? 0 : length)
    {
    }
    // Up to size bytes; 0 at its end.
    std::size_t read(char* data, std::size_t size)
    {
        // Between chunks left_ is 0 and the next line holds a hexadecimal size. For
        // "5\r\nhello\r\n0\r\n\r\n" left_ goes from 0 to 5 and, once the data is read, back to 0;
        // the following call meets size 0 and ends the body.
        if (chunked_ && left_ == 0 && !ended_) {
            std::string header;
            if (!connection_.line(header))
                return 0;
            // Parsing stops at the first character that is not a hexadecimal digit, so "1a;x=y"
            // gives 26 and the chunk extension is ignored.
            left_ = std::stoll(header, nullptr, 16);
            // The last chunk is followed by an empty line, which is taken off here. ended_ then
            // keeps a further read from treating the next request's first line as a chunk size.
            if (left_ == 0) {
                std::string trailer;
                connection_.line(trailer);
                ended_ = true;
            }
        }
        if (left_ <= 0)
            return 0;
        // Capped at left_, so that a large caller's buffer cannot swallow the bytes of the
        // following chunk header or request.
        const std::size_t got = connection_.read(data, std::min<std::size_t>(size, static_cast<std::size_t>(left_)));
        left_ -= static_cast<std::int64_t>(got);
        // Each chunk's data is closed by a CRLF of its own, which must be gone before the next
        // size line is read.
        if (chunked_ && left_ == 0) {
            std::string end;
            connection_.line(end);
        }
        return got;
    }
    // Takes the rest of the body off the connection, so that the next line read there is a new
    // request line.
    void drain()
    {
        char block[16384];
        while (read(block, sizeof block) > 0) {
        }
    }

private:
    Connection& connection_;
    bool chunked_;
    std::int64_t left_;
    bool ended_ = false;
};

// The callback through which ippReadIO pulls bytes; context is the Body, whose limit keeps libcups
// from reading past the request.
ssize_t readBody(void* context, ipp_uchar_t* buffer, size_t bytes)
{
    return static_cast<ssize_t>(static_cast<Body*>(context)->read(reinterpret_cast<char*>(buffer), bytes));
}

// The matching callback for ippWriteIO; context is the string that gathers the message, and it
// reports all bytes as written.
ssize_t appendBytes(void* context, ipp_uchar_t* buffer, size_t bytes)
{
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(buffer), bytes);
    return static_cast<ssize_t>(bytes);
}

// Describes the one queue, idle and accepting jobs, with PDF as its format and the same A4 paper
// as the PPD. The separator opens a new attribute group, apart from the operation attributes that
// the response already holds.
void addPrinter(ipp_t* response, int port)
{
    // Carries the port the kernel chose, so that a client following the URI comes back to this
    // server: port 40123 gives a URI that ends in ":40123/printers/relata-fake".
    const std::string uri = "ipp://127.0.0.1:" + std::to_string(port) + "/printers/" + FakePrintServer::kQueue;
    ippAddSeparator(response);
    ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, FakePrintServer::kQueue);
    ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported", nullptr, uri.c_str());
    ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "uri-authentication-supported", nullptr, "none");
    ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "uri-security-supported", nullptr, "none");
    ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, "file:///dev/null");
    ippAddInteger(response, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-type", CUPS_PRINTER_BW);
    ippAddInteger(response, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons", nullptr, "none");
    ippAddBoolean(response, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
    ippAddBoolean(response, IPP_TAG_PRINTER, "printer-is-shared", 0);
    ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-location", nullptr, "test");
    ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr, "Fake PDF");
    ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-make-and-model", nullptr, "Fake PDF");
    ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_MIMETYPE, "document-format-supported", nullptr,
                 "application/pdf");
    ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "media-default", nullptr, "iso_a4_210x297mm");
    ippAddInteger(response, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "queued-job-count", 0);
}

void addJob(ipp_t* response, ipp_jstate_t state, const char* reason)
{
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", FakePrintServer::kJob);
    // The 7 repeats kJob as text, so the two have to be changed together.
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_URI, "job-uri", nullptr, "ipp://127.0.0.1/jobs/7");
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", state);
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-state-reasons", nullptr, reason);
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-k-octets", 0);
}

// Content-Length is what tells the client where the answer ends, as the connection stays open for
// more requests. The body may hold zero bytes, since its size comes from the string and not from a
// terminator.
std::string httpResponse(const char* status, const char* type, const std::string& body)
{
    return std::string("HTTP/1.1 ") + status + "\r\nContent-Type: " + type + "\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// HTTP header names may come in any case, so "content-length:" has to match too.
bool startsWithNoCase(const std::string& text, const char* prefix)
{
    return ::strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

} // namespace

FakePrintServer::FakePrintServer(FakeServerFault fault, std::int64_t documentBytes)
    : fault_(fault), documentBytes_(documentBytes)
{
    // Close-on-exec keeps programs started by a test from inheriting the port.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // A small window, so that a server that stops reading stops the sender soon.
    const int window = 16384;
    ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    // The zeroed address leaves the port at 0, for which the kernel picks a free one; getsockname
    // below reads back which. Servers can thus run side by side without agreeing on a port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, because the loop uses the listening socket and port_ from its first round on.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

FakePrintServer::~FakePrintServer()
{
    stopping_.store(true);
    // Once the acceptor has ended, nothing adds to sockets_ or connections_ any more, and the
    // loops below see them all.
    acceptor_.join();
    std::lock_guard lock(mutex_);
    // Shutting down wakes a thread that is blocked in a send. The lock can be held during the
    // joins because the connection threads never take the mutex.
    for (int socket : sockets_)
        ::shutdown(socket, SHUT_RDWR);
    for (std::thread& connection : connections_)
        connection.join();
    // Closed after the joins, so that no thread still uses a descriptor whose number could be
    // given out again.
    for (int socket : sockets_)
        ::close(socket);
    ::close(listener_);
}

QString FakePrintServer::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

void FakePrintServer::acceptLoop()
{
    while (!stopping_.load()) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        // Closed before it is recorded or gets a thread, so the destructor does not close the same
        // number again.
        if (fault_ == FakeServerFault::ClosesAtOnce) {
            ::close(connection);
            continue;
        }
        std::lock_guard lock(mutex_);
        sockets_.push_back(connection);
        connections_.emplace_back([this, connection] { serve(connection); });
    }
}

// Every way out of a connection ends it; the socket itself is closed with
// the server, so that its number is not taken by another meanwhile.
void FakePrintServer::serve(int socket)
{
    // talk returns from several places, some in the middle of a document; the shutdown after it is
    // what the client notices in each case.
    talk(socket);
    ::shutdown(socket, SHUT_RDWR);
}

void FakePrintServer::talk(int socket)
{
    Connection connection(socket, stopping_);
    // Takes in what comes and stays silent, so the client's sends succeed while its wait for an
    // answer does not end by itself.
    if (fault_ == FakeServerFault::NeverAnswers) {
        while (connection.fill()) {
        }
        return;
    }
    // One round for each request on a connection that is kept open; it ends when the client closes
    // or the server stops.
    for (std::string requestLine; connection.line(requestLine);) {
        bool chunked = false;
        bool expectContinue = false;
        std::int64_t length = 0;
        // The empty line after the headers ends this loop, and the next byte on the connection
        // belongs to the body.
        for (std::string header; connection.line(header) && !header.empty();) {
            // The name with its colon is 15 characters long, and stoll skips the blank after it:
            // "Content-Length: 312" gives 312.
            if (startsWithNoCase(header, "Content-Length:"))
                length = std::stoll(header.substr(15));
            else if (startsWithNoCase(header, "Transfer-Encoding:") && header.find("chunked") != std::string::npos)
                chunked = true;
            else if (startsWithNoCase(header, "Expect:"))
                expectContinue = true;
        }
        // A client that sent Expect may hold its body back until it sees this reply, so it must go
        // out before the body is read.
        if (expectContinue)
            connection.send("HTTP/1.1 100 Continue\r\n\r\n");
        Body body(connection, chunked, length);
        if (startsWithNoCase(requestLine, "GET ")) {
            body.drain();
            connection.send(requestLine.find(".ppd") != std::string::npos
                                ? httpResponse("200 OK", "application/vnd.cups-ppd", kPpd)
                                : httpResponse("404 Not Found", "text/plain", ""));
            continue;
        }
        ipp_t* request = ippNew();
        // IPP_STATE_DATA means that the attributes are complete; for Send-Document, the document's
        // bytes are still waiting in the same body. Any other result ends the connection.
        if (ippReadIO(&body, readBody, 1, nullptr, request) != IPP_STATE_DATA) {
            ippDelete(request);
            return;
        }
        const ipp_op_t operation = ippGetOperation(request);
        if (operation == IPP_OP_SEND_DOCUMENT) {
            if (fault_ == FakeServerFault::CutsDocumentAtFirstByte) {
                char first;
                // Waits until the document really begins; the return then has serve shut the
                // connection down with the rest unsent or unread.
                body.read(&first, 1);
                ippDelete(request);
                return;
            }
            if (fault_ == FakeServerFault::StopsReadingDocument) {
                char block[4096];
                // With documentBytes_ at 10000 the reads ask for at most 4096 bytes each and, near
                // the end, for what is missing. A document shorter than the limit ends the loop at
                // its own end.
                for (std::int64_t taken = 0; taken < documentBytes_;) {
                    const std::size_t got = body.read(block, std::min<std::size_t>(sizeof block, documentBytes_ - taken));
                    if (got == 0)
                        break;
                    taken += static_cast<std::int64_t>(got);
                }
                // Keeps the connection open without reading. The small receive buffer fills up and
                // the sender stalls, where a return would show it a closed connection.
                while (!stopping_.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                ippDelete(request);
                return;
            }
        }
        // KeepsJobHeldIncoming has no branch of its own: its requests all come through here and
        // get ordinary answers. The unread part of the body must go first, or it would be taken
        // for the next request.
        body.drain();
        ipp_t* response = ippNewResponse(request);
        switch (operation) {
        case IPP_OP_CUPS_GET_PRINTERS:
        case IPP_OP_CUPS_GET_DEFAULT:
        case IPP_OP_GET_PRINTER_ATTRIBUTES:
            addPrinter(response, port_);
            break;
        case IPP_OP_CREATE_JOB:
        case IPP_OP_SEND_DOCUMENT:
        case IPP_OP_GET_JOB_ATTRIBUTES:
            // Creating the job, sending its document and asking for its state all give the same
            // held state, so the client never sees the job move on.
            addJob(response, IPP_JSTATE_HELD, "job-incoming");
            break;
        case IPP_OP_CANCEL_JOB:
            // Each Cancel-Job sets the flag anew: id 7 makes it true, another id false.
            cancelled_.store(ippGetInteger(ippFindAttribute(request, "job-id", IPP_TAG_INTEGER), 0) == kJob);
            break;
        // Other operations get a plain success without further attributes.
        default:
            break;
        }
        // Encoded into memory first, because the HTTP header before it needs the size.
        std::string bytes;
        ippWriteIO(&bytes, appendBytes, 1, nullptr, response);
        ippDelete(response);
        ippDelete(request);
        connection.send(httpResponse("200 OK", "application/ipp", bytes));
    }
}

} // namespace relata::testing
