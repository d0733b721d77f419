/*
 * Turns a refused or short write into readable text, taking errno before the device's own message.
 */
#include "core/DeviceWrite.h"

#include <QIODevice>
#include <QString>

#include <cerrno>
#include <cstring>

namespace relata {

std::string WriteToDevice(QIODevice& device, const char* data, qint64 size)
{
    // Successful calls leave errno untouched, so an older failure's value could pass for this
    // one's reason.
    errno = 0;
    if (device.write(data, size) == size)
        return {};
    return WriteFailureReason(device, errno);
}

std::string WriteFailureReason(const QIODevice& device, int error)
{
    if (error != 0)
        return QString::fromLocal8Bit(std::strerror(error)).toStdString();
    const QString own = device.errorString();
    return own.isEmpty() ? std::string("the device refused the bytes") : own.toStdString();
}

} // namespace relata
