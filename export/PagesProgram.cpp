/*
 * Finds the executable that writes the pages and words the message for when it cannot be started.
 * The path from OwnProgramPath() goes into FindPagesProgram(), whose result carries the program
 * found, the candidate places and any problem with the own path. PagesProgramFailureText() reads
 * that same result, so its message lists the places the search went through. An empty own path
 * switches the search to the installed places.
 */
#include "export/PagesProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <limits.h>
#include <unistd.h>

namespace relata {
namespace {

const QString kProgramName = QStringLiteral("listaprecos-export-pages");

bool isProgram(const QString& path)
{
    const QFileInfo program(path);
    return program.isFile() && program.isExecutable();
}

QString beside(const QString& ownPath, const QString& folder)
{
    // cleanPath folds the dots by text alone: "/opt/x/tool" with folder "." gives
    // "/opt/x/listaprecos-export-pages".
    return QDir::cleanPath(QFileInfo(ownPath).absolutePath() + u'/' + folder + u'/' + kProgramName);
}

} // namespace

QString OwnProgramPath(QString* problem, const QString& selfLink)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink(QFile::encodeName(selfLink).constData(), target, sizeof target);
    // readlink cuts a long target without reporting an error, so a result that fills the buffer
    // may be incomplete and is refused.
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof target) || target[0] != '/') {
        if (problem) {
            const int error = length < 0 ? errno : ENAMETOOLONG;
            *problem = QStringLiteral("%1 cannot be read (%2)").arg(selfLink, QString::fromLocal8Bit(std::strerror(error)));
        }
        return {};
    }
    // readlink writes no terminating zero, so the length must be passed along.
    return QFile::decodeName(QByteArray(target, static_cast<int>(length)));
}

QStringList InstalledPagesPrograms()
{
    return {QStringLiteral(RELATA_PAGES_INSTALLED) + u'/' + kProgramName,
            QStringLiteral(RELATA_PAGES_PACKAGED) + u'/' + kProgramName,
            QStringLiteral(RELATA_PAGES_BUILT) + u'/' + kProgramName};
}

PagesProgramLookup FindPagesProgram(const QString& ownPath, const QString& ownPathProblem, const QStringList& installed)
{
    PagesProgramLookup lookup;
    if (ownPath.isEmpty()) {
        lookup.ownPathProblem = ownPathProblem.isEmpty() ? QStringLiteral("it is not known") : ownPathProblem;
        lookup.lookedAt = installed;
        // Places that coincide are tried and reported once; the first occurrence stays, which
        // keeps the order of preference.
        lookup.lookedAt.removeDuplicates();
    } else {
        lookup.lookedAt = {beside(ownPath, QStringLiteral(RELATA_PAGES_FOLDER)), beside(ownPath, QStringLiteral("."))};
    }
    for (const QString& place : lookup.lookedAt) {
        if (isProgram(place)) {
            lookup.program = place;
            break;
        }
    }
    return lookup;
}

QString PagesProgramFailureText(const PagesProgramLookup& lookup, const QString& reason)
{
    const QString program = lookup.program.isEmpty() ? kProgramName : lookup.program;
    // Both values go in with one arg() call, so a "%2" inside the path is not taken for a
    // placeholder.
    QString text = QStringLiteral("the page writers' program %1 cannot be started (%2). Reinstall listaprecos.")
                       .arg(program, reason);
    if (!lookup.program.isEmpty())
        return text;
    if (!lookup.ownPathProblem.isEmpty()) {
        text += QStringLiteral(" This program's own path is not known (%1), so it was looked for where it is "
                               "installed: ")
                    .arg(lookup.ownPathProblem);
    } else {
        text += QStringLiteral(" It was looked for as ");
    }
    return text + lookup.lookedAt.join(QStringLiteral(", ")) + u'.';
}

} // namespace relata
