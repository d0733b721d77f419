#pragma once
// Writes a file so that a failed or killed run never destroys the file the
// user had and leaves nothing behind:
// - the bytes go to a file without a name in the target's folder (O_TMPFILE),
//   which gets the target's name only on Commit(); where the file system has
//   no unnamed files, to a hidden temporary file beside the target instead,
//   removed unless committed;
// - a symbolic link at the target is followed: the file it points to is
//   replaced and the link stays;
// - a target that exists and is not a regular file (a FIFO, a device such as
//   /dev/null, /dev/stdout whatever it leads to, a pipe included) is written
//   to directly, since replacing it would swap the device for a plain file;
// - "-" writes to standard output;
// - a replaced file keeps its permissions and, for root, its owner and group;
//   a new one gets the permissions the umask allows.
// Without Commit() the old file is left untouched.

#include <QFile>
#include <QString>

#include <string>

namespace relata {

class SafeFileSet;
enum class MessageKey : int;

// How messages name an output: "standard output" for "-", else its absolute path.
std::string OutputLabel(const QString& target);

// True when target names something that is written into as it is rather than
// replaced: "-", or an existing FIFO, device or socket (links followed, so
// /dev/stdout too). Such a name gets no invented extension.
bool IsSpecialOutput(const QString& target);

// A file that asks the system to start writing its bytes to the disk every
// few megabytes, so that the sync before it is put in place waits only for
// the last of them instead of the whole file.
//
// It also keeps the system's reason for the last write that failed, which
// Qt loses when the disk took part of a write ("Unknown error").
class EarlyWritebackFile : public QFile {
public:
    static constexpr qint64 kWritebackStep = 8 << 20;

    // The errno of the last write that failed; 0 when none did.
    int writeError() const { return writeError_; }

protected:
    qint64 writeData(const char* data, qint64 length) override;

private:
    qint64 sinceWriteback_ = 0;
    int writeError_ = 0;
};

class SafeFileWriter {
public:
    // Opens the output for target. Throws FileError naming the target when
    // that is not possible.
    explicit SafeFileWriter(const QString& target);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    QFile& file() { return file_; }

    // Flushes the file to the disk and puts it in place. Throws FileError with
    // the system's reason; the old file is then as it was.
    void Commit();

    // The name Commit() writes under: target with its symbolic links followed.
    const QString& destination() const { return destination_; }

    // For tests: when false, files get a hidden temporary name from the start,
    // as on a file system without unnamed files.
    static void SetUnnamedFilesAllowed(bool allowed);

private:
    friend class SafeFileSet;
    enum class Kind { Unnamed, Named, Direct };

    // Where target is written: its name with symbolic links followed, and
    // whether that is written into directly or exists already. Throws
    // FileError for a folder.
    struct Resolved {
        QString destination;
        bool direct = false;
        bool existed = false;
    };
    static Resolved resolve(const QString& target);
    // Opens target, which resolve() found to be a FIFO or a device, for writing.
    static int openSpecial(const QString& target);
    static std::string describe(const QString& target);
    static std::string reason(int error);
    // What a new file's permissions are: 0666 less the umask.
    static unsigned newFilePermissions();

    void openDirect(int descriptor, bool closeIt);
    bool openUnnamed(const QString& folder);
    void openNamed(const QString& folder);
    // Flushes and syncs, and gives the file the permissions it will have.
    void finish();
    int lastWriteError();
    // Gives the finished file the destination's name.
    void place();
    bool replacesAFile() const { return kind_ != Kind::Direct && destinationExisted_; }
    [[noreturn]] void fail(MessageKey key, int error) const;

    QString target_;
    QString destination_;
    QString temporaryName_; // Named only
    EarlyWritebackFile file_;
    Kind kind_ = Kind::Named;
    bool destinationExisted_ = false;
    bool committed_ = false;
};

} // namespace relata
