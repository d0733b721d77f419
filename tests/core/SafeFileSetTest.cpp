#include "core/SafeFileSet.h"
#include "core/SafeFileWriter.h"

#include "core/ByteStream.h"
#include "core/Exception.h"
#include "tests/support/InstalledLocale.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace relata {
namespace {

class SafeFileSetTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        SafeFileWriter::SetUnnamedFilesAllowed(GetParam());
    }
    void TearDown() override { SafeFileWriter::SetUnnamedFilesAllowed(true); }

    QString path(const QString& name) const { return folder.filePath(name); }
    QStringList entries() const
    {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    static QByteArray contents(const QString& name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir folder;
};

TEST_P(SafeFileSetTest, CommitPutsEveryFileInPlaceAndNothingElse)
{
    write(path("c-1.png"), "old 1");
    QFile::setPermissions(path("c-1.png"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    {
        SafeFileSet files;
        files.Create(path("c-1.png")).write("new 1");
        files.Create(path("c-2.png")).write("new 2");
        EXPECT_EQ(contents(path("c-1.png")), "old 1");
        EXPECT_FALSE(QFile::exists(path("c-2.png")));
        EXPECT_THROW(files.Create(path("c-2.png")), FileError) << "one file twice";
        files.Commit();
    }
    EXPECT_EQ(contents(path("c-1.png")), "new 1");
    EXPECT_EQ(contents(path("c-2.png")), "new 2");
    EXPECT_EQ(QFile::permissions(path("c-1.png")),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
                  | QFileDevice::ReadOther);
    EXPECT_EQ(entries(), (QStringList{"c-1.png", "c-2.png"}));
}

TEST_P(SafeFileSetTest, WithoutCommitNothingChanges)
{
    write(path("c-1.png"), "old 1");
    try {
        SafeFileSet files;
        files.Create(path("c-1.png")).write("new 1");
        files.Create(path("c-2.png")).write("new 2");
        throw std::runtime_error("a bad picture on page 2");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(contents(path("c-1.png")), "old 1");
    EXPECT_EQ(entries(), QStringList{"c-1.png"});
}

// The third file cannot take its name (a folder appeared there): the first,
// new, goes again and the second, replaced, gets its old contents back.
TEST_P(SafeFileSetTest, AFileThatCannotBePlacedTakesTheOthersBack)
{
    write(path("b.png"), "old b");
    SafeFileSet files;
    files.Create(path("a.png")).write("new a");
    files.Create(path("b.png")).write("new b");
    files.Create(path("c.png")).write("new c");
    ASSERT_TRUE(QDir(folder.path()).mkpath("c.png/inside"));
    try {
        files.Commit();
        FAIL() << "no error";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find(path("c.png").toStdString()), std::string::npos) << error.what();
    }
    EXPECT_EQ(contents(path("b.png")), "old b");
    EXPECT_EQ(entries(), (QStringList{"b.png", "c.png"}));
}

// A full disk, as a file-size limit in a child process: the error names the
// system's reason and the old files stay.
TEST_P(SafeFileSetTest, AFullDiskLeavesTheOldFiles)
{
    const test::InstalledLocale english("C.UTF-8"); // the system's reason in English
    ASSERT_TRUE(english.installed());
    write(path("c-1.png"), "old 1");
    write(path("c-2.png"), "old 2");
    const auto fill = [this] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            SafeFileSet files;
            const auto write = [&](const QString& name, const std::string& bytes) {
                QIODevice& file = files.Create(path(name));
                if (!WriteToDevice(file, bytes))
                    throw FileError("Cannot write " + name.toStdString() + ": " + file.errorString().toStdString());
            };
            write("c-1.png", std::string(1000, 'x'));
            write("c-2.png", std::string(100000, 'y'));
            files.Commit();
        } catch (const FileError& error) {
            std::fprintf(stderr, "%s\n", error.what());
            std::_Exit(std::string(error.what()).find("File too large") != std::string::npos ? 7 : 8);
        }
        std::_Exit(9);
    };
    EXPECT_EXIT(fill(), ::testing::ExitedWithCode(7), "Cannot write c-2.png: File too large");
    EXPECT_EQ(contents(path("c-1.png")), "old 1");
    EXPECT_EQ(contents(path("c-2.png")), "old 2");
    EXPECT_EQ(entries(), (QStringList{"c-1.png", "c-2.png"}));
}

// A set holds no descriptor per file: far more files than the open-file
// limit allows at once are written and put in place.
TEST_P(SafeFileSetTest, ASetOfAnySizeFitsUnderTheOpenFileLimit)
{
    constexpr int kFiles = 300;
    const auto writeSet = [this] {
        const rlimit limit{40, 40};
        ::setrlimit(RLIMIT_NOFILE, &limit);
        try {
            SafeFileSet files;
            for (int i = 1; i <= kFiles; ++i)
                files.Create(path(QStringLiteral("p%1.htm").arg(i))).write("page");
            files.Commit();
        } catch (const FileError& error) {
            std::fprintf(stderr, "%s\n", error.what());
            std::_Exit(8);
        }
        std::_Exit(7);
    };
    EXPECT_EXIT(writeSet(), ::testing::ExitedWithCode(7), "");
    EXPECT_EQ(entries().size(), static_cast<std::size_t>(kFiles)) << "nothing but the files";
    EXPECT_EQ(contents(path("p300.htm")), "page");
}

// SIGTERM, SIGINT or SIGHUP while the files are put in place waits until
// every one of them is new, then ends the run as it would have: the set is
// never half old, half new, and nothing of the run is left.
TEST_P(SafeFileSetTest, ASignalWhilePlacingWaitsUntilTheWholeSetIsNew)
{
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        for (const char* name : {"s-1.png", "s-2.png", "s-3.png"})
            write(path(name), "old");
        const auto placeSet = [&] {
            SafeFileSet::SetPlacingHook([signalNumber] { std::raise(signalNumber); });
            SafeFileSet files;
            for (const char* name : {"s-1.png", "s-2.png", "s-3.png"})
                files.Create(path(name)).write("new");
            files.Commit();
            std::_Exit(0);
        };
        EXPECT_EXIT(placeSet(), ::testing::KilledBySignal(signalNumber), "") << strsignal(signalNumber);
        for (const char* name : {"s-1.png", "s-2.png", "s-3.png"})
            EXPECT_EQ(contents(path(name)), "new") << name << ", " << strsignal(signalNumber);
        EXPECT_EQ(entries(), (QStringList{"s-1.png", "s-2.png", "s-3.png"})) << strsignal(signalNumber);
    }
}

// A set killed outright leaves its hidden folder; the next set made in that
// folder removes it, but not one whose run still holds it, nor other files.
TEST_P(SafeFileSetTest, TheNextSetSweepsWhatAKilledSetLeft)
{
    ASSERT_TRUE(QDir(folder.path()).mkpath(".lista.htm.~123.set"));
    write(path(".lista.htm.~123.set/7"), "half a page");
    ASSERT_TRUE(QDir(folder.path()).mkpath(".lista.htm.~456.set"));
    write(path(".lista.htm.~x.set"), "not a set's");
    const int held = ::open(QFile::encodeName(path(".lista.htm.~456.set")).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0) << "a run that is still writing";
    {
        SafeFileSet files;
        files.Create(path("lista.htm")).write("new");
        files.Commit();
    }
    ::close(held);
    EXPECT_EQ(entries(), (QStringList{".lista.htm.~456.set", ".lista.htm.~x.set", "lista.htm"}));
}

INSTANTIATE_TEST_SUITE_P(UnnamedAndNamed, SafeFileSetTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Unnamed" : "NamedFallback"; });

} // namespace
} // namespace relata
