#pragma once
// The base of every output: a filter is handed the page storage of a finished
// report and a page range, and writes those pages one after the other through
// its four cycle operations. Runs go in the foreground or on a background
// thread, with a progress display that can cancel them.

#include "pagemodel/GraphicStorage.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class QThread;

namespace relata {

class FilterProgress;
class TRLGraphicSurface;

// Whether a filter is one the dialogs offer. A writer that another output
// runs inside itself (a print job's PDF writer), or one made for a single
// run of the command line, is unlisted: the registry never sees it.
enum class FilterListing { Listed, Unlisted };

class TRLCustomFilter {
public:
    // name is the component name, shown when no display name is set.
    explicit TRLCustomFilter(std::string name = {}, FilterListing listing = FilterListing::Listed);
    // Waits for a background run of this filter to end first.
    virtual ~TRLCustomFilter();
    TRLCustomFilter(const TRLCustomFilter&) = delete;
    TRLCustomFilter& operator=(const TRLCustomFilter&) = delete;

    // The cycle, in slot order. EndDocument runs once after every
    // BeginDocument that returned normally, also after an error or a cancel.
    // Canceled is read after each page: a cancel seen before the last page
    // cuts the run short (RunCancelled), one seen after it stops nothing.
    virtual void BeginDocument() = 0;
    virtual void EndDocument() = 0;
    virtual void NewPage() = 0;
    virtual void DrawPage(TRLGraphicSurface& page) = 0;
    // Text for the dialogs' filter lists.
    virtual std::string ListCaption() const { return DisplayName(); }

    const std::string& Name() const { return name_; }
    // The stored display name, or Name when that is empty (Windows-1252).
    std::string DisplayName() const { return displayName_.empty() ? name_ : displayName_; }
    void SetDisplayName(std::string text) { displayName_ = std::move(text); }

    bool ShowProgress = true;
    std::atomic<bool> Canceled = false;
    int FirstPage = 0;
    int LastPage = 0;

    // The storage of the run under way, or none between runs.
    const std::shared_ptr<TRLGraphicStorage>& Storage() const { return storage_; }
    // Lets go of the storage attached now and holds the given one (or none).
    void AttachStorage(const std::shared_ptr<TRLGraphicStorage>& storage);

    // Runs the cycle over pages firstPage..lastPage (1-based; -1 for the
    // last page), clamped to the storage. With inBackground the run goes on a
    // thread of its own and this returns at once; a second run of a filter
    // whose background run is still going is refused with an error. On a
    // storage still growing (a build running at the same time) the run
    // follows the build, waiting for each page, up to lastPage or, with -1,
    // to the build's last page (LastPage then becomes known at the end); a
    // build that does not complete ends the run with EAbort and no output. A
    // page of the range that cannot be read back from the storage (or is no
    // longer there) ends the run with a PageFileError naming it: a save
    // keeps no output, a print ends as on any other error.
    void ProcessPages(const std::shared_ptr<TRLGraphicStorage>& storage, int firstPage, int lastPage,
                      bool inBackground);

    bool Running() const { return running_; }
    // Waits until a background run has ended (the main thread keeps handling
    // its window messages and the run's progress steps meanwhile).
    void WaitForRun();
    // The error that ended the last background run; none after a run that
    // ended normally or was cancelled.
    std::exception_ptr LastBackgroundError() const;
    // Called on the main thread when the next run, if it goes to the
    // background, has ended, with its error (none after a normal end or a
    // cancel): a failure there has nobody waiting for it, so whoever started
    // the run tells the user. A foreground run ignores it; either way it
    // holds for one run only.
    void OnBackgroundRunEnd(std::function<void(std::exception_ptr)> handler);

protected:
    // True while the run ends through an error: a writer's EndDocument then
    // completes the document's form, and the output is discarded.
    bool RunFailing() const { return runFailing_; }
    // True while the run ends through a cancel that came before its last
    // page: the pages written are not the document asked for. A save throws
    // them away; a print keeps the sheets it has sent (they are on paper).
    bool RunCancelled() const { return runCancelled_; }
    // True while the run follows a build that grows its storage.
    bool FollowingBuild() const { return growing_; }

private:
    void runCycle(bool onOwnThread);
    void runPages(FilterProgress* progress, bool onOwnThread);
    bool isPrintFilter() const;
    // True once page n is the run's last: a cancel then has nothing to stop.
    bool drewLastPage(int n) const;

    std::string name_;
    std::string displayName_;
    FilterListing listing_;
    std::shared_ptr<TRLGraphicStorage> storage_;
    std::atomic<bool> running_ = false;
    bool runFailing_ = false;
    bool runCancelled_ = false;
    bool growing_ = false; // the run's storage was still growing when it began
    std::unique_ptr<QThread> thread_;
    mutable std::mutex errorMutex_;
    std::exception_ptr lastBackgroundError_;
    std::function<void(std::exception_ptr)> backgroundRunEnd_;
};

} // namespace relata
