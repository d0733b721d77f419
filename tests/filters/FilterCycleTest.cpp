/*
 * Drives the save cycle of TRLCustomSaveFilter with a filter that logs each call and writes a
 * matching line, then compares the log, the file on disk and the error. ProcessPages gets a
 * storage, a first and last page and a background flag. A foreground error comes out of that call,
 * while a background one is held until WaitForRun has returned and LastBackgroundError is asked.
 * Several tests check the storage's use count, because a filter must give up its share when the
 * run ends. The registry tests rely on filters being listed from construction to destruction, in
 * the order they were made.
 */
#include "filters/CustomSaveFilter.h"
#include "filters/FilterProgress.h"
#include "filters/FilterRegistry.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "core/Exception.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace relata {
namespace {

// Each page has a small square at its own offset, so no two pages are alike. The caller receives
// the sole reference, which is what lets the tests expect a use count of 1 after a run.
std::shared_ptr<TRLGraphicStorage> storageWithPages(int count)
{
    auto storage = TRLGraphicStorage::Create();
    for (int i = 0; i < count; ++i) {
        auto page = std::make_shared<TRLGraphicSurface>();
        page->SetWidth(794);
        page->SetHeight(1123);
        page->FillRect(Rect{i, i, i + 10, i + 10});
        storage->Add(page);
    }
    return storage;
}

// Writes a line per cycle call into its file; can be told to fail or cancel.
class RecordingFilter : public TRLCustomSaveFilter {
public:
    // The listing goes straight to the base class. By default the filter is listed, so every such
    // RecordingFilter alive in a test appears in the registry.
    explicit RecordingFilter(FilterListing listing = FilterListing::Listed)
        : TRLCustomSaveFilter("RecordingFilter", listing)
    {
        DefaultExtension = ".rec";
    }

    // After a background run, read this once WaitForRun has returned and not before, as the run is
    // still adding to it until then.
    std::vector<std::string> calls;
    // Pages are counted from 1 here, so 0 means that no page fails; cancelOnPage works the same
    // way.
    int failOnPage = 0;
    int cancelOnPage = 0;
    bool failOnBegin = false;

