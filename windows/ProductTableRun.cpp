#include "windows/ProductTableRun.h"

#include "windows/ProductTableOutput.h"
#include "windows/ProgressWindow.h"
#include "core/LocaleTexts.h"
#include "core/ProgramMessages.h"
#include "core/Cp1252.h"
#include "core/Exception.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocale>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <optional>

namespace relata {
namespace {

// The progress window's line: the products written of the total.
std::string writtenText(long long rows, long long total)
{
    const QLocale locale = QLocale::system();
    return toCp1252(QString::fromStdString(Message(
        MessageKey::MsgProductsWritten, {locale.toString(rows).toStdString(), locale.toString(total).toStdString()})));
}

// One product table being written. Owned on the main thread; its thread
// touches only the write, the counters and the result.
class Run : public std::enable_shared_from_this<Run> {
public:
    Run(const ProductTableOutput& output, QString fileName) : caption_(output.caption), fileName_(std::move(fileName))
    {
        // What only the main thread may read is read before the thread starts.
        write_ = output.prepare();
    }
    ~Run()
    {
        // A run still going here was not waited for (the outputs replaced,
        // the program ending): it stops within a few hundred products.
        cancelled_ = true;
        if (thread_)
            thread_->wait();
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    const QString& caption() const { return caption_; }
    bool finished() const { return !thread_ || thread_->isFinished(); }
    void cancel() { cancelled_ = true; }

    // Opens the progress window and starts the thread. With end, the run is
    // in the background: end is told on the main thread once it has ended.
    void start(bool modal, std::optional<ProductTableRunEnd> end)
    {
        window_ = std::make_unique<ProgressWindow>(LocaleSaving(), LocaleWait(), LocaleCancel(), modal);
        window_->OnCancel([this] { cancelled_ = true; });
        const long long total = write_.rowCount;
        window_->SetMaximum(total < 0 ? 0 : static_cast<int>(std::min<long long>(total, INT_MAX)));
        const std::weak_ptr<Run> self = weak_from_this();
        control_ = controlFor(self);
        thread_.reset(QThread::create([this] {
            try {
                warning_ = write_.write(fileName_, control_);
            } catch (...) {
                error_ = std::current_exception();
            }
        }));
        if (end) {
            end_ = std::move(*end);
            QObject::connect(thread_.get(), &QThread::finished, QCoreApplication::instance(), [self] {
                if (const std::shared_ptr<Run> run = self.lock())
                    run->tellEnd();
            });
        }
        thread_->start();
    }

    // Until the thread ends, with the main thread handling its events.
    void waitForEnd()
    {
        if (!finished()) {
            QEventLoop loop;
            QObject::connect(thread_.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
            if (!finished())
                loop.exec();
        }
        // An application told to quit leaves every event loop at once: the
        // run then stops where it is.
        if (!finished())
            cancelled_ = true;
        thread_->wait();
        window_.reset();
    }

    // The write's warning, or its error thrown; nothing after Cancelar.
    // After waitForEnd().
    QString result() const
    {
        if (!error_)
            return warning_;
        try {
            std::rethrow_exception(error_);
        } catch (const EAbort&) {
            return {}; // Cancelar, or the application ending
        }
    }

    // Closes the progress window and tells how the run ended, once.
    void tellEnd()
    {
        if (told_)
            return;
        told_ = true;
        thread_->wait();
        window_.reset();
        const std::shared_ptr<Run> keep = shared_from_this(); // a handler may start the next run
        if (!error_) {
            if (!warning_.isEmpty() && end_.warned)
                end_.warned(warning_);
            return;
        }
        try {
            std::rethrow_exception(error_);
        } catch (const EAbort&) {
            // Cancelar: nothing to tell
        } catch (...) {
            if (end_.failed)
                end_.failed(error_);
        }
    }

private:
    // What the write calls on its thread: the count goes to the progress
    // window on the main thread, one update waiting there at a time with the
    // latest count; the cancel is a flag.
    ProductTableRunControl controlFor(const std::weak_ptr<Run>& self)
    {
        ProductTableRunControl control;
        control.cancelled = [this] { return cancelled_.load(); };
        control.rowsWritten = [this, self](long long rows) {
            rows_ = rows;
            if (updatePosted_.exchange(true))
                return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self] {
                    if (const std::shared_ptr<Run> run = self.lock())
                        run->showRows();
                },
                Qt::QueuedConnection);
        };
        return control;
    }

    void showRows()
    {
        updatePosted_ = false;
        if (!window_)
            return;
        const long long rows = rows_;
        const long long total = write_.rowCount;
        if (total < 0)
            return;
        const long long position = std::min(rows, total);
        window_->StepBy(static_cast<int>(std::min<long long>(position - window_->Position(), INT_MAX)));
        window_->SetLabel(writtenText(rows, total));
    }

    QString caption_;
    QString fileName_;
    ProductTableWrite write_;
    ProductTableRunControl control_;
    std::atomic<bool> cancelled_ = false;
    std::atomic<long long> rows_ = 0;
    std::atomic<bool> updatePosted_ = false;
    std::unique_ptr<ProgressWindow> window_;
    std::unique_ptr<QThread> thread_;
    ProductTableRunEnd end_;
    bool told_ = false;
    // Set on the run's thread before it ends, read after.
    QString warning_;
    std::exception_ptr error_;
};

std::shared_ptr<Run>& current()
{
    static std::shared_ptr<Run> run;
    return run;
}

} // namespace

QString RunProductTable(const ProductTableOutput& output, const QString& fileName, bool inBackground,
                        ProductTableRunEnd end)
{
    if (ProductTableRunning()) {
        throw Exception(Message(MessageKey::MsgOutputStillRunning, {current()->caption().toStdString()}));
    }
    if (current())
        current()->tellEnd(); // ended, but its end not yet handed over
    current().reset();
    auto run = std::make_shared<Run>(output, fileName);
    if (inBackground) {
        run->start(false, std::move(end));
        current() = std::move(run);
        return {};
    }
    run->start(true, std::nullopt);
    current() = run;
    run->waitForEnd();
    current().reset();
    return run->result();
}

bool ProductTableRunning()
{
    return current() && !current()->finished();
}

void WaitForProductTableRun()
{
    const std::shared_ptr<Run> run = current();
    if (!run)
        return;
    run->waitForEnd();
    run->tellEnd();
    if (current() == run)
        current().reset();
}

void CancelProductTableRun()
{
    const std::shared_ptr<Run> run = std::move(current());
    if (!run)
        return;
    run->cancel();
    run->waitForEnd();
}

} // namespace relata
