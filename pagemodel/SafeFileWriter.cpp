/*
 * Writes to a randomly named hidden file in the target's folder and renames it over the target on
 * Commit(). The temporary name is registered while it exists, so that the end handlers of the temp
 * file registry can remove it too. Until committed_ is set, the destructor discards the file,
 * whichever step failed.
 */
#include "pagemodel/SafeFileWriter.h"

#include "pagemodel/ProgramMessages.h"
#include "pagemodel/TempFiles.h"
#include "platform/Exception.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace relata {
namespace {

std::string describe(const QString& target)
{
    return QFileInfo(target).absoluteFilePath().toStdString();
}

QFileDevice::Permissions permissionsForNewFile()
{
    // umask() can only be read by setting it, so the old mask is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A umask of 022 gives 0666 & ~022 = 0644: the owner writes, everybody reads.
    const mode_t mode = 0666 & ~mask;
    QFileDevice::Permissions result;
    if (mode & S_IRUSR) result |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & S_IWUSR) result |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & S_IRGRP) result |= QFileDevice::ReadGroup;
    if (mode & S_IWGRP) result |= QFileDevice::WriteGroup;
    if (mode & S_IROTH) result |= QFileDevice::ReadOther;
    if (mode & S_IWOTH) result |= QFileDevice::WriteOther;
    return result;
}

} // namespace

SafeFileWriter::SafeFileWriter(const QString& target) : target_(target)
{
    const QFileInfo info(target);
    if (info.isDir())
        throw FileError(Message(MessageKey::MsgWriteIsFolder, {describe(target)}));
    const QString folder = info.absolutePath();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = folder + QStringLiteral("/.") + info.fileName() + QStringLiteral(".~")
            + QString::number(QRandomGenerator::global()->bounded(2147483647u)) + QStringLiteral(".tmp");
        file_.setFileName(name);
        // NewOnly fails on an existing name instead of opening it, so no other file's contents are
        // touched.
        if (file_.open(QIODevice::ReadWrite | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            RegisterTempFile(name);
            return;
        }
        // If the name does not exist, the open failed for another reason, such as a missing
        // folder, and a new name would not help.
        if (!QFileInfo::exists(name))
            break;
    }
    throw FileError(Message(MessageKey::MsgCannotCreateFile, {describe(target), file_.errorString().toStdString()}));
}

SafeFileWriter::~SafeFileWriter()
{
    if (committed_)
        return;
    file_.close();
    QFile::remove(file_.fileName());
    UnregisterTempFile(file_.fileName());
}

void SafeFileWriter::Commit()
{
    const auto fail = [this](const QString& why) {
        throw FileError(Message(MessageKey::MsgCannotWriteFile, {describe(target_), why.toStdString()}));
    };
    if (!file_.flush())
        fail(file_.errorString());
    // flush() only hands the bytes to the system; fsync() gets them to the disk before the rename
    // makes them the target's contents. It needs the open handle, so close() comes later.
    if (::fsync(file_.handle()) != 0)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    file_.close();
    const QFileInfo existing(target_);
    // The target's permissions have to be read before the rename replaces it.
    file_.setPermissions(existing.exists() ? existing.permissions() : permissionsForNewFile());
    // Both names are in one folder, so the target is replaced in one step.
    if (std::rename(QFile::encodeName(file_.fileName()).constData(), QFile::encodeName(target_).constData()) != 0)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    UnregisterTempFile(file_.fileName());
    committed_ = true;
}

} // namespace relata
