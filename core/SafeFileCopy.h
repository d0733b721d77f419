#pragma once
// A file copied to a name of the user's choice as the program writes its own
// outputs (SafeFileWriter): the target holds the old file or the whole copy,
// never a part, and a failed copy leaves nothing behind.

#include <QString>

namespace relata {

// Copies source to target. Throws FileError naming source (it cannot be read)
// or target (it cannot be written), with the system's reason.
void CopyFileSafely(const QString& source, const QString& target);

} // namespace relata
