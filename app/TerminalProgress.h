#pragma once
// The progress of a filter run on a terminal: the run's caption ("Salvando o
// relatório...") and a page count that updates in place on one line.

#include "filters/FilterProgress.h"

class QTextStream;

namespace relata {

class TerminalProgress : public FilterProgress {
public:
    // Writes to stream, which must outlive the progress.
    explicit TerminalProgress(QTextStream& stream) : stream_(stream) {}

    void open(const std::string& caption, std::function<void()> onCancel) override;
    void init(int pageCount) override;
    void step() override;
    void close() override;

private:
    void show();

    QTextStream& stream_;
    std::string caption_;
    int pageCount_ = 0;
    int done_ = 0;
    bool shown_ = false;
};

} // namespace relata