    void BeginDocument() override
    {
        calls.push_back("Begin");
        // The call is logged before the throw, so the log shows the attempt, and no output has
        // been created yet.
        if (failOnBegin)
            throw FileError("cannot begin");
        // Without a file name the filter just logs its calls, which is all that the tests of the
        // call order need.
        if (!FileName.isEmpty())
            CreateOutput().write("begin\n");
    }
    void EndDocument() override
    {
        calls.push_back("End");
        if (!FileName.isEmpty()) {
            Output().write("end\n");
            // This is reached after a cancel or a failed page too, and the output is closed in the
            // same way. Whether it then replaces the user's file is decided outside this class.
            CloseOutput();
        }
    }
    void NewPage() override { calls.push_back("New"); }
    void DrawPage(TRLGraphicSurface& page) override
    {
        // PageIndex counts from 0, while the log and the file count from 1.
        const int number = page.PageIndex() + 1;
        calls.push_back("Draw" + std::to_string(number));
        if (!FileName.isEmpty())
            Output().write(("page " + std::to_string(number) + "\n").c_str());
        // The page's line is written before the failure, so the tests prove that output already
        // written does not reach the user's file.
        if (number == failOnPage)
            throw Exception("page " + std::to_string(number) + " failed");
        // This just raises a flag. The page is already drawn, and the cycle acts on the flag
        // before the next NewPage: a cancel on page 1 logs Begin, Draw1, End.
        if (number == cancelOnPage)
            Canceled = true;
    }
};

using Calls = std::vector<std::string>;

TEST(FilterCycle, RangesAreClampedAndNewPageSeparatesPages)
{
    struct Case {
        int first;
        int last;
        Calls expected;
    };
    // With three pages, a first page below 1 becomes 1, a last page of 99 becomes 3, and a last
    // page of -1 means up to the end. The range 3 to 2 is empty but still begins and ends a
    // document.
    const Case cases[] = {
        {0, -1, {"Begin", "Draw1", "New", "Draw2", "New", "Draw3", "End"}},
        {-3, 2, {"Begin", "Draw1", "New", "Draw2", "End"}},
        {2, 99, {"Begin", "Draw2", "New", "Draw3", "End"}},
        {3, 3, {"Begin", "Draw3", "End"}},
        {3, 2, {"Begin", "End"}},
    };
    auto storage = storageWithPages(3);
    for (const Case& c : cases) {
        RecordingFilter filter;
        filter.ShowProgress = false;
        filter.ProcessPages(storage, c.first, c.last, false);
        EXPECT_EQ(filter.calls, c.expected) << "range " << c.first << " to " << c.last;
        EXPECT_EQ(filter.Storage(), nullptr);
        // The local variable holds the one remaining reference; a share kept by the filter would
        // make it 2.
        EXPECT_EQ(storage.use_count(), 1) << "the filter let go of the storage";
    }
}

TEST(FilterCycle, CancelAndErrorsEndTheDocument)
{
    auto storage = storageWithPages(3);

    RecordingFilter canceled;
    canceled.ShowProgress = false;
    canceled.cancelOnPage = 1;
    canceled.ProcessPages(storage, 1, -1, false);
    EXPECT_EQ(canceled.calls, (Calls{"Begin", "Draw1", "End"}));

    // A page that throws still gets its EndDocument, and the exception reaches the caller after
    // that.
    RecordingFilter failing;
    failing.ShowProgress = false;
    failing.failOnPage = 2;
    EXPECT_THROW(failing.ProcessPages(storage, 1, -1, false), Exception);
    EXPECT_EQ(failing.calls, (Calls{"Begin", "Draw1", "New", "Draw2", "End"}));
    EXPECT_EQ(failing.Storage(), nullptr);

    // A document that never began is not ended: Begin is logged without an End. The storage must
    // be let go on this path as well.
    RecordingFilter notBegun;
    notBegun.ShowProgress = false;
    notBegun.failOnBegin = true;
    EXPECT_THROW(notBegun.ProcessPages(storage, 1, -1, false), FileError);
    EXPECT_EQ(notBegun.calls, (Calls{"Begin"}));
    EXPECT_EQ(storage.use_count(), 1) << "the filter let go of the storage";
}

TEST(FilterCycle, ProgressRefusesARangeTwoBelowItsStart)
{
    auto storage = storageWithPages(3);
    RecordingFilter filter;
    filter.ShowProgress = true;
    // Counted as last - first + 1, the range 3 to 1 has -1 pages and 3 to 2 has 0. With progress
    // shown, the negative one is refused before Begin, so the log is still empty for the second
    // call on the same filter.
    EXPECT_THROW(filter.ProcessPages(storage, 3, 1, false), Exception);
    EXPECT_TRUE(filter.calls.empty());
    filter.ProcessPages(storage, 3, 2, false); // one below: an empty document
    EXPECT_EQ(filter.calls, (Calls{"Begin", "End"}));
}

TEST(FilterCycle, BackgroundRunMakesTheSameCallsAndKeepsItsErrorToItself)
{
    auto storage = storageWithPages(4);
    RecordingFilter filter;
    filter.ShowProgress = true; // progress steps go through the main thread
    filter.ProcessPages(storage, 1, -1, true);
    // Both the log and the stored error are final once this returns.
    filter.WaitForRun();
    EXPECT_EQ(filter.calls, (Calls{"Begin", "Draw1", "New", "Draw2", "New", "Draw3", "New", "Draw4", "End"}));
    EXPECT_EQ(filter.LastBackgroundError(), nullptr);

    RecordingFilter failing;
    failing.failOnPage = 1;
    failing.ProcessPages(storage, 1, -1, true);
    failing.WaitForRun();
    // ProcessPages returned normally although page 1 failed; the stored error is the one sign of
    // it, so a caller of a background save has to ask for it.
    EXPECT_NE(failing.LastBackgroundError(), nullptr);
    EXPECT_EQ(failing.calls, (Calls{"Begin", "Draw1", "End"}));
    EXPECT_EQ(storage.use_count(), 1) << "the filter let go of the storage";
}

// A save cut short by a cancel is no document: like a failed one it leaves
// the user's file as it was. A cancel that comes as the last page is done
// stops nothing.
TEST(FilterCycle, AFailedOrCancelledSaveLeavesTheUsersFileAndALateCancelStopsNothing)
{
    struct Case {
        const char* name;
        int failOnPage;
        int cancelOnPage;
        Calls calls;
        std::string file;
    };
    // The cancel on page 2 and the one on page 3 differ in whether a page was still to come. With
    // page 3 outstanding the old file stays; after the last page the new document is complete and
    // replaces it.
    const Case cases[] = {
        {"failed on page 2", 2, 0, {"Begin", "Draw1", "New", "Draw2", "End"}, "old file\n"},
        {"cancelled on page 1", 0, 1, {"Begin", "Draw1", "End"}, "old file\n"},
        {"cancelled on page 2", 0, 2, {"Begin", "Draw1", "New", "Draw2", "End"}, "old file\n"},
        {"cancelled on the last page", 0, 3, {"Begin", "Draw1", "New", "Draw2", "New", "Draw3", "End"},
         "begin\npage 1\npage 2\npage 3\nend\n"},
    };
    auto storage = storageWithPages(3);
    for (const Case& c : cases) {
        QTemporaryDir folder;
        const QString target = folder.filePath("lista.rec");
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old file\n");
        }
        RecordingFilter filter;
        filter.ShowProgress = false;
        filter.FileName = target;
        filter.failOnPage = c.failOnPage;
        filter.cancelOnPage = c.cancelOnPage;
        // A failure is thrown to the caller, whereas a cancel returns normally and can be seen
        // from the file and the log alone.
        if (c.failOnPage != 0) {
            EXPECT_THROW(filter.ProcessPages(storage, 1, -1, false), Exception) << c.name;
        } else {
            filter.ProcessPages(storage, 1, -1, false);
        }
        EXPECT_EQ(filter.calls, c.calls) << c.name;
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(file.readAll().toStdString(), c.file) << c.name;
        // The folder must hold the target and nothing else; hidden files count, so a forgotten
        // working file would be noticed.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lista.rec"}) << c.name;
    }
}

