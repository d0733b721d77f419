#include "windows/SendPath.h"

#include "windows/FilterProgressWindow.h"
#include "windows/MessageBoxes.h"
#include "windows/SendCache.h"
#include "windows/SavePath.h"
#include "filters/pdf/PDFFilter.h"
#include "core/DocumentTitle.h"
#include "pagemodel/GraphicStorage.h"
#include "core/ProgramMessages.h"
#include "core/TempFiles.h"
#include "core/Cp1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace relata {
namespace {

const QString kMailer = QStringLiteral("xdg-email");
// A mail program that is still starting after this long is left to go on in
// the background: the preview does not wait for it any longer.
constexpr int kMailerWaitMs = 120000;

TRLCustomSaveFilter*& sendFilterValue()
{
    static TRLCustomSaveFilter* value = nullptr;
    return value;
}

// The PDF writer for sending forgets itself as the send command's writer when
// it goes, so that a later writer at the same address is never taken for it.
class SendPDFFilter : public TRLPDFFilter {
public:
    using TRLPDFFilter::TRLPDFFilter;
    ~SendPDFFilter() override
    {
        if (sendFilterValue() == this)
            sendFilterValue() = nullptr;
    }
};

QString& companyValue()
{
    static QString value;
    return value;
}

QString slugOf(const QString& text)
{
    QString slug;
    bool pendingDash = false;
    for (const QChar c : text.normalized(QString::NormalizationForm_KD).toLower()) {
        if (c.unicode() < 128 && c.isLetterOrNumber()) {
            if (pendingDash && !slug.isEmpty())
                slug += u'-';
            pendingDash = false;
            slug += c;
        } else if (c.category() != QChar::Mark_NonSpacing) {
            pendingDash = true;
        }
    }
    return slug;
}

// A send's folder while its attachment is written: removed with what it holds
// when the write fails or a termination signal comes, kept once the
// attachment is whole.
class SendFolder {
public:
    SendFolder()
    {
        const TerminationSignalHold hold; // until it is registered
        path_ = CreateSendFolder();
        RegisterTempFolder(path_);
    }
    ~SendFolder()
    {
        if (kept_)
            return;
        QDir(path_).removeRecursively();
        UnregisterTempFolder(path_);
    }
    SendFolder(const SendFolder&) = delete;
    SendFolder& operator=(const SendFolder&) = delete;

    const QString& path() const { return path_; }
    void keep()
    {
        UnregisterTempFolder(path_);
        kept_ = true;
    }

private:
    QString path_;
    bool kept_ = false;
};

// The attachment is its owner's alone, whatever the umask made of it.
void closeToOthers(const QString& fileName)
{
    const int descriptor = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fchmod(descriptor, 0600);
    ::close(descriptor);
}

// Writes every page as the PDF for sending into a new folder of its own in
// the user's cache folder, where it stays for the mail program after this
// program ends; the writer's own file name is left as the user had it for the
// save dialog.
QString writeSendFile(TRLCustomSaveFilter& filter, const std::shared_ptr<TRLGraphicStorage>& storage)
{
    SweepSendCache();
    SendFolder folder;
    const QString fileName = QDir(folder.path()).filePath(SendFileName(storage->Title(), QDate::currentDate()));
    const QString kept = filter.FileName;
    filter.FileName = fileName;
    UseFilterProgressWindow();
    try {
        filter.ProcessPages(storage, 1, storage->PageCount(), false);
    } catch (...) {
        filter.FileName = kept;
        throw;
    }
    filter.FileName = kept;
    if (!QFile::exists(fileName))
        return {}; // cancelled: nothing to hand over
    closeToOthers(fileName);
    folder.keep();
    return fileName;
}

// Waits for the mail program while the windows keep repainting, as a mail
// program may take its time to open; false when it is still running after
// kMailerWaitMs.
bool waitKeepingWindowsAlive(QProcess& mailer)
{
    if (mailer.state() == QProcess::NotRunning)
        return true;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&mailer, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(kMailerWaitMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return mailer.state() == QProcess::NotRunning;
}

// True when the mail program took the file: xdg-email started and ended with
// 0, or is still busy after a long wait (then it goes on on its own).
bool handToMailer(const QString& fileName)
{
    auto mailer = std::make_unique<QProcess>();
    mailer->setProgram(kMailer);
    // Qt hands arguments over in UTF-8; without --utf8 xdg-email reads them in
    // the locale's charset and cuts the subject at "ç" where that is not UTF-8.
    mailer->setArguments({QStringLiteral("--utf8"), QStringLiteral("--attach"), fileName, QStringLiteral("--subject"),
                          SendSubject()});
    mailer->setProcessChannelMode(QProcess::ForwardedChannels);
    mailer->start();
    if (!mailer->waitForStarted())
        return false;
    if (!waitKeepingWindowsAlive(*mailer)) {
        QProcess* running = mailer.release();
        running->setParent(QCoreApplication::instance()); // the application owns it until it ends
        QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
        return true;
    }
    return mailer->exitStatus() == QProcess::NormalExit && mailer->exitCode() == 0;
}

} // namespace

std::unique_ptr<TRLPDFFilter> CreateSendFilter(std::string name)
{
    auto filter = std::make_unique<SendPDFFilter>(std::move(name));
    filter->WriteOutput(QStringLiteral("pdf-send"));
    filter->CompressContentStreams = true;
    filter->EmbedFonts = true;
    filter->SetDisplayName(toCp1252(QString::fromStdString(MessageText(MessageKey::MsgPdfForSending))));
    sendFilterValue() = filter.get();
    return filter;
}

TRLCustomSaveFilter* SendFilter()
{
    return sendFilterValue();
}

void SetSendCompany(const std::string& company)
{
    companyValue() = fromCp1252(company).trimmed();
}

QString SendFileName(const std::string& title, QDate date)
{
    QString stem = slugOf(fromCp1252(title));
    if (stem.isEmpty())
        stem = QStringLiteral("lista-de-precos");
    return stem + u'-' + date.toString(Qt::ISODate) + QStringLiteral(".pdf");
}

QString SendSubject()
{
    return DocumentTitle(companyValue());
}

void RunSendPath(QWidget* parent, const std::shared_ptr<TRLGraphicStorage>& storage)
{
    TRLCustomSaveFilter* filter = SendFilter();
    if (!storage || !filter)
        return;
    QString fileName;
    try {
        fileName = writeSendFile(*filter, storage);
    } catch (const std::exception& error) {
        ShowMessage(parent, ApplicationTitle(), WithFullStop(QString::fromUtf8(error.what())), MessageKind::Error);
        return;
    }
    if (fileName.isEmpty() || handToMailer(fileName))
        return;
    const QString question = QString::fromStdString(Message(MessageKey::MsgSendNoMailProgram, {kMailer.toStdString()}));
    if (AskQuestion(parent, ApplicationTitle(), question))
        RunSavePath(parent, storage, WrittenPages{filter, fileName});
}

} // namespace relata
