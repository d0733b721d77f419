#include "core/TempFiles.h"

#include "core/ProgramMessages.h"
#include "core/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <unistd.h>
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
    r.names.clear();
    r.encoded.clear();
    r.folders.clear();
    r.encodedFolders.clear();
}

// TempFolder + "/~fr" + a random number + suffix; the caller makes sure
// nothing has it yet.
QString randomTempName(const QString& suffix)
{
    QString folder = TempFolder();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const quint32 number = QRandomGenerator::global()->bounded(2147483647u);
    return folder + QStringLiteral("~fr") + QString::number(number) + suffix;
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

void terminateHandler()
{
    deleteRegisteredFiles();
    if (previousTerminate)
        previousTerminate();
    std::abort();
}

void signalHandler(int signalNumber)
{
    for (int state = holdState.load(); state >= 2;) {
        heldSignal.store(signalNumber);
        if (holdState.compare_exchange_weak(state, state | 1))
            return; // the last hold to end raises it again
    }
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

void ReleaseTerminationSignals()
{
    int state = holdState.load();
    while (!holdState.compare_exchange_weak(state, state == 3 ? 0 : state - 2)) {
    }
    if (state == 3)
        std::raise(heldSignal.load());
}

std::unique_ptr<QFile> CreateTempFile()
{
    installEndHandlers();
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        auto file = std::make_unique<QFile>(NewTempFileName());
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
                                {TempFolder().toStdString(), file->errorString().toStdString()}));
    }
    throw FileError(Message(MessageKey::MsgTempFileNamesTaken, {TempFolder().toStdString()}));
}

QString CreateTempFolder()
{
    installEndHandlers();
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QString name = randomTempName(QStringLiteral(".d"));
        const QByteArray encoded = QFile::encodeName(name);
        // mkdir fails on any existing name, a link included: the folder is ours alone.
        const TerminationSignalHold hold; // until it is registered
        if (::mkdir(encoded.constData(), 0700) == 0) {
            RegisterTempFolder(name);
            return name;
        }
        if (errno == EEXIST)
            continue;
        throw FileError(Message(MessageKey::MsgTempFileCannotCreate, {TempFolder().toStdString(), std::strerror(errno)}));
    }
    throw FileError(Message(MessageKey::MsgTempFileNamesTaken, {TempFolder().toStdString()}));
}

std::unique_ptr<QFile> CreateUnnamedTempFile()
{
    const int descriptor
        = ::open(QFile::encodeName(TempFolder()).constData(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
        auto file = std::make_unique<QFile>();
        if (file->open(descriptor, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle))
            return file;
        ::close(descriptor);
    }
    // No unnamed files here: a named one that loses its name at once.
    auto named = CreateTempFile();
    const int duplicate = ::dup(named->handle());
    named->close();
    auto file = std::make_unique<QFile>();
    if (duplicate < 0 || !file->open(duplicate, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        if (duplicate >= 0)
            ::close(duplicate);
        throw FileError(Message(MessageKey::MsgTempFileCannotCreate, {TempFolder().toStdString(), std::strerror(errno)}));
    }
    return file;
}

} // namespace relata
