#include "core/TempFiles.h"

#include "core/ProgramMessages.h"
#include "core/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <cstdlib>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace relata {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<QString> names;
    // The same names, encoded once, so that a signal handler can unlink them
    // without allocating.
    std::vector<std::string> encoded;
    // Private folders, removed after the files, so a signal finds them empty.
    std::vector<QString> folders;
    std::vector<std::string> encodedFolders;
    // The locks CreateTempFolder holds on its folders while they live, by
    // folder: a later run tells a folder whose lock is free from one in use.
    std::vector<std::pair<QString, int>> folderLocks;
};

Registry& registry()
{
    static Registry* instance = new Registry; // outlives every static destructor
    return *instance;
}

QString& tempFolderValue()
{
    static QString value = QStringLiteral(".");
    return value;
}

QString& logFileNameValue()
{
    static QString value;
    return value;
}

// $XDG_STATE_HOME, or ~/.local/state when it is unset or not absolute (a
// relative value is to be ignored).
QString userStateFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("XDG_STATE_HOME");
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment))
        return QDir::cleanPath(fromEnvironment);
    return QDir::homePath() + QStringLiteral("/.local/state");
}

QString systemTempFolder()
{
    const QByteArray fromEnvironment = qgetenv("TMPDIR");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(QString::fromLocal8Bit(fromEnvironment));
    return QStringLiteral("/tmp");
}

void deleteRegisteredFiles()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (const QString& name : r.names)
        QFile::remove(name);
    for (const QString& folder : r.folders)
        QDir(folder).removeRecursively();
    for (const auto& [folder, lock] : r.folderLocks)
        ::close(lock);
    r.names.clear();
    r.encoded.clear();
    r.folders.clear();
    r.encodedFolders.clear();
    r.folderLocks.clear();
}

// TempFolder + "/~fr" + a random number + suffix; the caller makes sure
// nothing has it yet.
QString randomTempNameIn(QString folder, const QString& suffix)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const quint32 number = QRandomGenerator::global()->bounded(2147483647u);
    return folder + QStringLiteral("~fr") + QString::number(number) + suffix;
}

QString randomTempName(const QString& suffix)
{
    return randomTempNameIn(TempFolder(), suffix);
}

std::terminate_handler previousTerminate = nullptr;

// Twice the number of holds, plus one while a signal waits for the last
// hold to end; the signal that waits.
std::atomic<int> holdState{0};
std::atomic<int> heldSignal{0};

// Removes the files directly inside folder, then the folder, with system
// calls only, so that a signal handler may do it.
void removeFolderSafely(const char* folder)
{
    const int descriptor = ::open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor >= 0) {
        alignas(8) char buffer[8192];
        // Reading again from the start until a pass removes nothing: removing
        // while reading may skip entries.
        for (bool removed = true; removed;) {
            removed = false;
            ::lseek(descriptor, 0, SEEK_SET);
            long length;
            while ((length = ::syscall(SYS_getdents64, descriptor, buffer, sizeof buffer)) > 0) {
                for (long offset = 0; offset < length;) {
                    const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + offset);
                    offset += entry->d_reclen;
                    const char* name = entry->d_name;
                    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                        continue;
                    if (::unlinkat(descriptor, name, 0) == 0)
                        removed = true;
                }
            }
        }
        ::close(descriptor);
    }
    ::rmdir(folder);
}

// Removes what the folder open at descriptor holds, never following a
// symbolic link (a link goes, not what it leads to). Ours hold files and at
// most a few levels of folders; anything deeper stays.
void removeContentsAt(int descriptor, int depth)
{
    for (const std::string& name : FolderEntryNames(descriptor)) {
        if (::unlinkat(descriptor, name.c_str(), 0) == 0 || errno != EISDIR || depth == 0)
            continue;
        const int inner = ::openat(descriptor, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0)
            continue;
        removeContentsAt(inner, depth - 1);
        ::close(inner);
        ::unlinkat(descriptor, name.c_str(), AT_REMOVEDIR);
    }
}

// The lock on a private folder just made, taken without waiting; -1 when a
// sweep of another run holds it or took the folder in the instant before.
int lockNewFolder(const QByteArray& encodedName)
{
    const int descriptor = ::open(encodedName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    // A file system without locks cannot tell runs apart; the folder is still ours.
    const bool locked = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
    struct stat status {};
    if (locked && ::fstat(descriptor, &status) == 0 && status.st_nlink > 0)
        return descriptor;
    ::close(descriptor);
    return -1;
}

void keepFolderLock(const QString& name, int descriptor)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.folderLocks.emplace_back(name, descriptor);
}

