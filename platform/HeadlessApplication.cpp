#include "platform/HeadlessApplication.h"

#include <QGuiApplication>

#include <cstdio>

namespace relata {
namespace {

QtMessageHandler previousHandler = nullptr;

// Without a desktop session Qt says, while it starts, that it falls back to
// a runtime folder of its own; a command-line program has no use for that
// notice on its error output, which belongs to its own messages.
void dropStartUpNotices(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (previousHandler) {
        previousHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

std::unique_ptr<QCoreApplication> CreateHeadlessApplication(int& argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    previousHandler = qInstallMessageHandler(dropStartUpNotices);
    auto application = std::make_unique<QGuiApplication>(argc, argv);
    qInstallMessageHandler(previousHandler);
    return application;
}

} // namespace relata
