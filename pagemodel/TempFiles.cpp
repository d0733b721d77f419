/*
 * Creates temporary files and folders and makes sure they go when the process ends. Named ones are
 * entered in a registry shared by the whole process, which is emptied by FinalizeTempFiles(), at
 * normal exit, on std::terminate or on one of four signals. InitializeTempFiles() chooses the temp
 * folder and log file name; before it, the folder is the current directory. Unnamed files stay out
 * of the registry, as the system frees them with their last descriptor.
 */
#include "pagemodel/TempFiles.h"

#include "pagemodel/ProgramMessages.h"
#include "platform/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace relata {
namespace {

// The mutex guards all four lists. names and encoded match index by index, as do folders and
// encodedFolders, so entries must be added and removed in pairs.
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

// Unlike XDG_STATE_HOME, a relative TMPDIR is accepted here.
QString systemTempFolder()
{
    const QByteArray fromEnvironment = qgetenv("TMPDIR");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(QString::fromLocal8Bit(fromEnvironment));
    return QStringLiteral("/tmp");
}

// Clears the lists as well, so the run at exit finds nothing left to do after FinalizeTempFiles().
// Folders go with whatever they still contain.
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
    // The bound is exclusive: the number runs from 0 to 2147483646.
    const quint32 number = QRandomGenerator::global()->bounded(2147483647u);
    return folder + QStringLiteral("~fr") + QString::number(number) + suffix;
}

std::terminate_handler previousTerminate = nullptr;

void terminateHandler()
{
    deleteRegisteredFiles();
    if (previousTerminate)
        previousTerminate();
    // Reached when there was no previous handler or it returned; a terminate handler must not
    // return.
    std::abort();
}

void signalHandler(int signalNumber)
{
    Registry& r = registry();
    // The interrupted thread may be the one holding the mutex, and waiting for it here would never
    // end. If the lock is not free, the files are left and the signal still takes its course.
    if (r.mutex.try_lock()) {
        for (const std::string& name : r.encoded)
            ::unlink(name.c_str());
        // rmdir() removes only empty folders, so one with unregistered contents stays.
        for (const std::string& folder : r.encodedFolders)
            ::rmdir(folder.c_str());
        r.mutex.unlock();
    }
    // With the default action back, raising the signal again ends the process by that signal, and
    // its parent sees the true cause.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void installEndHandlers()
{
    static std::once_flag once;
    // Runs once only: a second set_terminate() would return terminateHandler itself as the
    // previous handler, and it would then call itself without end.
    std::call_once(once, [] {
        std::atexit(deleteRegisteredFiles);
        previousTerminate = std::set_terminate(terminateHandler);
        for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            // signal() returns the earlier setting, so an ignored signal is noticed only after the
            // handler replaced it, and is set back.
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

// Starts each run without the log of the one before. Both names have to be set before anything
// asks for them, since the getters return just what is stored.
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

// The name is free only at the time of the check and nothing reserves it; CreateTempFile()
// therefore opens it with NewOnly.
QString NewTempFileName()
{
    QString name;
    do {
        name = randomTempName(QStringLiteral(".tmp"));
    } while (QFileInfo::exists(name));
    return name;
}

// Only records the name. The end handlers are installed by InitializeTempFiles(), CreateTempFile()
// or CreateTempFolder().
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
            // Both lists lose the same index, which keeps them matched. A name that is not
            // registered is ignored.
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

// The file stays registered when the returned QFile is destroyed; a caller that deletes it early
// should also unregister it.
std::unique_ptr<QFile> CreateTempFile()
{
    installEndHandlers();
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        auto file = std::make_unique<QFile>(NewTempFileName());
        if (file->open(QIODevice::ReadWrite | QIODevice::NewOnly,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            RegisterTempFile(file->fileName());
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
        if (::mkdir(encoded.constData(), 0700) == 0) {
            Registry& r = registry();
            std::lock_guard lock(r.mutex);
            // Folders have no unregister call here: they stay listed until the registry is
            // emptied.
            r.folders.push_back(name);
            r.encodedFolders.push_back(encoded.toStdString());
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
    // O_TMPFILE makes a file without a name in the folder, and O_EXCL with it forbids linking one
    // in later. The file vanishes with its last descriptor, even if the process is killed.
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
    const QString name = named->fileName();
    // Closing named closes its own descriptor, so a duplicate is taken first. It keeps the open
    // file and its data alive after the name is removed.
    const int duplicate = ::dup(named->handle());
    named->close();
    QFile::remove(name);
    UnregisterTempFile(name);
    auto file = std::make_unique<QFile>();
    // AutoCloseHandle passes the descriptor to the QFile; if open() fails it is still ours to
    // close.
    if (duplicate < 0 || !file->open(duplicate, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        if (duplicate >= 0)
            ::close(duplicate);
        throw FileError(Message(MessageKey::MsgTempFileCannotCreate, {TempFolder().toStdString(), std::strerror(errno)}));
    }
    return file;
}

} // namespace relata