// The private folders that runs killed outright (SIGKILL, a power cut) left
// in the temporary folder: ours by name and owner, and free of the lock a
// living run holds on its own.
void sweepStrandedFolders(const QString& temporaryFolder)
{
    static const QRegularExpression ownName(QStringLiteral(R"(^~fr\d{1,10}\.d$)"));
    const int parent = ::open(QFile::encodeName(temporaryFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return;
    const QStringList names = QDir(temporaryFolder).entryList({QStringLiteral("~fr*.d")},
                                                              QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!ownName.match(name).hasMatch())
            continue;
        const QByteArray encodedName = QFile::encodeName(name);
        const int descriptor
            = ::openat(parent, encodedName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        struct stat status {};
        if (::fstat(descriptor, &status) == 0 && status.st_uid == ::geteuid()
            && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            removeContentsAt(descriptor, 4);
            ::unlinkat(parent, encodedName.constData(), AT_REMOVEDIR);
        }
        ::close(descriptor);
    }
    ::close(parent);
}

void terminateHandler()
{
    deleteRegisteredFiles();
    if (previousTerminate)
        previousTerminate();
    std::abort();
}

// Removes the registered files and folders and ends the program by
// signalNumber, as it would have ended without a handler. Safe in a signal
// handler.
void endBySignal(int signalNumber)
{
    const int savedErrno = errno;
    Registry& r = registry();
    if (r.mutex.try_lock()) {
        for (const std::string& name : r.encoded)
            ::unlink(name.c_str());
        for (const std::string& folder : r.encodedFolders)
            removeFolderSafely(folder.c_str());
        r.mutex.unlock();
    }
    errno = savedErrno;
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// The termination tasks, run by a thread of their own that a signal wakes
// through a pipe (writing to it is all a handler may do).
struct TerminationTasks {
    std::mutex mutex;
    std::vector<std::pair<int, std::function<void()>>> tasks;
    int nextId = 0;
    int pipe[2] = {-1, -1};
};

TerminationTasks& terminationTasks()
{
    static TerminationTasks* instance = new TerminationTasks; // outlives every static destructor
    return *instance;
}

std::atomic<int> taskCount{0};
std::atomic<bool> servingSignal{false};
std::atomic<int> taskPipeWrite{-1};

// A step that holds the signals (a set of files put in place) ends first:
// true when one runs, and its end then raises the signal again.
bool waitForHolds(int signalNumber)
{
    for (int state = holdState.load(); state >= 2;) {
        heldSignal.store(signalNumber);
        if (holdState.compare_exchange_weak(state, state | 1))
            return true;
    }
    return false;
}

void runTasksThenEnd()
{
    TerminationTasks& t = terminationTasks();
    for (;;) {
        unsigned char number = 0;
        const ssize_t got = ::read(t.pipe[0], &number, 1);
        if (got == 1) {
            {
                std::lock_guard lock(t.mutex);
                for (auto& [id, task] : t.tasks) {
                    try {
                        task();
                    } catch (...) {
                        // the program ends anyway; the others still run
                    }
                }
            }
            if (!waitForHolds(number))
                endBySignal(number);
        } else if (got == 0 || errno != EINTR) {
            return;
        }
    }
}

void startTaskThread()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TerminationTasks& t = terminationTasks();
        if (::pipe2(t.pipe, O_CLOEXEC) != 0)
            return; // without the pipe a signal ends the program at once, as before
        std::thread(runTasksThenEnd).detach();
        taskPipeWrite.store(t.pipe[1]);
    });
}

void signalHandler(int signalNumber)
{
    if (waitForHolds(signalNumber))
        return; // the last hold to end raises it again
    // A second signal while the tasks run ends the program at once.
    if (taskCount.load() > 0 && taskPipeWrite.load() >= 0 && !servingSignal.exchange(true)) {
        const int savedErrno = errno;
        const unsigned char number = static_cast<unsigned char>(signalNumber);
        const bool handed = ::write(taskPipeWrite.load(), &number, 1) == 1;
        errno = savedErrno;
        if (handed)
            return;
    }
    endBySignal(signalNumber);
}

void installEndHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit(deleteRegisteredFiles);
        previousTerminate = std::set_terminate(terminateHandler);
        for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            if (std::signal(signalNumber, signalHandler) == SIG_IGN)
                std::signal(signalNumber, SIG_IGN); // keep what nohup and friends asked for
        }
    });
}

} // namespace

std::vector<std::string> FolderEntryNames(int descriptor)
{
    const int copy = ::dup(descriptor);
    DIR* folder = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!folder) {
        if (copy >= 0)
            ::close(copy);
        return {};
    }
    ::rewinddir(folder);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(folder);
    return names;
}

QString TempFolder()
{
    return tempFolderValue();
}

QString LogFileName()
{
    return logFileNameValue();
}

void InitializeTempFiles()
{
    logFileNameValue() = userStateFolder() + QStringLiteral("/relata/RLib.log");
    tempFolderValue() = systemTempFolder();
    if (QFileInfo::exists(logFileNameValue()))
        QFile::remove(logFileNameValue());
    installEndHandlers();
    sweepStrandedFolders(tempFolderValue());
}

void FinalizeTempFiles()
{
    deleteRegisteredFiles();
    logFileNameValue().clear();
    tempFolderValue() = QStringLiteral(".");
}

QString NewTempFileName()
{
    QString name;
    do {
        name = randomTempName(QStringLiteral(".tmp"));
    } while (QFileInfo::exists(name));
    return name;
}

