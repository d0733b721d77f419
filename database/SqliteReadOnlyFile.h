#pragma once
// How the shop's SQLite file is opened so that nothing is ever left beside
// it. Opened read only, a database in WAL mode that no program has open (no
// "-wal" file beside it) would get a "-wal" and a "-shm" file, which a
// read-only connection cannot check-point and so never removes: they would
// stay there, owned by whoever ran the export, where they can keep the shop's
// own program from opening its database. Such a file is read as immutable
// instead (SQLite then takes no locks and makes no files), and the read is
// refused as unreliable if the file changed under it, which only a writer
// that opened the database meanwhile and check-pointed into it can do. Every
// other file, a WAL database in use among them, is read through SQLite's
// locks as usual, with the files its writer keeps.

#include <QString>

#include <cstdint>
#include <string>

namespace relata {

class SqliteReadOnlyFile {
public:
    // Looks at the file's header and at what stands beside it.
    explicit SqliteReadOnlyFile(const QString& path);

    bool immutable() const { return immutable_; }
    // What the connection opens: the path, or a "file:" URI for an immutable file.
    QString databaseName() const;
    // Qt's options for that connection.
    QString connectOptions() const;

    // Throws EngineError, saying what was being read, when an immutable file
    // has changed since it was looked at (its size, inode or modification
    // time, which the file system keeps to its clock's tick of a few
    // milliseconds).
    void checkUnchanged(const std::string& what) const;

private:
    struct Stamp {
        std::int64_t size = -1;
        std::int64_t modified = 0; // nanoseconds
        std::uint64_t inode = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampOf(const QString& path);

    QString path_;
    bool immutable_ = false;
    Stamp stamp_;
};

} // namespace relata
