#pragma once
// A product table saved from the preview: written on a thread of its own
// under the saves' progress window (its caption "Salvando o relatório...",
// the products written of the total, Cancelar). In the foreground that
// window is modal while the preview goes on painting; in the background the
// preview stays free to use. Cancelar, at any moment, leaves the old file as
// it was and nothing behind. One product table runs at a time: they all read
// the same data.

#include <QString>

#include <exception>
#include <functional>

namespace relata {

struct ProductTableOutput;

// How a product table run in the background is told, on the main thread,
// when it has ended.
struct ProductTableRunEnd {
    std::function<void(const QString& warning)> warned; // a warning of the write (products without a price)
    std::function<void(std::exception_ptr error)> failed; // never after Cancelar
};

// Writes output's products to fileName. In the foreground returns the
// write's warning (empty when none) once it has ended, or throws its error;
// after Cancelar it returns with nothing to tell. In the background returns an empty warning at once
// and end hears how the run ends. While another product table runs, throws
// the refusal, in the user's language, naming the one that runs.
QString RunProductTable(const ProductTableOutput& output, const QString& fileName, bool inBackground,
                        ProductTableRunEnd end = {});

// True while a product table is being written.
bool ProductTableRunning();

// Waits until a product table written in the background has ended and has
// been told: the main thread handles its events meanwhile, so the run's
// progress window shows and its Cancelar works.
void WaitForProductTableRun();

// Stops a product table being written, as Cancelar does, and waits for it
// to end; its end is not told.
void CancelProductTableRun();

} // namespace relata
