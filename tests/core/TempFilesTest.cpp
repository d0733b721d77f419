#include "core/TempFiles.h"

#include "tests/support/TempFolderTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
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