// A run may follow a build that is still adding pages: it waits for each
// page, learns the last one when the build ends, and keeps nothing of a
// build that fails, whether before its first page or after some, nor of a
// run cancelled while the build goes on.
TEST(FilterCycle, ARunFollowsAGrowingStorageAndDropsAnUnfinishedBuild)
{
    struct Case {
        const char* name;
        int pagesBuilt;
        bool complete;
        Calls expected;
        std::string file;
        // Last and with a default, so the cases without a cancel can leave it out.
        int cancelOnPage = 0;
    };
    // A build that fails before its first page gives an empty log, without even a Begin: the
    // document is not begun until there is a page. After two pages the run has begun, so it is
    // ended, but the old file stays.
    const Case cases[] = {
        {"complete", 3, true, {"Begin", "Draw1", "New", "Draw2", "New", "Draw3", "End"},
         "begin\npage 1\npage 2\npage 3\nend\n"},
        {"failed after two pages", 2, false, {"Begin", "Draw1", "New", "Draw2", "End"}, "old file\n"},
        {"failed before the first page", 0, false, {}, "old file\n"},
        {"cancelled after the first page", 3, true, {"Begin", "Draw1", "End"}, "old file\n", 1},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        const QString target = folder.filePath("lista.rec");
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old file\n");
        }
        auto storage = TRLGraphicStorage::Create();
        // The storage is marked as growing before the run gets it, so the run starts with no pages
        // and more to come.
        storage->BeginGrowing();
        RecordingFilter filter;
        filter.ShowProgress = false;
        filter.FileName = target;
        filter.cancelOnPage = c.cancelOnPage;
        // The run must be in the background, because this same thread adds the pages it waits for;
        // in the foreground neither could go on.
        filter.ProcessPages(storage, 1, -1, true);
        const auto pages = storageWithPages(c.pagesBuilt);
        for (int i = 0; i < c.pagesBuilt; ++i) {
            // The pause gives the run time to catch up, so that it really has to wait for the next
            // page.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            storage->Add(pages->GetPage(i));
        }
        // This has to come before WaitForRun: it tells the run that no more pages will follow, and
        // whether the ones it has make a whole document.
        storage->EndGrowing(c.complete);
        filter.WaitForRun();
        EXPECT_EQ(filter.calls, c.expected) << c.name;
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().toStdString(), c.file) << c.name;
        // An unfinished build counts as an error of the run, a cancel does not: the cancelled case
        // has a complete build and expects no error.
        EXPECT_EQ(c.complete, filter.LastBackgroundError() == nullptr) << c.name;
        // The run was started with -1 as its last page, and one that goes to the end puts the real
        // number there. A cancelled run may stop before the build has ended, so it is left out.
        if (c.complete && c.cancelOnPage == 0) {
            EXPECT_EQ(filter.LastPage, c.pagesBuilt) << c.name;
        }
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lista.rec"}) << c.name;
    }
}

