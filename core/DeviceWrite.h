#pragma once
// Writing bytes to a device with the system's reason when it refuses them.
// Qt keeps no reason for a write that the disk took only in part (a file
// filling the disk's last block, a file-size limit): its errorString() is
// then "Unknown error". The reason is the errno of the failing write, taken
// at once, before anything else can change it.

#include <QtGlobal>

#include <string>

class QIODevice;

namespace relata {

// Writes size bytes of data to device. Returns an empty text when all were
// written, else why not: "No space left on device", "Broken pipe", ...
std::string WriteToDevice(QIODevice& device, const char* data, qint64 size);

// The system's text for errno value error ("File too large"); the device's
// own text when error is 0.
std::string WriteFailureReason(const QIODevice& device, int error);

} // namespace relata
