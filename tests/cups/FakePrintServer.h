#pragma once
// A print server of the test's own on the loopback, speaking just enough
// HTTP and IPP for libcups and Qt's printing to list its one queue and send
// it a job, and misbehaving in one chosen way: it never answers, closes every
// connection at once, stops reading a job's document after some bytes, cuts
// the document at its first byte, or answers every step but keeps the job
// held as incoming, as a server does that never got the document.

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace relata::testing {

enum class FakeServerFault {
    NeverAnswers,           // accepts, reads everything, writes nothing
    ClosesAtOnce,           // accepts and closes
    StopsReadingDocument,   // takes documentBytes of a document, then reads no more and never answers
    CutsDocumentAtFirstByte, // closes the document's connection as its first byte arrives
    KeepsJobHeldIncoming,   // answers every step; the job's state stays held, incoming, 0 kB
};

class FakePrintServer {
public:
    static constexpr const char* kQueue = "relata-fake";
    static constexpr int kJob = 7;

    explicit FakePrintServer(FakeServerFault fault, std::int64_t documentBytes = 0);
    ~FakePrintServer();
    FakePrintServer(const FakePrintServer&) = delete;
    FakePrintServer& operator=(const FakePrintServer&) = delete;

    // "127.0.0.1:PORT", for CUPS_SERVER.
    QString address() const;
    // Whether a Cancel-Job for kJob came.
    bool jobCancelled() const { return cancelled_.load(); }

private:
    void acceptLoop();
    void serve(int connection);
    void talk(int connection);

    FakeServerFault fault_;
    std::int64_t documentBytes_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> cancelled_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::vector<int> sockets_;
};

} // namespace relata::testing