TEST(FilterRegistry, ListsLiveFiltersInOrderAndFindsThemByExtension)
{
    RecordingFilter first;
    RecordingFilter second;
    second.DefaultExtension = ".pdf";
    second.SetDisplayName("Documento PDF");
    EXPECT_EQ(SaveFilterDescription(second), "Documento PDF (*.pdf)|*.pdf");
    {
        // The inner block destroys the third filter, which must take it off the list again;
        // otherwise the registry would keep a pointer to a dead object.
        RecordingFilter third;
        EXPECT_EQ(FilterRegistry::Instance().SaveFilters(),
                  (std::vector<TRLCustomSaveFilter*>{&first, &second, &third}));
    }
    EXPECT_EQ(FilterRegistry::Instance().SaveFilters(), (std::vector<TRLCustomSaveFilter*>{&first, &second}));
    // A writer made for another output's own use is not listed, on any
    // thread; a listed one made on another thread meanwhile is.
    {
        RecordingFilter inner(FilterListing::Unlisted);
        inner.DefaultExtension = ".pdf";
        std::unique_ptr<RecordingFilter> unlistedElsewhere;
        std::unique_ptr<RecordingFilter> elsewhere;
        // The thread is joined at once, so the two pointers can be read safely in order
        // afterwards. They are declared outside it, so the filters outlive the thread that made
        // them.
        std::thread([&] {
            unlistedElsewhere = std::make_unique<RecordingFilter>(FilterListing::Unlisted);
            elsewhere = std::make_unique<RecordingFilter>();
        }).join();
        EXPECT_EQ(FilterRegistry::Instance().SaveFilters(),
                  (std::vector<TRLCustomSaveFilter*>{&first, &second, elsewhere.get()}));
    }
    RecordingFilter after;
    EXPECT_EQ(FilterRegistry::Instance().SaveFilters(), (std::vector<TRLCustomSaveFilter*>{&first, &second, &after}));

    struct Case {
        const char* fileName;
        TRLCustomSaveFilter* expected;
    };
    // Case is ignored, and the dot in the folder a.b does not count as an extension. Two live
    // filters have ".rec", first and after, and the one made earlier is picked.
    const Case cases[] = {
        {"lista.pdf", &second}, {"/tmp/a.b/LISTA.PDF", &second}, {"lista.Pdf", &second},
        {"lista", nullptr},     {"lista.txt", nullptr},          {"lista.rec", &first},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveFilterByExtension(c.fileName), c.expected) << c.fileName;
}

// The PDF for sending shares ".pdf" with the plain PDF but is written only
// when chosen: made first, it still is not what a ".pdf" name picks.
TEST(FilterRegistry, AnOutputWrittenOnlyWhenChosenIsNeverPickedByItsExtension)
{
    RecordingFilter forSending;
    // WriteOutput chooses the output by its name and brings the extension with it: the ".rec" set
    // by the constructor gives way to ".pdf", as checked below.
    forSending.WriteOutput(QStringLiteral("pdf-send"));
    EXPECT_EQ(SaveFilterByExtension("lista.pdf"), nullptr) << "alone, it is not picked";
    RecordingFilter plain;
    plain.WriteOutput(QStringLiteral("pdf"));
    EXPECT_EQ(forSending.DefaultExtension, ".pdf");
    EXPECT_EQ(SaveFilterByExtension("lista.PDF"), &plain);
    // ClaimsExtension asks about one filter that is already chosen, SaveFilterByExtension searches
    // among the live ones. That is why the same filter is accepted here and passed over there.
    EXPECT_TRUE(ClaimsExtension(forSending, "lista.pdf")) << "chosen, it writes the name as given";
}

TEST(FilterRegistry, PrintingWithoutAPrinterOutputIsRefusedClearly)
{
    // The storage has a page to print, so the missing printer output is what the call must refuse.
    auto storage = storageWithPages(1);
    EXPECT_THROW(PrintPages(storage, nullptr, 1, -1, false), Exception);
}

} // namespace
} // namespace relata
