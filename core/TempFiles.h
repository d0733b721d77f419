#pragma once
// Temporary files of the report library: their names, their exclusive
// creation, and their deletion when the program ends.

#include <QFile>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace relata {

// The system's temporary folder ($TMPDIR, else /tmp); "." until start-up ran.
QString TempFolder();

// The user's state folder + "relata/RLib.log": $XDG_STATE_HOME/relata/RLib.log,
// normally ~/.local/state/relata/RLib.log. Nothing writes it; a stale one is
// deleted at start-up. Never the program's own folder, which belongs to the
// system once the program is installed.
QString LogFileName();

// Start-up and end of the shared utilities; see InitializeLibrary(). Start-up
// also sweeps the temporary folder of the private folders (see
// CreateTempFolder) that runs killed outright left behind.
void InitializeTempFiles();
void FinalizeTempFiles();

// TempFolder + "/~fr" + a random number in 0..2147483646 + ".tmp", drawn until
// no file of that name exists. The file is not created.
QString NewTempFileName();

// Files deleted at program end, also when it ends through an error or a signal.
void RegisterTempFile(const QString& name);
// Removes the first entry equal to name, compared without regard to case.
void UnregisterTempFile(const QString& name);
// A copy of the registry, for tests and diagnostics.
QStringList RegisteredTempFiles();

// Creates a new working file for reading and writing, exclusively and
// readable by its owner only, and takes its name away at once, so that even a
// killed run leaves nothing of it. The QFile keeps the name it had, for
// messages only; removing that name later is harmless. A name that someone
// else takes between the check and the creation is dropped for a fresh one,
// never opened. Throws FileError when the folder does not allow it.
std::unique_ptr<QFile> CreateTempFile();

// Creates a new folder in the temporary folder, exclusively (never one that
// already exists) and open to its owner only: TempFolder + "/~fr" + a random
// number + ".d". It is registered for deletion with everything in it at
// program end and on a termination signal, and locked (flock) while it is
// registered: a folder of that name whose lock is free, such as one a killed
// run left, is swept by the next start. Throws FileError when the folder does
// not allow it.
QString CreateTempFolder();

// Folders removed with what they hold at program end, also through an error
// or a termination signal (on a signal: the files directly inside, then the
// folder). Unregister compares names exactly, and lets go of the lock of a
// folder CreateTempFolder made.
void RegisterTempFolder(const QString& name);
void UnregisterTempFolder(const QString& name);

// While a hold lasts, SIGINT, SIGTERM, SIGHUP and SIGQUIT wait: a step that
// must not be cut in two (putting a set of files in place) ends first, and the
// signal then ends the program as it would have. Holds may nest and come from
// any thread.
void HoldTerminationSignals();
void ReleaseTerminationSignals();

class TerminationSignalHold {
public:
    TerminationSignalHold() { HoldTerminationSignals(); }
    ~TerminationSignalHold() { ReleaseTerminationSignals(); }
    TerminationSignalHold(const TerminationSignalHold&) = delete;
    TerminationSignalHold& operator=(const TerminationSignalHold&) = delete;
};

// Work that a termination signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) must
// have done before the program ends and that a signal handler cannot do
// itself, since it talks to a server: cancelling a print job at the print
// server. While a task lives, such a signal runs every living task on a
// thread of its own, then removes the temporary files and ends the program
// as it would have; a second signal meanwhile ends it at once. A task must
// not wait for the thread the signal interrupted, and should be bounded in
// time. The destructor waits while the tasks run.
class TerminationTask {
public:
    explicit TerminationTask(std::function<void()> task);
    ~TerminationTask();
    TerminationTask(const TerminationTask&) = delete;
    TerminationTask& operator=(const TerminationTask&) = delete;

private:
    int id_ = 0;
};

// Creates a temporary file without a name in the temporary folder
// (O_TMPFILE; where the file system has none, a file created as above and
// unlinked at once), for reading and writing. Nothing is left of it when the
// program ends in any way, even killed. The QFile has no file name; its
// handle reaches it. Throws FileError when the folder does not allow it.
std::unique_ptr<QFile> CreateUnnamedTempFile();
// The same in folder, for a part that follows a temporary folder of its own
// choosing (a library writing its own temporary files there).
std::unique_ptr<QFile> CreateUnnamedTempFileIn(const QString& folder);

// The names in the folder open at descriptor, without "." and ".."; none
// when it cannot be read. The descriptor stays open and unmoved.
std::vector<std::string> FolderEntryNames(int descriptor);

} // namespace relata
