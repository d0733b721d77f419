#pragma once
// The outputs of one run that writes several files (page images, an HTML page
// with its pages and pictures): all of them are put in place when the run
// ends normally, or none is.
//
//   SafeFileSet files;
//   QIODevice& page = files.Create(folder + "/lista-1.png");
//   ...write page...
//   files.Commit();          // every file in place, or an exception and none
//
// The files are written into a hidden folder of the set beside the targets
// (".NAME.~N.set", locked while the set lives) and closed one after the
// other: a file is finished when the next one is created, so a set of any
// size holds two descriptors, whatever the open-file limit. Commit() moves
// them to their names while termination signals wait, so that after SIGTERM,
// SIGINT or SIGHUP the set is wholly old or wholly new. A folder of a set
// killed outright (SIGKILL, a power cut) is removed by the next set made in
// that folder, once its lock shows that no run holds it.
//
// Symbolic links are followed, FIFOs and devices written directly (and kept
// open until Commit()), permissions and owner kept, as SafeFileWriter does
// for one file. Destroying the set without Commit() (an exception on the
// way, a cancelled run) throws every new file away: the old files were never
// touched. When putting the files in place fails half-way, the files already
// replaced get their old contents back and the new ones are removed; files
// the set never touched stay as they are.

#include <QIODevice>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace relata {

class EarlyWritebackFile;
class SafeFileWriter;

class SafeFileSet {
public:
    SafeFileSet();
    ~SafeFileSet();
    SafeFileSet(const SafeFileSet&) = delete;
    SafeFileSet& operator=(const SafeFileSet&) = delete;

    // Checks that target can be written as Create() would (not a folder, its
    // folder writable), without opening it, so that a run can fail before
    // its work. Throws FileError naming the target.
    void Prepare(const QString& target);

    // Opens a new output for target (a file name, or "-" for standard
    // output), after finishing the file opened before. The device stays
    // valid until the next Create(), Commit() or the set's end. Throws
    // FileError naming the target when it cannot be created, when the set
    // already holds it, or when the file before cannot be finished.
    QIODevice& Create(const QString& target);

    // Finishes the file opened last now, as the next Create() would: for a
    // writer whose write failed, so that the error carries the system's reason
    // ("No space left on device"). Throws FileError.
    void Finish() { finishCurrent(); }

    // Flushes every file to the disk and puts them all in place. Throws
    // FileError with the system's reason, after which the old files are as
    // they were. Nothing is left to do afterwards.
    void Commit();

    // For tests: called after each file is put in place, while termination
    // signals wait.
    static void SetPlacingHook(std::function<void()> hook);

private:
    struct Staging;
    struct Entry;

    // The staging folder for destination's folder, made on first use.
    std::size_t stagingFor(const QString& target, const QString& destination);
    void finishCurrent();
    void place();
    void restore(std::size_t placed);
    void release();

    std::vector<std::unique_ptr<Staging>> stagings_;
    std::vector<Entry> entries_;
    QSet<QString> destinations_; // of entries_, to refuse one written twice
    std::vector<std::unique_ptr<SafeFileWriter>> direct_; // FIFOs, devices, standard output
    std::unique_ptr<EarlyWritebackFile> current_;
    std::size_t currentEntry_ = 0;
};

} // namespace relata
