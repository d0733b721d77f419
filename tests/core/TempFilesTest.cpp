#include "core/TempFiles.h"

#include "core/Exception.h"

#include "tests/support/TempFolderTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

namespace relata {
namespace {

using TempFilesTest = testing::TempFolderTest;

TEST_F(TempFilesTest, NamesLookLikeTheLibrarysOwn)
{
    EXPECT_EQ(TempFolder(), folder.path());
    const QString name = NewTempFileName();
    const QRegularExpression pattern("^" + QRegularExpression::escape(folder.path()) + R"(/~fr\d{1,10}\.tmp$)");
    EXPECT_TRUE(pattern.match(name).hasMatch()) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(name));
}

// The log file's name lies in the user's state folder; a stale one there is
// deleted at start-up, and a file of that name beside the program is left alone.
TEST_F(TempFilesTest, LogFileLivesInTheUsersStateFolder)
{
    const QByteArray previousState = qgetenv("XDG_STATE_HOME");
    const QByteArray previousHome = qgetenv("HOME");
    const QString home = path("home");
    qputenv("HOME", home.toLocal8Bit());
    struct Case {
        const char* stateHome; // nullptr: unset
        QString expected;
    };
    const Case cases[] = {
        {nullptr, home + "/.local/state/relata/RLib.log"},
        {"", home + "/.local/state/relata/RLib.log"},
        {"relative/state", home + "/.local/state/relata/RLib.log"}, // not absolute: ignored
        {"/srv/state/", "/srv/state/relata/RLib.log"},
    };
    for (const Case& c : cases) {
        if (c.stateHome)
            qputenv("XDG_STATE_HOME", c.stateHome);
        else
            qunsetenv("XDG_STATE_HOME");
        InitializeTempFiles();
        EXPECT_EQ(LogFileName(), c.expected) << (c.stateHome ? c.stateHome : "(unset)");
    }

    const QString stale = path("state/relata/RLib.log");
    ASSERT_TRUE(QDir().mkpath(path("state/relata")));
    const QString besideProgram = QCoreApplication::applicationDirPath() + "/RLib.log";
    for (const QString& file : {stale, besideProgram}) {
        QFile touched(file);
        ASSERT_TRUE(touched.open(QIODevice::WriteOnly)) << file.toStdString();
    }
    qputenv("XDG_STATE_HOME", path("state").toLocal8Bit());
    InitializeTempFiles();
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(besideProgram));
    QFile::remove(besideProgram);

    qputenv("HOME", previousHome);
    if (previousState.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", previousState);
}

// The writers' working files (the workbook's stream, the web page's pages)
// have no name in the folder from the moment they exist, so that nothing of
// them is left whatever way the run ends, SIGKILL included.
TEST_F(TempFilesTest, WorkingFilesAreOwnerOnlyDistinctAndNameless)
{
    auto first = CreateTempFile();
    auto second = CreateTempFile();
    EXPECT_NE(first->fileName(), second->fileName()) << "each keeps a name for messages";
    struct stat firstStatus {};
    struct stat secondStatus {};
    ASSERT_EQ(::fstat(first->handle(), &firstStatus), 0);
    ASSERT_EQ(::fstat(second->handle(), &secondStatus), 0);
    EXPECT_NE(firstStatus.st_ino, secondStatus.st_ino);
    EXPECT_EQ(firstStatus.st_mode & 07777, 0600u);
    EXPECT_EQ(firstStatus.st_nlink, 0u);
    EXPECT_TRUE(QDir(folder.path()).isEmpty()) << QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden).join(' ').toStdString();
    EXPECT_TRUE(RegisteredTempFiles().isEmpty());
    ASSERT_EQ(first->write("pages"), 5);
    ASSERT_TRUE(first->seek(0));
    EXPECT_EQ(first->readAll(), "pages");
}

TEST_F(TempFilesTest, RegisteredFilesAreDeletedAtEnd)
{
    const QString first = NewTempFileName();
    const QString second = first + "2";
    for (const QString& name : {first, second}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        RegisterTempFile(name);
    }
    EXPECT_EQ(RegisteredTempFiles().size(), 2);

    UnregisterTempFile(first.toUpper()); // compared without regard to case
    EXPECT_EQ(RegisteredTempFiles(), QStringList{second});

    FinalizeTempFiles();
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_EQ(TempFolder(), ".");
}

