#include "core/SafeFileWriter.h"

#include "core/ProgramMessages.h"
#include "core/TempFiles.h"
#include "core/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace relata {
namespace {

std::atomic<bool> unnamedFilesAllowed{true};

std::string describe(const QString& target)
{
    return OutputLabel(target);
}

std::string reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error)).toStdString();
}

// The file a chain of symbolic links at path ends in (which need not exist),
// so that replacing it leaves the links in place.
QString followLinks(const QString& path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray encoded = QFile::encodeName(current);
        struct stat status {};
        if (::lstat(encoded.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            return current;
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(encoded.constData(), buffer, sizeof buffer - 1);
        if (length < 0)
            return current;
        const QString link = QFile::decodeName(QByteArray(buffer, static_cast<int>(length)));
        current = QDir::cleanPath(QDir::isAbsolutePath(link) ? link : QFileInfo(current).absolutePath() + '/' + link);
    }
    throw FileError(Message(MessageKey::MsgCannotWriteFile, {describe(path), reason(ELOOP)}));
}

// A fresh hidden name beside destination: ".NAME.~N" + suffix.
QString hiddenNameBeside(const QString& destination, const char* suffix)
{
    const QFileInfo info(destination);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".~")
        + QString::number(QRandomGenerator::global()->bounded(2147483647u)) + QLatin1String(suffix);
}

mode_t permissionsForNewFile()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

QByteArray encoded(const QString& name)
{
    return QFile::encodeName(name);
}

} // namespace

std::string OutputLabel(const QString& target)
{
    if (target == QLatin1String("-"))
        return "standard output";
    return QFileInfo(target).absoluteFilePath().toStdString();
}

