#include "app/ListaPrecosProgram.h"

#include "app/MainForm.h"
#include "app/MissingAliasText.h"
#include "export/ProgramVersion.h"
#include "windows/MessageBoxes.h"
#include "windows/Preview.h"
#include "windows/PreviewForm.h"
#include "windows/SendCache.h"
#include "pagemodel/LibraryInit.h"
#include "core/LocaleTexts.h"
#include "core/ProgramMessages.h"
#include "core/TempFiles.h"
#include "database/DatabaseAlias.h"
#include "database/MissingAliasError.h"
#include "core/SystemLanguage.h"
#include "core/Exception.h"
#include "platform/HeadlessApplication.h"

#include <QApplication>
#include <QByteArray>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>

#include <csignal>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace relata {
namespace {

const char* const kAutoCloseVariable = "RELATA_AUTOCLOSE_WINDOWS";

void installAutoClose()
{
    if (qEnvironmentVariableIsEmpty(kAutoCloseVariable))
        return;
    SetPreviewShownHook([](TRLPreviewForm& form) { form.close(); });
    SetMessageInterceptor([](const QString& caption, const QString& text, MessageKind) {
        QString line = caption + QStringLiteral(": ") + text;
        line.replace(u'\n', u' ');
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    });
}

const char* const kFirstPageTimeVariable = "RELATA_FIRST_PAGE_TIME";

// Seconds since the process started, as the system counts both (to a
// hundredth of a second): the time a user waits from launching the program.
double secondsSinceStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the command name, which ends at the last ")"; the
    // start time is field 22 of the whole line, the 20th of these.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int i = 0; i < 20 && fields >> field; ++i) {
    }
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double started = std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9 - started;
}

// Measuring aid: with RELATA_FIRST_PAGE_TIME=1 the program writes how long
// after its start the preview drew its first page, then closes the preview.
void installFirstPageTiming()
{
    if (qEnvironmentVariableIsEmpty(kFirstPageTimeVariable))
        return;
    SetPageDrawnHook([](TRLPreview& preview) {
        static bool reported = false;
        if (std::exchange(reported, true))
            return;
        // with a point in any locale: bench/first_page.sh reads the number
        const QByteArray seconds = QByteArray::number(secondsSinceStart(), 'f', 2);
        std::fprintf(stderr, "listaprecos: first page drawn %s s after start\n", seconds.constData());
        QTimer::singleShot(0, preview.window(), &QWidget::close);
    });
}

// Qt's own dialogs (the file chooser, the message boxes' buttons) in the
// language the library's texts are in, when Qt's translations are installed.
void installQtTranslations(QApplication& application)
{
    const char* name = nullptr;
    switch (LocaleLanguageFor(SystemPrimaryLanguage())) {
    case LocaleLanguage::Portuguese: name = "qtbase_pt_BR"; break;
    case LocaleLanguage::Spanish: name = "qtbase_es"; break;
    case LocaleLanguage::French: name = "qtbase_fr"; break;
    case LocaleLanguage::English: return;
    }
    auto* translator = new QTranslator(&application); // the application owns it
    if (translator->load(QString::fromLatin1(name), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

// Where the alias LOJASYS is read from, for --help: the files in the order
// they are looked for, as this user's environment names them.
QString aliasFilesText()
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString text;
    if (environment.value(QStringLiteral("RELATA_ALIASES")).isEmpty())
        text += QStringLiteral("  $RELATA_ALIASES (not set)\n");
    for (const QString& path : AliasRegistry::searchPaths(environment))
        text += QStringLiteral("  ") + path + u'\n';
    return text;
}

QString helpText()
{
    return QStringLiteral("usage: listaprecos [--help | --version]\n"
                          "\n"
                          "Shows the shop's price list in a preview window, from which it is printed or saved.\n"
                          "It takes no arguments. The shop's database is the alias LOJASYS, read from the first\n"
                          "of these files that exists:\n")
        + aliasFilesText()
        + QStringLiteral("An SQLite database needs these lines:\n") + sqliteAliasExample()
        + QStringLiteral("\n"
                         "  -h, --help  Shows this help.\n"
                         "  --version   Shows the name and version.\n"
                         "\n"
                         "Without a display, listaprecos-export writes the price list to a file.\n"
                         "More in the manual page listaprecos(1).\n");
}

// --help and --version answer before anything starts: no display, no library
// start-up, no file touched. Any other argument is left alone, as before.
std::optional<int> answerInformationRequest(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        QString text;
        if (argument == "--version")
            text = VersionText(QStringLiteral("listaprecos"));
        else if (argument == "--help" || argument == "-h")
            text = helpText();
        else
            continue;
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    return std::nullopt;
}

QString startUpErrorText(const char* className, const QString& message)
{
    return QString::fromLatin1(className) + QStringLiteral(": ") + message.trimmed();
}

// The error's message; a missing alias, which a user meets first of all, in
// the user's language.
QString startUpMessage(const Exception& error)
{
    if (const auto* missing = dynamic_cast<const MissingAliasError*>(&error))
        return MissingAliasText(*missing);
    return QString::fromUtf8(error.what());
}

} // namespace

bool DisplayAvailable()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

int RunListaPrecos(int argc, char** argv)
{
    if (const std::optional<int> status = answerInformationRequest(argc, argv))
        return *status;
    if (!DisplayAvailable()) {
        const std::string& text = MessageTextIn(LocaleLanguageFor(SystemPrimaryLanguage()), MessageKey::MsgNoDisplay);
        std::fprintf(stderr, "listaprecos: %s\n", text.c_str());
        return 1;
    }
    // A file-size limit reached while saving is a save error with a reason,
    // not a silent death by signal.
    std::signal(SIGXFSZ, SIG_IGN);
    LibraryScope library;
    if (const QString runtime = UsePrivateRuntimeFolder(); !runtime.isEmpty())
        RegisterTempFolder(runtime);
    // Attachments a mail program had days to read go now.
    SweepSendCache();
    QApplication application(argc, argv);
    // The program ends when FormShow says so, not when a window closes.
    application.setQuitOnLastWindowClosed(false);
    installQtTranslations(application);
    installAutoClose();
    installFirstPageTiming();

    std::unique_ptr<TForm1> form;
    try {
        form = std::make_unique<TForm1>();
    } catch (const Exception& error) {
        ShowMessage(nullptr, QStringLiteral("Application Error"), startUpErrorText(error.className(), startUpMessage(error)),
                    MessageKind::Error);
        return 1;
    } catch (const std::exception& error) {
        ShowMessage(nullptr, QStringLiteral("Application Error"),
                    startUpErrorText("Exception", QString::fromUtf8(error.what())),
                    MessageKind::Error);
        return 1;
    }
    QTimer::singleShot(0, form.get(), &TForm1::FormShow);
    return application.exec();
}

} // namespace relata