// A termination signal during a hold (from this thread or another) waits for
// the last hold to end, then ends the program as it would have, the
// registered files going with it.
TEST_F(TempFilesTest, TerminationSignalsWaitForTheHoldToEnd)
{
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        const QString name = NewTempFileName();
        const auto holdThenRelease = [&] {
            QFile file(name);
            (void)file.open(QIODevice::WriteOnly);
            file.close();
            RegisterTempFile(name);
            HoldTerminationSignals();
            std::raise(signalNumber);
            std::thread([signalNumber] { std::raise(signalNumber); }).join();
            {
                const TerminationSignalHold nested;
            }
            if (QFileInfo::exists(name))
                std::fprintf(stderr, "still here\n");
            ReleaseTerminationSignals();
            std::_Exit(0);
        };
        EXPECT_EXIT(holdThenRelease(), ::testing::KilledBySignal(signalNumber), "still here") << strsignal(signalNumber);
        EXPECT_FALSE(QFileInfo::exists(name)) << strsignal(signalNumber);
    }
}

// A termination signal while a task lives runs it on a thread of its own
// (the one the signal interrupted goes on, here stuck) and then ends the
// program as it would have, the registered files going with it; a task that
// has ended is not run.
TEST_F(TempFilesTest, TerminationSignalsRunTheLivingTasksThenEndTheProgram)
{
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        const QString name = NewTempFileName();
        const auto taskThenSignal = [&] {
            QFile file(name);
            (void)file.open(QIODevice::WriteOnly);
            file.close();
            RegisterTempFile(name);
            {
                const TerminationTask ended([] { std::fprintf(stderr, "ended task ran\n"); });
            }
            const TerminationTask task([&] {
                std::fprintf(stderr, QFileInfo::exists(name) ? "task ran before the files went\n" : "files first\n");
            });
            std::raise(signalNumber);
            for (;;)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        };
        EXPECT_EXIT(taskThenSignal(), ::testing::KilledBySignal(signalNumber), "^task ran before the files went\n$")
            << strsignal(signalNumber);
        EXPECT_FALSE(QFileInfo::exists(name)) << strsignal(signalNumber);
    }
}

