// The page writers and printing of listaprecos-export, which starts this
// program (installed beside it in libexec) for every command line that needs
// pages, with its own arguments; it reads the command line again itself.
// Exit status: 0 done, 1 input unreadable, 2 usage error, 3 output not written.

#include "app/ExportTool.h"
#include "pagemodel/LibraryInit.h"
#include "core/TempFiles.h"
#include "platform/HeadlessApplication.h"

#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    // Writing a PDF measures text with the system's fonts, which wants the
    // GUI application object; no display is needed, nor wanted.
    // A file-size limit reached and a reader that closed its pipe are write
    // errors with a reason (exit 3), not a silent death by signal.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    const auto application = relata::CreateHeadlessApplication(argc, argv);
    relata::LibraryScope library;
    if (const QString runtime = relata::UsePrivateRuntimeFolder(); !runtime.isEmpty())
        relata::RegisterTempFolder(runtime);
    QTextStream out(stdout);
    QTextStream err(stderr);
    relata::ExportTool tool;
    tool.ProgressOnError = ::isatty(STDERR_FILENO) == 1;
    return tool.run(QCoreApplication::arguments(), out, err);
}
