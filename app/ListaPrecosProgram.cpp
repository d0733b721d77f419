#include "app/ListaPrecosProgram.h"

#include "app/MainForm.h"
#include "windows/MessageBoxes.h"
#include "windows/PreviewForm.h"
#include "pagemodel/LibraryInit.h"
#include "pagemodel/LocaleTexts.h"
#include "pagemodel/ProgramMessages.h"
#include "platform/SystemLanguage.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <memory>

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

QString startUpErrorText(const char* className, const char* message)
{
    return QString::fromLatin1(className) + QStringLiteral(": ") + QString::fromUtf8(message).trimmed();
}

} // namespace

bool DisplayAvailable()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

int RunListaPrecos(int argc, char** argv)
{
    if (!DisplayAvailable()) {
        const std::string& text = MessageTextIn(LocaleLanguageFor(SystemPrimaryLanguage()), MessageKey::MsgNoDisplay);
        std::fprintf(stderr, "listaprecos: %s\n", text.c_str());
        return 1;
    }
    LibraryScope library;
    QApplication application(argc, argv);
    // The program ends when FormShow says so, not when a window closes.
    application.setQuitOnLastWindowClosed(false);
    installQtTranslations(application);
    installAutoClose();

    std::unique_ptr<TForm1> form;
    try {
        form = std::make_unique<TForm1>();
    } catch (const Exception& error) {
        ShowMessage(nullptr, QStringLiteral("Application Error"), startUpErrorText(error.className(), error.what()),
                    MessageKind::Error);
        return 1;
    } catch (const std::exception& error) {
        ShowMessage(nullptr, QStringLiteral("Application Error"), startUpErrorText("Exception", error.what()),
                    MessageKind::Error);
        return 1;
    }
    QTimer::singleShot(0, form.get(), &TForm1::FormShow);
    return application.exec();
}

} // namespace relata
