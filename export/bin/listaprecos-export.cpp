// listaprecos-export [-f FORMAT] [-p FROM-TO] [--zoom PERCENT] [--from PAGEFILE] [-q] OUTPUT
// Exit status: 0 done, 1 input unreadable, 2 usage error, 3 output not written.
//
// Answers what needs no drawing itself: the help, the version, usage errors
// and the product tables (-f xlsx, -f phone), which read the database and
// write as they read. It links the foundation, the database and the tables
// alone, so it starts without Qt Gui, fonts or printing, in a third of the
// memory. A command line that needs pages goes on to listaprecos-export-pages,
// which this program becomes.

#include "core/CoreInit.h"
#include "export/ExportExit.h"
#include "export/ExportOptions.h"
#include "export/ExportToolWithoutPages.h"
#include "export/PagesProgram.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

// Becomes the page writers' program with the same arguments (its messages
// name the program as this one was called); returns only when it cannot.
int runPages(char** argv, QTextStream& err)
{
    QString problem;
    const QString own = relata::OwnProgramPath(&problem);
    const relata::PagesProgramLookup lookup = relata::FindPagesProgram(own, problem);
    int reason = ENOENT;
    if (!lookup.program.isEmpty()) {
        ::execv(QFile::encodeName(lookup.program).constData(), argv);
        reason = errno;
    }
    err << "listaprecos-export: " << relata::PagesProgramFailureText(lookup, QString::fromLocal8Bit(std::strerror(reason)))
        << "\n";
    err.flush();
    return relata::ExportExit::InputFailed;
}

} // namespace

int main(int argc, char** argv)
{
    // A file-size limit reached and a reader that closed its pipe are write
    // errors with a reason (exit 3), not a silent death by signal; the page
    // writers' program keeps both ignored.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    // Qt's database drivers are plugins, which the application object finds.
    const QCoreApplication application(argc, argv);
    QTextStream err(stderr);
    const relata::ExportCommandLine line = relata::ParseExportArguments(QCoreApplication::arguments());
    if (relata::NeedsPages(line))
        return runPages(argv, err); // before anything of this run needs cleaning up
    relata::CoreScope core;
    QTextStream out(stdout);
    return relata::RunWithoutPages(line, out, err);
}
