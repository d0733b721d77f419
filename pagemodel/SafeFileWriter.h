#pragma once
// Writes a file so that a failed run never destroys the file the user had:
// the bytes go to a new temporary file beside the target, which replaces the
// target only on Commit(). Without Commit() the temporary file is removed and
// the old file is left untouched.

#include <QFile>
#include <QString>

namespace relata {

class SafeFileWriter {
public:
    // Creates the temporary file in the target's folder (exclusively, owner
    // only). Throws FileError naming the target when that is not possible.
    explicit SafeFileWriter(const QString& target);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    QFile& file() { return file_; }
    const QString& target() const { return target_; }

    // Flushes and closes the file, gives it the target's permissions (or the
    // usual ones for a new file) and renames it over the target.
    void Commit();

private:
    QString target_;
    QFile file_;
    bool committed_ = false;
};

} // namespace relata
