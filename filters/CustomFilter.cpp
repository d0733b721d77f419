#include "filters/CustomFilter.h"

#include "filters/CustomPrintFilter.h"
#include "filters/FilterProgress.h"
#include "filters/FilterRegistry.h"
#include "filters/FilterThread.h"
#include "pagemodel/GraphicSurface.h"
#include "core/LocaleTexts.h"
#include "pagemodel/PageModelErrors.h"
#include "core/PageRange.h"
#include "core/ProgramMessages.h"
#include "core/TempFiles.h"
#include "core/Exception.h"
#include "platform/ApplicationEvents.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <limits>
#include <utility>

namespace relata {
namespace {

// Runs step on the main thread: directly when the cycle runs there, else
// through the main thread's event loop while the filter thread waits. An
// error of the step travels on to the cycle.
void onMainThread(bool fromOwnThread, const std::function<void()>& step)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!fromOwnThread || application == nullptr || QThread::currentThread() == application->thread()) {
        step();
        return;
    }
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        application,
        [&] {
            try {
                step();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

// Page n of the range gone while the run went through it (the storage was
// emptied meanwhile): a document without it is not the one asked for.
std::string missingPage(int n)
{
    return Message(MessageKey::MsgPageUnreadable,
                   {std::to_string(n), Message(MessageKey::MsgPageCacheNoPage, {TempFolder().toStdString() + "/(unnamed)",
                                                                                std::to_string(n)})});
}

} // namespace

TRLCustomFilter::TRLCustomFilter(std::string name, FilterListing listing) : name_(std::move(name)), listing_(listing)
{
    if (listing_ == FilterListing::Listed)
        FilterRegistry::Instance().Add(this);
}

TRLCustomFilter::~TRLCustomFilter()
{
    if (running_) {
        Canceled = true;
        WaitForRun();
    }
    if (listing_ == FilterListing::Listed)
        FilterRegistry::Instance().Remove(this);
}

void TRLCustomFilter::AttachStorage(const std::shared_ptr<TRLGraphicStorage>& storage)
{
    // A run that lets go of a storage still growing reads no more of its
    // pages: the build must not wait for it.
    if (storage_ && storage_ != storage)
        storage_->StopReading();
    storage_ = storage;
}

void TRLCustomFilter::ProcessPages(const std::shared_ptr<TRLGraphicStorage>& storage, int firstPage, int lastPage,
                                   bool inBackground)
{
    std::function<void(std::exception_ptr)> onEnd = std::exchange(backgroundRunEnd_, {});
    if (running_)
        throw Exception(Message(MessageKey::MsgOutputStillRunning, {DisplayName()}));
    if (thread_) {
        thread_->wait();
        thread_.reset();
    }
    Canceled = false;
    growing_ = storage && storage->IsGrowing();
    // A storage still growing has no page count yet: its run is bounded by
    // nothing until the build ends and LastPage becomes known.
    const int pageCount = growing_ ? std::numeric_limits<int>::max() : storage ? storage->PageCount() : 0;
    const PageRange range = ClampPageRange(firstPage, lastPage, pageCount);
    FirstPage = range.first;
    LastPage = range.last;
    AttachStorage(storage);
    running_ = true;
    if (!inBackground) {
        struct Done {
            std::atomic<bool>& flag;
            ~Done() { flag = false; }
        } done{running_};
        runCycle(false);
        return;
    }
    {
        std::lock_guard lock(errorMutex_);
        lastBackgroundError_ = nullptr;
    }
    thread_ = std::make_unique<TFilterThread>([this, onEnd = std::move(onEnd)] {
        std::exception_ptr error;
        try {
            runCycle(true);
        } catch (...) {
            error = std::current_exception();
            std::lock_guard lock(errorMutex_);
            lastBackgroundError_ = error;
        }
        running_ = false;
        // Posted before the thread's end, so that a wait for the run (which
        // goes on handling events) hands it over before it returns.
        if (QCoreApplication* application = QCoreApplication::instance(); application && onEnd)
            QMetaObject::invokeMethod(application, [onEnd, error] { onEnd(error); }, Qt::QueuedConnection);
    });
    thread_->start();
}

void TRLCustomFilter::WaitForRun()
{
    if (!thread_)
        return;
    QCoreApplication* application = QCoreApplication::instance();
    const bool onMain = application && QThread::currentThread() == application->thread();
    // The main thread goes on handling events, the run's progress steps among
    // them, but sleeps between them: the run needs the processor more than
    // the wait does.
    if (onMain) {
        QEventLoop loop;
        QObject::connect(thread_.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        if (!thread_->isFinished())
            loop.exec();
    }
    thread_->wait();
    thread_.reset();
}

std::exception_ptr TRLCustomFilter::LastBackgroundError() const
{
    std::lock_guard lock(errorMutex_);
    return lastBackgroundError_;
}

void TRLCustomFilter::OnBackgroundRunEnd(std::function<void(std::exception_ptr)> handler)
{
    backgroundRunEnd_ = std::move(handler);
}

bool TRLCustomFilter::isPrintFilter() const
{
    return dynamic_cast<const TRLCustomPrintFilter*>(this) != nullptr;
}

bool TRLCustomFilter::drewLastPage(int n) const
{
    if (n >= LastPage)
        return true;
    if (!growing_)
        return false;
    // Running to the end of a build, the run has its last page once the
    // build has completed with page n; a build that was given up has none.
    const std::shared_ptr<TRLGraphicStorage>& storage = Storage();
    if (!storage || storage->IsGrowing() || n < storage->PageCount())
        return false;
    try {
        storage->WaitForEnd(); // at once: the growing is over
    } catch (const EAbort&) {
        return false;
    }
    return true;
}

void TRLCustomFilter::runCycle(bool onOwnThread)
{
    runFailing_ = false;
    runCancelled_ = false;
    std::unique_ptr<FilterProgress> progress;
    // The number of pages of a storage still growing is not known; its
    // builder shows the progress.
    if (ShowProgress && !growing_) {
        onMainThread(onOwnThread, [&] {
            progress = MakeFilterProgress();
            progress->open(isPrintFilter() ? LocalePrinting() : LocaleSaving(), [this] { Canceled = true; });
        });
    }
    try {
        runPages(progress.get(), onOwnThread);
    } catch (...) {
        if (progress)
            onMainThread(onOwnThread, [&] { progress->close(); });
        AttachStorage(nullptr);
        throw;
    }
    if (progress)
        onMainThread(onOwnThread, [&] { progress->close(); });
    AttachStorage(nullptr);
}

void TRLCustomFilter::runPages(FilterProgress* progress, bool onOwnThread)
{
    if (progress)
        onMainThread(onOwnThread, [&] { progress->init(LastPage - FirstPage + 1); });
    // A growing storage has its paper and title once its first page is there;
    // a build that fails before that leaves no output begun.
    if (growing_ && Storage())
        Storage()->WaitForPage(FirstPage - 1);
    BeginDocument();
    try {
        for (int n = FirstPage; n <= LastPage; ++n) {
            // A page that cannot be read back throws here; none is the end
            // of a growing storage's build, or pages taken from under the run.
            const std::shared_ptr<TRLGraphicSurface> page = Storage() ? Storage()->WaitForPage(n - 1) : nullptr;
            if (!page) {
                if (!growing_ && Storage())
                    throw PageFileError(missingPage(n));
                if (growing_)
                    LastPage = n - 1;
                break;
            }
            if (n != FirstPage)
                NewPage();
            DrawPage(*page);
            if (progress) {
                onMainThread(onOwnThread, [&] {
                    progress->step();
                    if (ApplicationTerminating())
                        throw EAbort();
                });
            }
            if (Canceled && !drewLastPage(n)) {
                runCancelled_ = true;
                break;
            }
        }
        // Pages of a build that then fails are not a document to keep.
        if (growing_ && Storage() && !runCancelled_)
            Storage()->WaitForEnd();
    } catch (...) {
        runFailing_ = true;
        try {
            EndDocument();
        } catch (...) {
            // The first error is the one worth telling.
        }
        AttachStorage(nullptr);
        throw;
    }
    EndDocument();
    AttachStorage(nullptr);
}

} // namespace relata
