#include "core/SafeFileSet.h"

#include "core/ProgramMessages.h"
#include "core/SafeFileWriter.h"
#include "core/TempFiles.h"
#include "core/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace relata {
namespace {

QByteArray encoded(const QString& name)
{
    return QFile::encodeName(name);
}

std::function<void()>& placingHook()
{
    static std::function<void()> hook;
    return hook;
}

// Removes every file inside the folder open at descriptor.
void removeContents(int descriptor)
{
    for (const std::string& name : FolderEntryNames(descriptor))
        ::unlinkat(descriptor, name.c_str(), 0);
}

// The set folders of earlier runs in folder that no run holds any more (a
// run killed outright): their lock is free. Folders of other users, and any
// that a living run holds, stay.
void sweepStaleSets(const QString& folder)
{
    static const QRegularExpression setName(QStringLiteral(R"(^\..*\.~\d+\.set$)"));
    const QStringList names = QDir(folder).entryList({QStringLiteral(".*.~*.set")},
                                                     QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!setName.match(name).hasMatch())
            continue;
        const QByteArray path = encoded(folder + QLatin1Char('/') + name);
        const int descriptor = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        struct stat status {};
        if (::fstat(descriptor, &status) == 0 && status.st_uid == ::geteuid()
            && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            removeContents(descriptor);
            ::rmdir(path.constData());
        }
        ::close(descriptor);
    }
}

} // namespace

// The hidden folder of the set's files bound for one folder: locked for as
// long as the set lives, removed with what is left in it when the set ends.
struct SafeFileSet::Staging {
    QString folder;
    QString path;
    int descriptor = -1;

    ~Staging()
    {
        if (descriptor < 0)
            return;
        removeContents(descriptor);
        ::rmdir(encoded(path).constData());
        UnregisterTempFolder(path);
        ::close(descriptor);
    }
};

struct SafeFileSet::Entry {
    QString target;
    QString destination;
    std::size_t staging = 0;
    QByteArray staged; // its name in the staging folder; empty when written directly
    bool replaces = false; // something had its name when it was put in place
    bool backedUp = false; // and that has a second name in the staging folder
};

SafeFileSet::SafeFileSet() = default;

void SafeFileSet::SetPlacingHook(std::function<void()> hook)
{
    placingHook() = std::move(hook);
}

SafeFileSet::~SafeFileSet()
{
    if (current_) {
        const int descriptor = current_->handle();
        current_->close();
        ::close(descriptor);
    }
}

std::size_t SafeFileSet::stagingFor(const QString& target, const QString& destination)
{
    const QString folder = QFileInfo(destination).absolutePath();
    for (std::size_t i = 0; i < stagings_.size(); ++i) {
        if (stagings_[i]->folder == folder)
            return i;
    }
    sweepStaleSets(folder);
    auto staging = std::make_unique<Staging>();
    staging->folder = folder;
    for (int attempt = 0; attempt < 100 && staging->descriptor < 0; ++attempt) {
        staging->path = folder + QStringLiteral("/.") + QFileInfo(destination).fileName() + QStringLiteral(".~")
            + QString::number(QRandomGenerator::global()->bounded(2147483647u)) + QStringLiteral(".set");
        const QByteArray path = encoded(staging->path);
        {
            const TerminationSignalHold hold; // until it is registered
            if (::mkdir(path.constData(), 0700) != 0) {
                if (errno == EEXIST)
                    continue;
                throw FileError(Message(MessageKey::MsgCannotCreateFile,
                                        {SafeFileWriter::describe(target), SafeFileWriter::reason(errno)}));
            }
            RegisterTempFolder(staging->path);
        }
        // Another run's sweep may take a folder in the instant before it is
        // locked; a folder that is gone or locked by someone else is left to
        // that run, and another name drawn.
        const int descriptor = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat status {};
        const bool locked = descriptor >= 0 && (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK);
        if (locked && ::fstat(descriptor, &status) == 0 && status.st_nlink > 0) {
            staging->descriptor = descriptor;
            break;
        }
        if (descriptor >= 0)
            ::close(descriptor);
        UnregisterTempFolder(staging->path);
    }
    if (staging->descriptor < 0)
        throw FileError(Message(MessageKey::MsgTempFileNamesTaken, {folder.toStdString()}));
    stagings_.push_back(std::move(staging));
    return stagings_.size() - 1;
}

void SafeFileSet::Prepare(const QString& target)
{
    if (target == QLatin1String("-"))
        return;
    const SafeFileWriter::Resolved resolved = SafeFileWriter::resolve(target);
    if (!resolved.direct)
        stagingFor(target, resolved.destination);
}

