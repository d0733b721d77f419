/*
 * Talks to the CUPS server under one time limit and puts a failure into words. A connection takes
 * its limit from the environment, and its time-out callback marks it when a wait runs out.
 * Failure() then combines that mark, CUPS's last error on this thread and a fresh trial connection
 * to choose the message, so it must be called before another CUPS request replaces that error.
 * AskPrintServer() runs the whole course once on a connection of its own.
 */
#include "platform/PrintServerConnection.h"

#include "core/ProgramMessages.h"

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace relata {
namespace {

constexpr double kDefaultTimeout = 30;
// A day: beyond it a wait in milliseconds no longer fits libcups's int.
constexpr double kLongestTimeout = 86400;

bool isSocketPath(const std::string& server)
{
    return !server.empty() && server.front() == '/';
}

// Connects to the print server as CUPS would, for the system's own reason
// when that fails (CUPS reports every failure as "Host is down"): empty when
// the server takes the connection.
std::string connectionProblem(const std::string& server, int port, int waitMs)
{
    // Returns 0 or an errno value. The socket is made non-blocking so that poll, not the system's
    // own connect time-out, decides how long to wait.
    const auto reachedWithin = [waitMs](int descriptor, const sockaddr* address, socklen_t length) -> int {
        ::fcntl(descriptor, F_SETFL, O_NONBLOCK);
        if (::connect(descriptor, address, length) == 0)
            return 0;
        if (errno != EINPROGRESS)
            return errno;
        pollfd waiting{descriptor, POLLOUT, 0};
        if (::poll(&waiting, 1, waitMs) != 1)
            return ETIMEDOUT;
        // Writable means only that the attempt has ended; SO_ERROR tells whether it succeeded.
        int error = 0;
        socklen_t size = sizeof error;
        ::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &size);
        return error;
    };
    int error = 0;
    if (isSocketPath(server)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts zeroed and its last byte is never written, so the path stays
        // terminated.
        std::strncpy(address.sun_path, server.c_str(), sizeof address.sun_path - 1);
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        error = descriptor < 0 ? errno : reachedWithin(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address);
        if (descriptor >= 0)
            ::close(descriptor);
        return error == 0 ? std::string() : std::strerror(error);
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Name lookup has its own error codes, which strerror would misread.
    if (const int status = ::getaddrinfo(server.c_str(), std::to_string(port).c_str(), &hints, &found); status != 0)
        return ::gai_strerror(status);
    // Nonzero so that the loop starts. It ends at the first address that accepts; if none does,
    // the last one's error is reported. Each address gets the full wait.
    error = EHOSTUNREACH;
    for (const addrinfo* address = found; address && error != 0; address = address->ai_next) {
        const int descriptor = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        error = descriptor < 0 ? errno : reachedWithin(descriptor, address->ai_addr, address->ai_addrlen);
        if (descriptor >= 0)
            ::close(descriptor);
    }
    ::freeaddrinfo(found);
    return error == 0 ? std::string() : std::strerror(error);
}

int timeoutMs()
{
    // 2.5 s becomes 2500; the longest limit, 86400 s, becomes 86400000, which fits an int.
    return static_cast<int>(std::lround(PrintServerTimeout() * 1000));
}

// "30 s", "2.5 s", whatever the regional settings.
std::string secondsText(double seconds)
{
    char text[32];
    // to_chars writes no terminating zero, hence the string built from the two ends.
    const auto end = std::to_chars(text, text + sizeof text, seconds).ptr;
    return std::string(text, end) + " s";
}

// The statuses libcups gives a connection that failed, rather than an
// answer of the server's.
bool connectionStatus(ipp_status_t status)
{
    // A success status counts too: when an exchange failed all the same, it holds no refusal to
    // quote.
    return status <= IPP_STATUS_OK_EVENTS_COMPLETE || status == IPP_STATUS_ERROR_INTERNAL
        || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
}

std::string unreachable(const std::string& reason)
{
    return Message(MessageKey::MsgPrintServerUnreachable, {PrintServerName(), reason});
}

} // namespace

double PrintServerTimeout()
{
    const char* setting = std::getenv("RELATA_PRINT_TIMEOUT");
    if (!setting || !*setting)
        return kDefaultTimeout;
    // A setting is written with a point whatever the regional settings.
    const char* end = setting + std::strlen(setting);
    double seconds = 0;
    const auto [stop, error] = std::from_chars(setting, end, seconds);
    // The whole text must be a number: "2,5" and "30s" stop early and give the default, as do
    // "inf", "nan", 0 and negative values. 100000 is cut to 86400.
    const bool valid = error == std::errc() && stop == end && std::isfinite(seconds) && seconds > 0;
    return valid ? std::min(seconds, kLongestTimeout) : kDefaultTimeout;
}

std::string PrintServerName()
{
    const std::string server = cupsServer();
    return isSocketPath(server) ? server : server + ":" + std::to_string(ippPort());
}

PrintServerConnection::PrintServerConnection()
{
    // On failure this gives null, which connected() reports and Failure() explains.
    http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, timeoutMs(), nullptr);
    if (http_)
        httpSetTimeout(http_, PrintServerTimeout(), onTimeout, this);
}

