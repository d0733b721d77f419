#pragma once
// The application object of a command-line program that draws: fonts,
// pictures and painting work as in the windowed program, yet no display is
// needed (the offscreen platform, unless the caller chose another).

#include <QCoreApplication>
#include <QString>

#include <memory>

namespace relata {

// argc and argv must outlive the application, as Qt requires. Calls
// UsePrivateRuntimeFolder() first.
std::unique_ptr<QCoreApplication> CreateHeadlessApplication(int& argc, char** argv);

// Without a desktop session (cron, ssh) XDG_RUNTIME_DIR is unset, and Qt
// makes $TMPDIR/runtime-$USER, which nothing ever removes. Before the
// application object is made, this points XDG_RUNTIME_DIR at a private folder
// in the temporary folder instead (its owner's alone), removed with what it
// holds when the program exits. Returns that folder, so that the caller can
// have it removed on a termination signal too; empty when the session has a
// runtime folder of its own (or none could be made: Qt then does as before).
// Such folders left by runs killed outright (SIGKILL) are removed by the next.
QString UsePrivateRuntimeFolder();

} // namespace relata
