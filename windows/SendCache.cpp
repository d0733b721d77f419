#include "windows/SendCache.h"

#include "core/ProgramMessages.h"
#include "core/Exception.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace relata {
namespace {

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int value = -1) : value_(value) {}
    ~Descriptor()
    {
        if (value_ >= 0)
            ::close(value_);
    }
    Descriptor(Descriptor&& other) noexcept : value_(std::exchange(other.value_, -1)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;
    int get() const { return value_; }
    bool valid() const { return value_ >= 0; }

private:
    int value_;
};

constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// $XDG_CACHE_HOME, or ~/.cache when it is unset or not absolute (a relative
// value is to be ignored).
QString userCacheFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment))
        return QDir::cleanPath(fromEnvironment);
    return QDir::homePath() + QStringLiteral("/.cache");
}

[[noreturn]] void failToCreate(const QString& folder, int error)
{
    throw FileError(Message(MessageKey::MsgSendFolderCannotCreate, {folder.toStdString(), std::strerror(error)}));
}

[[noreturn]] void failNotOwn(const QString& folder)
{
    throw FileError(Message(MessageKey::MsgSendFolderNotOwn, {folder.toStdString()}));
}

// The folder name inside parent, never through a symbolic link, made (0700)
// when create asks for it and it is missing. It must be a folder of this
// user; one that others may enter is closed to them. Invalid when it is
// missing and create is false.
Descriptor openOwnFolder(int parent, const QString& path, bool create)
{
    const QByteArray name = QFile::encodeName(QDir(path).dirName());
    if (create && ::mkdirat(parent, name.constData(), 0700) != 0 && errno != EEXIST)
        failToCreate(path, errno);
    Descriptor folder(::openat(parent, name.constData(), kFolderOpenFlags));
    if (!folder.valid()) {
        if (errno == ENOENT && !create)
            return folder;
        if (errno == ELOOP || errno == ENOTDIR)
            failNotOwn(path);
        failToCreate(path, errno);
    }
    struct stat status {};
    if (::fstat(folder.get(), &status) != 0)
        failToCreate(path, errno);
    if (status.st_uid != ::geteuid())
        failNotOwn(path);
    if ((status.st_mode & 077) != 0 && ::fchmod(folder.get(), 0700) != 0)
        failToCreate(path, errno);
    return folder;
}

// SendCacheFolder(), open; invalid when create is false and some part of it
// is missing.
Descriptor openSendCache(bool create)
{
    const QString home = userCacheFolder();
    if (create)
        QDir().mkpath(home); // opening it says why when this failed
    const Descriptor base(::open(QFile::encodeName(home).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!base.valid()) {
        if (errno == ENOENT && !create)
            return Descriptor();
        failToCreate(home, errno);
    }
    const Descriptor relata = openOwnFolder(base.get(), home + QStringLiteral("/relata"), create);
    if (!relata.valid())
        return Descriptor();
    return openOwnFolder(relata.get(), SendCacheFolder(), create);
}

bool isSendFolderName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^send-\d{1,10}$)"));
    return pattern.match(name).hasMatch();
}

// The attachment ("lista-de-precos-2026-12-15.pdf") and the hidden name the
// safe file writer gives it while it is written where the file system has no
// unnamed files.
bool isAttachmentName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(\.[a-z0-9-]+\.pdf\.~\d{1,10}\.tmp|[a-z0-9-]+\.pdf)$)"));
    return pattern.match(name).hasMatch();
}

std::vector<std::string> entriesOf(int folder)
{
    std::vector<std::string> names;
    const int copy = ::dup(folder);
    DIR* listing = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!listing) {
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(listing);
    return names;
}

// Removes the send folder name inside cache when it and every attachment in
// it are older than cutoff; anything that is not an attachment of ours stays,
// and with it the folder.
void sweepSendFolder(int cache, const std::string& name, std::time_t cutoff)
{
    const Descriptor folder(::openat(cache, name.c_str(), kFolderOpenFlags));
    struct stat status {};
    if (!folder.valid() || ::fstat(folder.get(), &status) != 0 || status.st_uid != ::geteuid()
        || status.st_mtime >= cutoff)
        return;
    std::vector<std::string> attachments;
    for (const std::string& entry : entriesOf(folder.get())) {
        struct stat entryStatus {};
        if (!isAttachmentName(QFile::decodeName(entry.c_str()))
            || ::fstatat(folder.get(), entry.c_str(), &entryStatus, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(entryStatus.st_mode) || entryStatus.st_uid != ::geteuid())
            continue;
        if (entryStatus.st_mtime >= cutoff)
            return; // still fresh: the mail program may read it yet
        attachments.push_back(entry);
    }
    for (const std::string& attachment : attachments)
        ::unlinkat(folder.get(), attachment.c_str(), 0);
    ::unlinkat(cache, name.c_str(), AT_REMOVEDIR);
}

} // namespace

QString SendCacheFolder()
{
    return userCacheFolder() + QStringLiteral("/relata/send");
}

QString CreateSendFolder()
{
    const Descriptor cache = openSendCache(true);
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QString name
            = QStringLiteral("send-") + QString::number(QRandomGenerator::global()->bounded(2147483647u));
        if (::mkdirat(cache.get(), QFile::encodeName(name).constData(), 0700) == 0)
            return SendCacheFolder() + u'/' + name;
        if (errno != EEXIST)
            failToCreate(SendCacheFolder() + u'/' + name, errno);
    }
    throw FileError(Message(MessageKey::MsgTempFileNamesTaken, {SendCacheFolder().toStdString()}));
}

void SweepSendCache()
{
    try {
        const Descriptor cache = openSendCache(false);
        if (!cache.valid())
            return;
        const std::time_t cutoff
            = std::time(nullptr) - std::chrono::duration_cast<std::chrono::seconds>(kSendAttachmentsKeptFor).count();
        for (const std::string& name : entriesOf(cache.get())) {
            if (isSendFolderName(QFile::decodeName(name.c_str())))
                sweepSendFolder(cache.get(), name, cutoff);
        }
    } catch (const std::exception&) {
        // Not a folder of ours to sweep: CreateSendFolder says why when a send needs it.
    }
}

} // namespace relata
