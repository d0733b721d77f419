#pragma once
// The messages of the print and save paths that the locale texts do not
// hold, in one place.

#include <QString>

namespace relata {

inline QString MessageNoFileName()
{
    return QStringLiteral("Type the name of the file to save to.");
}

inline QString MessageNoPrinter()
{
    return QStringLiteral("There is no printer on this system. Install a printer, then try again.");
}

} // namespace relata