PrintServerConnection::~PrintServerConnection()
{
    Close();
}

void PrintServerConnection::Close()
{
    if (http_)
        httpClose(http_);
    // Lets the destructor run after an explicit Close() without closing twice.
    http_ = nullptr;
}

// libcups asks whether to wait on once a wait has lasted the limit: never.
int PrintServerConnection::onTimeout(http_t*, void* connection)
{
    // Nothing clears the mark, so after one time-out Failure() reports a time-out for the rest of
    // this object's life.
    static_cast<PrintServerConnection*>(connection)->timedOut_ = true;
    return 0;
}

std::string PrintServerConnection::Failure(bool serverWords) const
{
    // Tested first, because a wait that ran out explains the failure better than whatever error
    // CUPS recorded after it.
    if (timedOut_)
        return Message(MessageKey::MsgPrintServerNoAnswer,
                       {PrintServerName(), secondsText(PrintServerTimeout()), doing_});
    if (!http_) {
        // A second attempt, made only to learn the system's reason. If that one gets through,
        // CUPS's own words are used.
        const std::string reason = connectionProblem(cupsServer(), ippPort(), timeoutMs());
        return unreachable(reason.empty() ? std::string(cupsLastErrorString()) : reason);
    }
    if (serverWords && !connectionStatus(cupsLastError()))
        return cupsLastErrorString();
    // The server is gone, or took the connection and dropped it.
    if (const std::string reason = connectionProblem(cupsServer(), ippPort(), timeoutMs()); !reason.empty())
        return unreachable(reason);
    // The server still accepts connections, so this exchange alone was cut off. The system's error
    // is added if there is one, but not ETIMEDOUT, since no time-out was marked.
    const int error = httpError(http_);
    const std::string why = error != 0 && error != ETIMEDOUT ? std::string(": ") + std::strerror(error) : std::string();
    return Message(MessageKey::MsgPrintServerEnded, {PrintServerName(), doing_, why});
}

std::string AskPrintServer(const char* doing)
{
    PrintServerConnection connection;
    // Set before the connection is checked, so that a time-out message names this task instead of
    // "connecting".
    connection.Doing(doing);
    if (!connection.connected())
        return connection.Failure();
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    // cupsDoRequest frees the request itself; only the response is left to delete.
    ipp_t* response = cupsDoRequest(connection.http(), request, "/");
    if (response) {
        ippDelete(response);
        return {};
    }
    // An answer without a queue ("no default destination") is an answer.
    if (!connection.TimedOut() && !connectionStatus(cupsLastError()))
        return {};
    // Refusals have already returned as answers, so there are no server words to quote here.
    return connection.Failure(false);
}

} // namespace relata
