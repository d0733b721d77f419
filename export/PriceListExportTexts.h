#pragma once
// The texts of the price list's export that need no build: the name its
// page file is written under and the account of a failed start-up. The
// command line reads them without the report library (and so without Qt Gui).

#include <QString>

#include <exception>

namespace relata {

// output, with ".rpf" added when its file name has no extension.
QString PriceListOutputName(const QString& output);

// The text of the error box that ends a failed start-up: the error's class
// and its message ("EDBEngineError: ...").
QString StartupErrorText(const std::exception& error);

} // namespace relata
