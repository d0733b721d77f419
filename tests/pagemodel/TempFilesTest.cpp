/*
 * Checks how temporary files are named, created, registered and deleted. CreateTempFile puts its
 * file on the registered list by itself, a file made from NewTempFileName is registered by the
 * caller, and FinalizeTempFiles deletes what is still listed.
 */
#include "pagemodel/TempFiles.h"

#include "PageModelTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <stdexcept>

namespace relata {
namespace {

using TempFilesTest = testing::TempFolderTest;

TEST_F(TempFilesTest, NamesLookLikeTheLibrarysOwn)
{
    EXPECT_EQ(TempFolder(), folder.path());
    const QString name = NewTempFileName();
    // The folder's path is escaped because a character such as a dot would otherwise act as a
    // pattern sign.
    const QRegularExpression pattern("^" + QRegularExpression::escape(folder.path()) + R"(/~fr\d{1,10}\.tmp$)");
    EXPECT_TRUE(pattern.match(name).hasMatch()) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(name));
    EXPECT_TRUE(LogFileName().endsWith("/RLib.log"));
}

TEST_F(TempFilesTest, CreatedFilesAreOwnerOnlyDistinctAndDeletedAtEnd)
{
    auto first = CreateTempFile();
    auto second = CreateTempFile();
    EXPECT_NE(first->fileName(), second->fileName());
    namespace fs = std::filesystem;
    // The comparison is exact, so a single right for group or others fails it.
    EXPECT_EQ(fs::status(first->fileName().toStdString()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(RegisteredTempFiles().size(), 2);

    // Taking a name off the list leaves the file itself in place, so the first file outlives the
    // finalizing below.
    UnregisterTempFile(first->fileName().toUpper()); // compared without regard to case
    EXPECT_EQ(RegisteredTempFiles(), QStringList{second->fileName()});

    FinalizeTempFiles();
    EXPECT_TRUE(QFileInfo::exists(first->fileName()));
    EXPECT_FALSE(QFileInfo::exists(second->fileName()));
    EXPECT_EQ(TempFolder(), ".");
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
    // The block runs in a child process, so its list and its end leave this one untouched. The
    // name is drawn up beforehand so that the parent can look for the file afterwards.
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
