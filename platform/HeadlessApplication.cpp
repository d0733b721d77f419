#include "platform/HeadlessApplication.h"

#include <QDir>
#include <QGuiApplication>

#include <sys/stat.h>
#include <unistd.h>

namespace relata {
namespace {

// Qt wants a private runtime folder and warns on stderr when the session has
// none (as under cron or in a container); it then makes the same folder this
// makes, so taking it quietly changes nothing but the warning.
void ensureRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QByteArray user = qgetenv("USER").isEmpty() ? QByteArray::number(::getuid()) : qgetenv("USER");
    const QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/runtime-" + user;
    ::mkdir(folder.constData(), 0700);
    struct stat info {};
    if (::lstat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()
        && (info.st_mode & 0077) == 0)
        qputenv("XDG_RUNTIME_DIR", folder);
}

} // namespace

std::unique_ptr<QCoreApplication> MakeHeadlessApplication(int& argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ensureRuntimeFolder();
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace relata