QIODevice& SafeFileSet::Create(const QString& target)
{
    finishCurrent();
    const bool standardOutput = target == QLatin1String("-");
    const SafeFileWriter::Resolved resolved
        = standardOutput ? SafeFileWriter::Resolved{target, true} : SafeFileWriter::resolve(target);
    if (!standardOutput && destinations_.contains(resolved.destination))
        throw FileError("Cannot write " + SafeFileWriter::describe(target) + " twice in one run.");
    destinations_.insert(resolved.destination);
    if (resolved.direct) {
        direct_.push_back(std::make_unique<SafeFileWriter>(target));
        entries_.push_back(Entry{target, resolved.destination});
        return direct_.back()->file();
    }
    entries_.push_back(Entry{target, resolved.destination});
    Entry& entry = entries_.back();
    try {
        entry.staging = stagingFor(target, resolved.destination);
        const Staging& staging = *stagings_[entry.staging];
        entry.staged = QByteArray::number(static_cast<qulonglong>(entries_.size() - 1));
        const int descriptor
            = ::openat(staging.descriptor, entry.staged.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor < 0)
            throw FileError(Message(MessageKey::MsgCannotCreateFile,
                                    {SafeFileWriter::describe(target), SafeFileWriter::reason(errno)}));
        auto file = std::make_unique<EarlyWritebackFile>();
        if (!file->open(descriptor, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
            ::close(descriptor);
            throw FileError(Message(MessageKey::MsgCannotCreateFile,
                                    {SafeFileWriter::describe(target), file->errorString().toStdString()}));
        }
        current_ = std::move(file);
        currentEntry_ = entries_.size() - 1;
    } catch (...) {
        entries_.pop_back();
        throw;
    }
    return *current_;
}

// Flushes the file being written, gives it the permissions it will have and
// closes it: a set holds no descriptor for the files it has written.
void SafeFileSet::finishCurrent()
{
    if (!current_)
        return;
    std::unique_ptr<EarlyWritebackFile> file = std::move(current_);
    const Entry& entry = entries_[currentEntry_];
    const int descriptor = file->handle();
    const auto fail = [&](int error) {
        const std::string why = error != 0 ? SafeFileWriter::reason(error) : file->errorString().toStdString();
        file->close();
        ::close(descriptor);
        throw FileError(Message(MessageKey::MsgCannotWriteFile, {SafeFileWriter::describe(entry.target), why}));
    };
    if (file->error() != QFileDevice::NoError) {
        // A buffered write the disk refused leaves Qt without the system's
        // reason; one more byte at the end, thrown away with the file, brings
        // it back ("No space left on device").
        const off_t end = ::lseek(descriptor, 0, SEEK_END);
        fail(end >= 0 && ::pwrite(descriptor, "", 1, end) < 0 ? errno : 0);
    }
    errno = 0;
    if (!file->flush())
        fail(errno);
    struct stat status {};
    if (::stat(encoded(entry.destination).constData(), &status) == 0 && S_ISREG(status.st_mode)) {
        // The owner first: changing it clears the set-id bits that the mode restores.
        if (::geteuid() == 0 && ::fchown(descriptor, status.st_uid, status.st_gid) != 0)
            fail(errno);
        if (::fchmod(descriptor, status.st_mode & 07777) != 0)
            fail(errno);
    } else if (::fchmod(descriptor, SafeFileWriter::newFilePermissions()) != 0) {
        fail(errno);
    }
    file->close();
    if (::close(descriptor) != 0)
        throw FileError(Message(MessageKey::MsgCannotWriteFile,
                                {SafeFileWriter::describe(entry.target), SafeFileWriter::reason(errno)}));
}

void SafeFileSet::Commit()
{
    try {
        finishCurrent();
        for (const auto& file : direct_)
            file->finish();
        // One sync per folder's file system instead of one per file: a set
        // may hold a hundred thousand small files.
        for (const auto& staging : stagings_) {
            if (::syncfs(staging->descriptor) != 0) {
                const int error = errno;
                for (const Entry& entry : entries_) {
                    if (!entry.staged.isEmpty() && stagings_[entry.staging] == staging)
                        throw FileError(Message(MessageKey::MsgCannotWriteFile,
                                                {SafeFileWriter::describe(entry.target), SafeFileWriter::reason(error)}));
                }
            }
        }
    } catch (...) {
        release();
        throw;
    }
    // Termination signals wait until every file has its name and the set's
    // folder is gone: the set is never left half old, half new by SIGTERM,
    // SIGINT or SIGHUP.
    const TerminationSignalHold hold;
    try {
        place();
    } catch (...) {
        release();
        throw;
    }
    release();
}

void SafeFileSet::place()
{
    std::size_t placed = 0;
    for (; placed < entries_.size(); ++placed) {
        Entry& entry = entries_[placed];
        if (entry.staged.isEmpty())
            continue;
        const int folder = stagings_[entry.staging]->descriptor;
        const QByteArray destination = encoded(entry.destination);
        struct stat status {};
        entry.replaces = ::lstat(destination.constData(), &status) == 0;
        if (entry.replaces && S_ISREG(status.st_mode)) {
            // A second name for the old file, so that it can come back if a
            // later file cannot be put in place; without hard links it cannot.
            entry.backedUp
                = ::linkat(AT_FDCWD, destination.constData(), folder, (QByteArray("old-") + entry.staged).constData(), 0)
                == 0;
        }
        if (::renameat(folder, entry.staged.constData(), AT_FDCWD, destination.constData()) != 0) {
            const int error = errno;
            restore(placed);
            throw FileError(Message(MessageKey::MsgCannotWriteFile,
                                    {SafeFileWriter::describe(entry.target), SafeFileWriter::reason(error)}));
        }
        if (placingHook())
            placingHook()();
    }
}

void SafeFileSet::restore(std::size_t placed)
{
    for (std::size_t i = 0; i < placed; ++i) {
        const Entry& entry = entries_[i];
        if (entry.staged.isEmpty())
            continue;
        const QByteArray destination = encoded(entry.destination);
        if (entry.backedUp)
            ::renameat(stagings_[entry.staging]->descriptor, (QByteArray("old-") + entry.staged).constData(), AT_FDCWD,
                       destination.constData());
        else if (!entry.replaces)
            ::unlink(destination.constData());
    }
}

void SafeFileSet::release()
{
    if (current_) {
        const int descriptor = current_->handle();
        current_->close();
        ::close(descriptor);
        current_.reset();
    }
    direct_.clear();
    stagings_.clear();
    entries_.clear();
    destinations_.clear();
}

} // namespace relata
