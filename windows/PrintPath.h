#pragma once
// What the preview's print command does: reset the shared print settings,
// show the print dialog and print the chosen pages through the chosen print
// filter, or the default one.

#include <memory>

class QWidget;

namespace relata {

class TRLGraphicStorage;

// The whole print path with SharedPrintParams(); errors are shown in a box.
// pageInView (from 1) is the page "Seleção" prints; 0 leaves the from box as
// it is.
void RunPrintPath(QWidget* parent, const std::shared_ptr<TRLGraphicStorage>& storage, int pageInView = 0);

// The preview's printer settings command: the system's print settings for
// the selected printer, kept for later jobs of this run.
void RunPrinterSetup(QWidget* parent);

} // namespace relata
