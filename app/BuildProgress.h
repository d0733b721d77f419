#pragma once
// The progress window while the pages are built: "Preparando o relatório...",
// "Aguarde..." and then "Página" n after each record, a bar over the record
// count, and "Cancelar", which stops the build at its next check.

#include "platform/ProgressWindow.h"

#include <atomic>

namespace relata {

class BuildProgress {
public:
    BuildProgress();
    BuildProgress(const BuildProgress&) = delete;
    BuildProgress& operator=(const BuildProgress&) = delete;

    // The bar's range: 0 to the number of records.
    void Start(int recordCount);
    // One record is done on page pageNumber; lets the window handle the
    // user's clicks, so a cancel shows in Canceled() right after.
    void RecordDone(int pageNumber);
    bool Canceled() const { return canceled_; }

    ProgressWindow& Window() { return window_; }

private:
    ProgressWindow window_;
    std::atomic<bool> canceled_ = false;
};

} // namespace relata
