/*
 * Thin forwards to QCoreApplication that keep no state; windows count as available only under a
 * QApplication instance.
 */
#include "platform/ApplicationEvents.h"

#include <QApplication>

namespace relata {

void ProcessMessages()
{
    QCoreApplication::processEvents();
}

bool ApplicationTerminating()
{
    return QCoreApplication::closingDown();
}

bool WindowsAvailable()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace relata
