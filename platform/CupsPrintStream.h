#pragma once
// One print job handed to a CUPS queue as a PDF document while the document
// is written: the job is created when the stream is made, every block written
// goes to the print server at once, and the job prints when the stream
// finishes, or is dropped, with nothing printed, when it is cancelled (or
// destroyed unfinished). The stream has a connection of its own, so that a
// job can run on any thread.

#include <QIODevice>

#include <exception>
#include <string>

typedef struct _http_s http_t;

namespace relata {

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

    // Ends the document: the job prints. Throws PrinterRefusedError when the
    // server does not take it.
    void Finish();
    // Drops the job: nothing of it prints.
    void Cancel();

    // Why the last write failed (a PrinterRefusedError), or none: a writer
    // reports a failed write in its own words, which name no printer.
    std::exception_ptr WriteError() const { return writeError_; }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 size) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    [[noreturn]] void refuse();
    void closeConnection();

    std::string printer_;
    http_t* http_ = nullptr;
    int job_ = 0;
    bool open_ = false; // the document is open on the server
    std::exception_ptr writeError_;
};

} // namespace relata
