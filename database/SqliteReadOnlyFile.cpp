/*
 * Chooses how a SQLite file is opened for reading and notices when an unlocked read can't be
 * relied on. The choice is made once, in the constructor, and the name and the options both follow
 * from it, so they must be used together. checkUnchanged() compares the file with the stamp taken
 * then.
 */
#include "database/SqliteReadOnlyFile.h"

#include "core/ProgramMessages.h"

#include "database/DatabaseAlias.h"
#include "database/DatabaseError.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sys/stat.h>

namespace relata {
namespace {

// SQLite's file header: its magic text, then at offset 18 and 19 the file
// format's write and read versions, 2 for WAL mode.
constexpr int kHeaderNeeded = 20;
constexpr int kReadVersion = 19;

// A file that can't be opened or is shorter than the header counts as not in WAL mode and is
// opened by its plain path.
bool inWalMode(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(kHeaderNeeded);
    return header.size() == kHeaderNeeded && header.startsWith("SQLite format 3")
           && header[kReadVersion] == 2;
}

} // namespace

SqliteReadOnlyFile::SqliteReadOnlyFile(const QString& path)
    : path_(path), immutable_(inWalMode(path) && !QFileInfo::exists(path + QStringLiteral("-wal")))
{
    if (immutable_)
        stamp_ = stampOf(path);
}

QString SqliteReadOnlyFile::databaseName() const
{
    if (!immutable_)
        return path_;
    // Full encoding keeps a '?' in the path from starting the parameters: "a?b.db" becomes
    // "a%3Fb.db".
    return QUrl::fromLocalFile(path_).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1");
}

QString SqliteReadOnlyFile::connectOptions() const
{
    // never create or change the shop's file; wait a moment for a writer's lock
    QString options = QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000");
    if (immutable_)
        options += QStringLiteral(";QSQLITE_OPEN_URI");
    return options;
}

void SqliteReadOnlyFile::checkUnchanged(const std::string& what) const
{
    if (!immutable_ || stampOf(path_) == stamp_)
        return;
    throw EngineError(Message(MessageKey::MsgDbFileChanged, {what, aliasFileExcerpt(path_).toStdString()}));
}

// A failed stat gives the default stamp, whose size of -1 matches no real file, so a file that has
// since vanished counts as changed.
SqliteReadOnlyFile::Stamp SqliteReadOnlyFile::stampOf(const QString& path)
{
    struct stat state {};
    if (::stat(QFile::encodeName(path).constData(), &state) != 0)
        return {};
    return {static_cast<std::int64_t>(state.st_size),
            static_cast<std::int64_t>(state.st_mtim.tv_sec) * 1000000000 + state.st_mtim.tv_nsec,
            static_cast<std::uint64_t>(state.st_ino)};
}

} // namespace relata