void RegisterTempFile(const QString& name)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.names.push_back(name);
    r.encoded.push_back(QFile::encodeName(name).toStdString());
}

void UnregisterTempFile(const QString& name)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (std::size_t i = 0; i < r.names.size(); ++i) {
        if (r.names[i].compare(name, Qt::CaseInsensitive) == 0) {
            r.names.erase(r.names.begin() + static_cast<std::ptrdiff_t>(i));
            r.encoded.erase(r.encoded.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

QStringList RegisteredTempFiles()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return QStringList(r.names.begin(), r.names.end());
}

void RegisterTempFolder(const QString& name)
{
    installEndHandlers();
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.folders.push_back(name);
    r.encodedFolders.push_back(QFile::encodeName(name).toStdString());
}

void UnregisterTempFolder(const QString& name)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (std::size_t i = 0; i < r.folderLocks.size(); ++i) {
        if (r.folderLocks[i].first == name) {
            ::close(r.folderLocks[i].second);
            r.folderLocks.erase(r.folderLocks.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    for (std::size_t i = 0; i < r.folders.size(); ++i) {
        if (r.folders[i] == name) {
            r.folders.erase(r.folders.begin() + static_cast<std::ptrdiff_t>(i));
            r.encodedFolders.erase(r.encodedFolders.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void HoldTerminationSignals()
{
    installEndHandlers();
    holdState.fetch_add(2);
}

TerminationTask::TerminationTask(std::function<void()> task)
{
    installEndHandlers();
    startTaskThread();
    TerminationTasks& t = terminationTasks();
    std::lock_guard lock(t.mutex);
    id_ = t.nextId++;
    t.tasks.emplace_back(id_, std::move(task));
    taskCount.fetch_add(1);
}

TerminationTask::~TerminationTask()
{
    TerminationTasks& t = terminationTasks();
    std::lock_guard lock(t.mutex); // waits while the tasks run
    taskCount.fetch_sub(1);
    std::erase_if(t.tasks, [this](const auto& entry) { return entry.first == id_; });
}

void ReleaseTerminationSignals()
{
    int state = holdState.load();
    while (!holdState.compare_exchange_weak(state, state == 3 ? 0 : state - 2)) {
    }
    if (state == 3)
        std::raise(heldSignal.load());
}

namespace {

std::unique_ptr<QFile> createTempFileIn(const QString& folder)
{
    installEndHandlers();
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        QString name;
        do {
            name = randomTempNameIn(folder, QStringLiteral(".tmp"));
        } while (QFileInfo::exists(name));
        auto file = std::make_unique<QFile>(name);
        // A termination signal waits for the instant the file has a name.
        const TerminationSignalHold hold;
        if (file->open(QIODevice::ReadWrite | QIODevice::NewOnly,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            ::unlink(QFile::encodeName(file->fileName()).constData());
            return file;
        }
        if (QFileInfo::exists(file->fileName()))
            continue; // taken since the check: draw another name
        throw FileError(Message(MessageKey::MsgTempFileCannotCreate,
                                {folder.toStdString(), file->errorString().toStdString()}));
    }
    throw FileError(Message(MessageKey::MsgTempFileNamesTaken, {folder.toStdString()}));
}

} // namespace

std::unique_ptr<QFile> CreateTempFile()
{
    return createTempFileIn(TempFolder());
}

QString CreateTempFolder()
{
    installEndHandlers();
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QString name = randomTempName(QStringLiteral(".d"));
        const QByteArray encoded = QFile::encodeName(name);
        {
            // mkdir fails on any existing name, a link included: the folder is ours alone.
            const TerminationSignalHold hold; // until it is registered
            if (::mkdir(encoded.constData(), 0700) != 0) {
                if (errno == EEXIST)
                    continue;
                throw FileError(
                    Message(MessageKey::MsgTempFileCannotCreate, {TempFolder().toStdString(), std::strerror(errno)}));
            }
            RegisterTempFolder(name);
        }
        if (const int lock = lockNewFolder(encoded); lock >= 0) {
            keepFolderLock(name, lock);
            return name;
        }
        UnregisterTempFolder(name); // another run's sweep has it: draw another name
    }
    throw FileError(Message(MessageKey::MsgTempFileNamesTaken, {TempFolder().toStdString()}));
}

std::unique_ptr<QFile> CreateUnnamedTempFile()
{
    return CreateUnnamedTempFileIn(TempFolder());
}

std::unique_ptr<QFile> CreateUnnamedTempFileIn(const QString& folder)
{
    const int descriptor
        = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
        auto file = std::make_unique<QFile>();
        if (file->open(descriptor, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle))
            return file;
        ::close(descriptor);
    }
    // No unnamed files here: a named one that loses its name at once.
    auto named = createTempFileIn(folder);
    const int duplicate = ::dup(named->handle());
    named->close();
    auto file = std::make_unique<QFile>();
    if (duplicate < 0 || !file->open(duplicate, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        if (duplicate >= 0)
            ::close(duplicate);
        throw FileError(Message(MessageKey::MsgTempFileCannotCreate, {folder.toStdString(), std::strerror(errno)}));
    }
    return file;
}

} // namespace relata
