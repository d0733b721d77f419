#pragma once
// Where listaprecos-export finds listaprecos-export-pages, the program it
// becomes for pages and printing: only from its own resolved path (the
// kernel's /proc/self/exe), else in the places the build installs it, never
// through the current folder, argv[0] or PATH, so that a program planted
// there never runs in its stead.

#include <QString>
#include <QStringList>

namespace relata {

struct PagesProgramLookup {
    QString program;        // the program found (absolute); empty when none is there
    QStringList lookedAt;   // every place looked at, in order
    QString ownPathProblem; // why this program's own path is unknown; empty when it is known
};

// This program's own path as the kernel has it, read from selfLink; empty,
// with problem set to the reason, when it cannot be read (no /proc, as in
// some containers).
QString OwnProgramPath(QString* problem, const QString& selfLink = QStringLiteral("/proc/self/exe"));

// The places the build installs the page writers' program: the install
// prefix's, the Debian package's and the build folder's, in that order.
QStringList InstalledPagesPrograms();

// Beside ownPath (as installed: ../libexec/listaprecos/; in the build: the
// same folder) when it is known, else the first of installed that is there.
PagesProgramLookup FindPagesProgram(const QString& ownPath, const QString& ownPathProblem,
                                    const QStringList& installed = InstalledPagesPrograms());

// What the tool says when the program cannot be started (reason: the
// system's, as strerror gives it): the program, why, what to do and where
// it was looked for. One line.
QString PagesProgramFailureText(const PagesProgramLookup& lookup, const QString& reason);

} // namespace relata
