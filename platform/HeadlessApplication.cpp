#include "platform/HeadlessApplication.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace relata {
namespace {

QtMessageHandler previousHandler = nullptr;

// Without a desktop session Qt says, while it starts, that it falls back to
// a runtime folder of its own; a command-line program has no use for that
// notice on its error output, which belongs to its own messages.
void dropStartUpNotices(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (previousHandler) {
        previousHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

QString& privateRuntimeFolder()
{
    static QString folder;
    return folder;
}

void removePrivateRuntimeFolder()
{
    if (!privateRuntimeFolder().isEmpty())
        QDir(privateRuntimeFolder()).removeRecursively();
}

// Runtime folders of earlier runs killed outright (SIGKILL): ours, and no
// longer locked by a living run.
void sweepStaleRuntimeFolders(const QString& temporary)
{
    const QStringList names = QDir(temporary).entryList({QStringLiteral("relata-runtime-??????")},
                                                        QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString path = temporary + QLatin1Char('/') + name;
        const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        struct stat status {};
        if (::fstat(descriptor, &status) == 0 && status.st_uid == ::geteuid() && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            QDir(path).removeRecursively();
        ::close(descriptor);
    }
}

} // namespace

QString UsePrivateRuntimeFolder()
{
    QString& folder = privateRuntimeFolder();
    if (!folder.isEmpty() || !qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return folder;
    const QString temporary = qEnvironmentVariableIsEmpty("TMPDIR") ? QStringLiteral("/tmp")
                                                                     : QDir::cleanPath(qEnvironmentVariable("TMPDIR"));
    sweepStaleRuntimeFolders(temporary);
    QByteArray pattern = QFile::encodeName(temporary + QStringLiteral("/relata-runtime-XXXXXX"));
    if (!::mkdtemp(pattern.data())) // owner only, as Qt wants it
        return {};
    // Locked for as long as this program runs (the descriptor stays open), so
    // that a later run can tell a folder left by a killed one.
    const int lock = ::open(pattern.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock >= 0)
        ::flock(lock, LOCK_EX | LOCK_NB);
    folder = QFile::decodeName(pattern);
    qputenv("XDG_RUNTIME_DIR", pattern);
    std::atexit(removePrivateRuntimeFolder);
    return folder;
}

std::unique_ptr<QCoreApplication> CreateHeadlessApplication(int& argc, char** argv)
{
    UsePrivateRuntimeFolder();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    previousHandler = qInstallMessageHandler(dropStartUpNotices);
    auto application = std::make_unique<QGuiApplication>(argc, argv);
    qInstallMessageHandler(previousHandler);
    return application;
}

} // namespace relata
