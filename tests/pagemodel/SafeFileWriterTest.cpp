/*
 * Checks that SafeFileWriter either replaces a file in full or leaves it as it was. Bytes written
 * through file() stay apart from the target until Commit, and a writer destroyed without Commit
 * drops them. A target that cannot be created is reported by a FileError from the constructor.
 */
#include "pagemodel/SafeFileWriter.h"

#include "platform/Exception.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace relata {
namespace {

QByteArray readAll(const QString& name)
{
    // The placeholder keeps a missing file apart from an empty one.
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& name, const QByteArray& bytes)
{
    // The local QFile closes in its destructor, so the bytes are written out before the test goes
    // on.
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(SafeFileWriter, CommitReplacesTheTargetAndLeavesNothingElse)
{
    QTemporaryDir folder;
    const QString target = folder.filePath("lista.pdf");
    writeFile(target, "old");
    {
        SafeFileWriter writer(target);
        writer.file().write("new contents");
        EXPECT_EQ(readAll(target), "old"); // untouched until the run ends
        writer.Commit();
    }
    EXPECT_EQ(readAll(target), "new contents");
    // Hidden files are listed too, so a leftover temporary whose name starts with a dot would
    // show.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lista.pdf"});
}

TEST(SafeFileWriter, WithoutCommitTheOldFileSurvivesAndTheTemporaryGoes)
{
    QTemporaryDir folder;
    const QString target = folder.filePath("lista.pdf");
    writeFile(target, "old");
    try {
        SafeFileWriter writer(target);
        writer.file().write("half a document");
        // Unwinding destroys the writer before the handler is entered, so its cleanup runs without
        // a Commit.
        throw std::runtime_error("disk full");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(readAll(target), "old");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lista.pdf"});
}

TEST(SafeFileWriter, UnwritableTargetNamesTheFile)
{
    struct Case {
        QString target;
        const char* expectedPart;
    };
    QTemporaryDir folder;
    const Case cases[] = {
        {"/nonexistent-folder/lista.pdf", "/nonexistent-folder/lista.pdf"},
        {folder.path(), "it is a folder"},
    };
    for (const Case& c : cases) {
        try {
            SafeFileWriter writer(c.target);
            FAIL() << "no error for " << c.target.toStdString();
        } catch (const FileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.expectedPart), std::string::npos) << error.what();
        }
    }
}

} // namespace
} // namespace relata
