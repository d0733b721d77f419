// listaprecos-export [-f FORMAT] [-p FROM-TO] [--from PAGEFILE] [-q] OUTPUT
// Exit status: 0 done, 1 input unreadable, 2 usage error, 3 output not written.

#include "app/ExportTool.h"
#include "pagemodel/LibraryInit.h"

#include <QCoreApplication>
#include <QTextStream>


int main(int argc, char** argv)
{
    // No display is needed, nor wanted, for anything this program does.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication application(argc, argv);
    relata::LibraryScope library;
    QTextStream out(stdout);
    QTextStream err(stderr);
    return relata::ExportTool().run(QCoreApplication::arguments(), out, err);
}