TEST_F(TempFilesTest, PrivateFoldersAreOwnerOnlyNewAndGoneAtEndOrOnASignal)
{
    namespace fs = std::filesystem;
    const QString first = CreateTempFolder();
    const QString second = CreateTempFolder();
    EXPECT_NE(first, second);
    EXPECT_EQ(QFileInfo(first).absolutePath(), QFileInfo(TempFolder() + "/x").absolutePath());
    EXPECT_EQ(fs::status(first.toStdString()).permissions(), fs::perms::owner_all);
    QFile inside(first + "/lista.pdf");
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();

    FinalizeTempFiles();
    EXPECT_FALSE(QFileInfo::exists(first)) << "removed with what it holds";
    EXPECT_FALSE(QFileInfo::exists(second));

    InitializeTempFiles();
    EXPECT_EXIT(
        {
            const QString file = CreateTempFolder() + "/lista.pdf";
            QFile written(file);
            (void)written.open(QIODevice::WriteOnly);
            written.close();
            RegisterTempFile(file);
            std::raise(SIGTERM);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    const QStringList left = QDir(TempFolder()).entryList({"~fr*.d"}, QDir::Dirs);
    EXPECT_TRUE(left.isEmpty()) << "a signal leaves no folder: " << left.join(' ').toStdString();

    // Also when what is in it was never registered (a print job's spool file).
    EXPECT_EXIT(
        {
            QFile written(CreateTempFolder() + "/spool.pdf");
            (void)written.open(QIODevice::WriteOnly);
            written.close();
            std::raise(SIGTERM);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_TRUE(QDir(TempFolder()).entryList({"~fr*.d"}, QDir::Dirs).isEmpty()) << "nor its contents";
}

// A run killed outright (SIGKILL, a power cut) leaves its private folders in
// the temporary folder; the next start sweeps them, and those of the old
// scheme that had no lock, but never a folder a living run holds, nor
// anything that is not ours by name, nor what a link leads to.
TEST_F(TempFilesTest, TheNextStartSweepsFoldersThatKilledRunsLeft)
{
    EXPECT_EXIT(
        {
            const QString killed = CreateTempFolder();
            QFile written(killed + "/lista.pdf");
            (void)written.open(QIODevice::WriteOnly);
            written.write("%PDF");
            written.close();
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    const QStringList stranded = QDir(TempFolder()).entryList({"~fr*.d"}, QDir::Dirs);
    ASSERT_EQ(stranded.size(), 1) << "the killed run left its folder: " << stranded.join(' ').toStdString();

    const QString living = CreateTempFolder();
    const QString outside = path("outside");
    struct Case {
        const char* what;
        QString folder; // in the temporary folder
        const char* file; // made inside it, or nullptr
        bool link;        // a link to outside instead of a folder
        bool kept;
    };
    const Case cases[] = {
        {"a killed run's folder", stranded[0], nullptr, false, false},
        {"an unlocked folder of the old scheme", "~fr123456.d", "lista.pdf", false, false},
        {"with a folder inside", "~fr99.d", "spool/job.pdf", false, false},
        {"the folder of a living run", QFileInfo(living).fileName(), "lista.pdf", false, true},
        {"a link with our name", "~fr4242.d", nullptr, true, true},
        {"a folder of another name", "~frx.d", "lista.pdf", false, true},
        {"another program's folder", "cache.d", "lista.pdf", false, true},
    };
    ASSERT_TRUE(QDir().mkpath(outside));
    QFile outsideFile(outside + "/kept.pdf");
    ASSERT_TRUE(outsideFile.open(QIODevice::WriteOnly));
    outsideFile.close();
    for (const Case& c : cases) {
        const QString folderPath = TempFolder() + u'/' + c.folder;
        if (c.link) {
            ASSERT_TRUE(QFile::link(outside, folderPath)) << c.what;
            continue;
        }
        ASSERT_TRUE(QDir().mkpath(folderPath)) << c.what;
        if (c.file) {
            const QString file = folderPath + u'/' + QString::fromLatin1(c.file);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
            QFile made(file);
            ASSERT_TRUE(made.open(QIODevice::WriteOnly)) << c.what;
        }
    }

    InitializeTempFiles(); // the next start
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(TempFolder() + u'/' + c.folder), c.kept) << c.what;
    EXPECT_TRUE(QFileInfo::exists(living + "/lista.pdf")) << "the living run keeps what it holds";
    EXPECT_TRUE(QFileInfo::exists(outside + "/kept.pdf")) << "what a link leads to is never touched";
    FinalizeTempFiles();
    EXPECT_FALSE(QFileInfo::exists(living)) << "the living run's folder still goes at its end";
}

// A part that follows a temporary folder of its own (the product workbook
// follows the one its zip library is given) gets its files there, nameless
// and owner-only, and a folder that refuses is named in the failure.
TEST_F(TempFilesTest, UnnamedFilesInAFolderOfTheCallersChoiceStayThereAndNameless)
{
    const QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    auto file = CreateUnnamedTempFileIn(other.path());
    struct stat fileStatus {};
    struct stat folderStatus {};
    ASSERT_EQ(::fstat(file->handle(), &fileStatus), 0);
    ASSERT_EQ(::stat(QFile::encodeName(other.path()).constData(), &folderStatus), 0);
    EXPECT_EQ(fileStatus.st_dev, folderStatus.st_dev);
    EXPECT_EQ(fileStatus.st_mode & 07777, 0600u);
    EXPECT_EQ(fileStatus.st_nlink, 0u);
    EXPECT_TRUE(QDir(other.path()).isEmpty());
    ASSERT_EQ(file->write("zip"), 3);
    try {
        CreateUnnamedTempFileIn(QStringLiteral("/nonexistent-folder-for-test"));
        FAIL() << "expected an error";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent-folder-for-test"), std::string::npos) << error.what();
    }
}

TEST_F(TempFilesTest, UnwritableFolderGivesClearError)
{
    qputenv("TMPDIR", QByteArray("/nonexistent-folder-for-test"));
    InitializeTempFiles();
    try {
        CreateTempFile();
        FAIL() << "expected an error";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent-folder-for-test"), std::string::npos) << error.what();
    }
}

TEST_F(TempFilesTest, ProgramEndingThroughAnErrorStillDeletesItsFiles)
{
    const QString name = NewTempFileName();
    EXPECT_DEATH(
        {
            QFile file(name);
            (void)file.open(QIODevice::WriteOnly);
            file.close();
            RegisterTempFile(name);
            InitializeTempFiles();
            std::terminate(); // what an uncaught exception ends in
        },
        "");
    EXPECT_FALSE(QFileInfo::exists(name));
}

} // namespace
} // namespace relata
