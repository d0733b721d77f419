#pragma once
// A connection of our own to the print server that CUPS_SERVER or the client
// settings name, on which no exchange waits longer than the print time limit
// (RELATA_PRINT_TIMEOUT, in seconds; 30 by default): connecting, sending,
// and waiting for an answer each give up when the limit passes, and the
// connection then says which server did not answer what. libcups's own
// waits are a minute, and each of its steps may retry.

#include <string>

typedef struct _http_s http_t;

namespace relata {

// The print time limit, in seconds: RELATA_PRINT_TIMEOUT when it is a number
// above 0 (written with a point; at most a day), else 30.
double PrintServerTimeout();

// The print server as a user names it: "localhost:631", or the socket's path.
std::string PrintServerName();

class PrintServerConnection {
public:
    // Connects; not connected() when the server cannot be reached in time.
    PrintServerConnection();
    ~PrintServerConnection();
    PrintServerConnection(const PrintServerConnection&) = delete;
    PrintServerConnection& operator=(const PrintServerConnection&) = delete;

    // The connection, or null when it could not be made.
    http_t* http() const { return http_; }
    bool connected() const { return http_ != nullptr; }

    // What the exchanges from now on do, for the message when they fail:
    // "creating the print job".
    void Doing(const char* what) { doing_ = what; }
    bool TimedOut() const { return timedOut_; }

    // Why the last exchange failed, naming the server and, after a wait
    // that ran out, what it did not answer; with what to do. With
    // serverWords, a refusal the server answered is told in its own words
    // (CUPS's last error of this thread).
    std::string Failure(bool serverWords = true) const;

    void Close();

private:
    static int onTimeout(http_t* http, void* connection);

    http_t* http_ = nullptr;
    const char* doing_ = "connecting";
    bool timedOut_ = false;
};

// Asks the server a small question (its default queue) on a connection of
// its own, within the time limit: empty when it answers, whatever the answer;
// else why not, naming the server ("The print server localhost:631 cannot be
// reached: Connection refused. ..." / "... did not answer within 30 s while
// listing the printers. ..." / "... ended the connection ...").
std::string AskPrintServer(const char* doing = "listing the printers");

} // namespace relata