bool IsSpecialOutput(const QString& target)
{
    struct stat status {};
    return target == QLatin1String("-")
        || (::stat(encoded(target).constData(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode));
}

void SafeFileWriter::SetUnnamedFilesAllowed(bool allowed)
{
    unnamedFilesAllowed = allowed;
}

std::string SafeFileWriter::describe(const QString& target)
{
    return OutputLabel(target);
}

std::string SafeFileWriter::reason(int error)
{
    return relata::reason(error);
}

unsigned SafeFileWriter::newFilePermissions()
{
    return permissionsForNewFile();
}

SafeFileWriter::Resolved SafeFileWriter::resolve(const QString& target)
{
    struct stat status {};
    // The name as given, links followed by the system: /dev/stdout leads
    // through /proc to a pipe that no path names.
    if (::stat(encoded(target).constData(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            throw FileError(Message(MessageKey::MsgWriteIsFolder, {describe(target)}));
        if (!S_ISREG(status.st_mode))
            return {QFileInfo(target).absoluteFilePath(), true, true};
    }
    Resolved resolved{followLinks(target)};
    if (::stat(encoded(resolved.destination).constData(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            throw FileError(Message(MessageKey::MsgWriteIsFolder, {describe(target)}));
        resolved.direct = !S_ISREG(status.st_mode);
        resolved.existed = true;
    }
    return resolved;
}

int SafeFileWriter::openSpecial(const QString& target)
{
    const int descriptor = ::open(encoded(target).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        throw FileError(Message(MessageKey::MsgCannotOpenFile, {describe(target), reason(errno)}));
    return descriptor;
}

SafeFileWriter::SafeFileWriter(const QString& target) : target_(target)
{
    if (target == QLatin1String("-")) {
        destination_ = target;
        openDirect(STDOUT_FILENO, false);
        return;
    }
    const Resolved resolved = resolve(target);
    destination_ = resolved.destination;
    if (resolved.direct) {
        // A FIFO or a device is the destination itself: write into it.
        openDirect(openSpecial(target), true);
        return;
    }
    destinationExisted_ = resolved.existed;
    const QString folder = QFileInfo(destination_).absolutePath();
    if (!openUnnamed(folder))
        openNamed(folder);
}

SafeFileWriter::~SafeFileWriter()
{
    file_.close();
    if (kind_ == Kind::Named && !committed_) {
        QFile::remove(temporaryName_);
        UnregisterTempFile(temporaryName_);
    }
}

void SafeFileWriter::openDirect(int descriptor, bool closeIt)
{
    kind_ = Kind::Direct;
    if (!file_.open(descriptor, QIODevice::WriteOnly,
                    closeIt ? QFileDevice::AutoCloseHandle : QFileDevice::DontCloseHandle)) {
        if (closeIt)
            ::close(descriptor);
        fail(MessageKey::MsgCannotOpenFile, errno);
    }
}

// A file without a name, in the folder it will be named in, so that a run
// killed before Commit() leaves nothing behind. Giving it a name later goes
// through /proc, which unprivileged linkat() needs.
bool SafeFileWriter::openUnnamed(const QString& folder)
{
    if (!unnamedFilesAllowed || ::access("/proc/self/fd", X_OK) != 0)
        return false;
    const int descriptor = ::open(encoded(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false; // no unnamed files here, or the folder is wrong: the named way says which
    if (!file_.open(descriptor, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return false;
    }
    kind_ = Kind::Unnamed;
    return true;
}

void SafeFileWriter::openNamed(const QString& folder)
{
    kind_ = Kind::Named;
    const QString sample = folder + '/' + QFileInfo(destination_).fileName();
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryName_ = hiddenNameBeside(sample, ".tmp");
        file_.setFileName(temporaryName_);
        if (file_.open(QIODevice::ReadWrite | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            RegisterTempFile(temporaryName_);
            return;
        }
        if (!QFileInfo::exists(temporaryName_))
            break;
    }
    temporaryName_.clear();
    throw FileError(Message(MessageKey::MsgCannotCreateFile, {describe(target_), file_.errorString().toStdString()}));
}

qint64 EarlyWritebackFile::writeData(const char* data, qint64 length)
{
    errno = 0;
    const qint64 written = QFile::writeData(data, length);
    if (written != length && errno != 0)
        writeError_ = errno;
    if (written > 0 && (sinceWriteback_ += written) >= kWritebackStep) {
        sinceWriteback_ = 0;
        // Only a hint: starts writing dirty pages without waiting for them;
        // where the system cannot, the final sync does it all.
        ::sync_file_range(handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    return written;
}

void SafeFileWriter::Commit()
{
    finish();
    place();
}

void SafeFileWriter::finish()
{
    // A write that failed earlier and whose result went unchecked still counts.
    if (file_.error() != QFileDevice::NoError)
        fail(MessageKey::MsgCannotWriteFile, lastWriteError());
    errno = 0;
    if (!file_.flush())
        fail(MessageKey::MsgCannotWriteFile, errno);
    if (kind_ == Kind::Direct)
        return;
    const int descriptor = file_.handle();
    if (::fsync(descriptor) != 0)
        fail(MessageKey::MsgCannotWriteFile, errno);
    struct stat status {};
    if (destinationExisted_ && ::stat(encoded(destination_).constData(), &status) == 0) {
        // The owner first: changing it clears the set-id bits that the mode restores.
        if (::geteuid() == 0 && ::fchown(descriptor, status.st_uid, status.st_gid) != 0)
            fail(MessageKey::MsgCannotWriteFile, errno);
        if (::fchmod(descriptor, status.st_mode & 07777) != 0)
            fail(MessageKey::MsgCannotWriteFile, errno);
    } else if (::fchmod(descriptor, permissionsForNewFile()) != 0) {
        fail(MessageKey::MsgCannotWriteFile, errno);
    }
}

// A buffered write that the disk refused part-way leaves Qt without the
// system's reason ("Unknown error"): the errno the file kept at the failing
// write gives it; else one more byte at the end of a file of ours, which is
// thrown away anyway, brings it back ("No space left on device").
int SafeFileWriter::lastWriteError()
{
    if (file_.writeError() != 0)
        return file_.writeError();
    if (kind_ == Kind::Direct)
        return 0;
    const int descriptor = file_.handle();
    const off_t end = ::lseek(descriptor, 0, SEEK_END);
    if (end >= 0 && ::pwrite(descriptor, "", 1, end) < 0)
        return errno;
    return 0;
}

void SafeFileWriter::place()
{
    if (committed_)
        return;
    // A second name made for the replacing must not outlive a signal.
    const TerminationSignalHold hold;
    const QByteArray destination = encoded(destination_);
    if (kind_ == Kind::Named) {
        if (std::rename(encoded(temporaryName_).constData(), destination.constData()) != 0)
            fail(MessageKey::MsgCannotWriteFile, errno);
        UnregisterTempFile(temporaryName_);
    } else if (kind_ == Kind::Unnamed) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(file_.handle());
        // A new file gets its name at once; an old one is replaced in one step
        // by renaming a second name over it.
        if (destinationExisted_ || ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, destination.constData(),
                                            AT_SYMLINK_FOLLOW) != 0) {
            if (!destinationExisted_ && errno != EEXIST)
                fail(MessageKey::MsgCannotWriteFile, errno);
            QByteArray second;
            int linked = -1;
            for (int attempt = 0; attempt < 100 && linked != 0; ++attempt) {
                second = encoded(hiddenNameBeside(destination_, ".tmp"));
                linked = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, second.constData(), AT_SYMLINK_FOLLOW);
                if (linked != 0 && errno != EEXIST)
                    break;
            }
            if (linked != 0)
                fail(MessageKey::MsgCannotWriteFile, errno);
            if (std::rename(second.constData(), destination.constData()) != 0) {
                const int error = errno;
                ::unlink(second.constData());
                fail(MessageKey::MsgCannotWriteFile, error);
            }
        }
    }
    file_.close();
    committed_ = true;
}

void SafeFileWriter::fail(MessageKey key, int error) const
{
    const std::string why = error != 0 ? reason(error) : file_.errorString().toStdString();
    throw FileError(Message(key, {describe(target_), why}));
}

} // namespace relata
