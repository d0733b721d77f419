#pragma once
// The outputs of one run that writes several files (page images, an HTML page
// with its pictures): all of them are put in place when the run ends
// normally, or none is.
//
//   SafeFileSet files;
//   QIODevice& page = files.Create(folder + "/lista-1.png");
//   ...write page...
//   files.Commit();          // every file in place, or an exception and none
//
// Each file is written as SafeFileWriter writes one (unnamed until the end,
// symbolic links followed, FIFOs and devices written directly, permissions
// and owner kept). Destroying the set without Commit() (an exception on the
// way, a cancelled run) throws every new file away: the old files were never
// touched. When putting the files in place fails half-way, the files already
// replaced get their old contents back and the new ones are removed; files
// the set never touched stay as they are.

#include <QIODevice>
#include <QString>

#include <memory>
#include <vector>

namespace relata {

class SafeFileWriter;

class SafeFileSet {
public:
    SafeFileSet();
    ~SafeFileSet();
    SafeFileSet(const SafeFileSet&) = delete;
    SafeFileSet& operator=(const SafeFileSet&) = delete;

    // Opens a new output for target (a file name, or "-" for standard
    // output). The device stays valid until Commit() or the set's end.
    // Throws FileError naming the target when it cannot be created, or when
    // the set already holds it.
    QIODevice& Create(const QString& target);

    // Flushes every file to the disk and puts them all in place. Throws
    // FileError with the system's reason, after which the old files are as
    // they were. Nothing is left to do afterwards.
    void Commit();

private:
    void restore(std::size_t placed, const std::vector<QString>& backups);
    static void removeBackups(const std::vector<QString>& backups);

    std::vector<std::unique_ptr<SafeFileWriter>> files_;
};

} // namespace relata
