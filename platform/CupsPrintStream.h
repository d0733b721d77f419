#pragma once
// One print job handed to a CUPS queue as a PDF document while the document
// is written: the job is created when the stream is made, every block written
// goes to the print server at once, and the job prints when the stream
// finishes, or is dropped, with nothing printed, when it is cancelled (or
// destroyed unfinished). The stream has a connection of its own, so that a
// job can run on any thread; no call on it waits for the server longer than
// the print time limit (PrintServerConnection.h).
//
// A job counts as printed only when the server has its whole document and,
// asked afterwards, holds the job as one to print: pending, processing,
// completed, or held for a reason of its own. A job it holds as still
// incoming, or has stopped, cancelled or aborted, is a failure, and the job
// is cancelled.

#include <QIODevice>

#include <atomic>
#include <exception>
#include <memory>
#include <string>

namespace relata {

class PrintServerConnection;

// What a job asks of the queue.
struct CupsJobSettings {
    std::string printer; // the queue's name
    std::string title;   // Windows-1252
    int copies = 1;
    bool collate = true; // copies as whole sets, else each sheet n times
    double paperWidth = 0; // mm, portrait sense; 0 leaves the queue's paper
    double paperHeight = 0;
    bool landscape = false;
};

class CupsPrintStream : public QIODevice {
public:
    // Creates the job and opens its document. Throws PrinterRefusedError with
    // the server's words, or with why the server cannot be reached.
    explicit CupsPrintStream(const CupsJobSettings& settings);
    ~CupsPrintStream() override;
    CupsPrintStream(const CupsPrintStream&) = delete;
    CupsPrintStream& operator=(const CupsPrintStream&) = delete;

    // Ends the document and reads the job's state back: the job prints.
    // Throws PrinterRefusedError when the server does not take it whole.
    void Finish();
    // Drops the job: nothing of it prints. The job is cancelled at the
    // server before its document's connection closes, so that the server
    // never takes a document cut short for a whole one.
    void Cancel();
    // Cancels the job at the server from another thread while this one may
    // still be writing, for a program that ends at once afterwards (on a
    // termination signal): every later write or Finish on the stream waits
    // for that end, so that the document is never completed and the job
    // never reported otherwise.
    void CancelForTermination();

    // Why the last write failed (a PrinterRefusedError), or none: a writer
    // reports a failed write in its own words, which name no printer.
    std::exception_ptr WriteError() const { return writeError_; }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 size) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    [[noreturn]] void refuse();
    [[noreturn]] void refuse(const std::string& reason);
    void checkJobState();
    void closeConnection();
    void waitIfTerminating() const;

    std::string printer_;
    std::unique_ptr<PrintServerConnection> server_;
    std::atomic<int> job_{0};
    bool open_ = false; // the document is open on the server
    std::atomic<bool> terminating_{false};
    std::exception_ptr writeError_;
};

} // namespace relata
