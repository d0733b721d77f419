/*
 * Checks that what goes through a SafeFileWriter arrives whole, that an existing target keeps its
 * old contents until Commit, and that a failure to open tells what was wrong. Each writer lives in
 * an inner scope or a try block, so its destructor has run before the final look at the target.
 * Every test has its own QTemporaryDir, which lets a listing of the folder reveal a leftover
 * temporary.
 */
#include "core/SafeFileWriter.h"

#include "core/Exception.h"

#include <QDir>
#include <QTemporaryDir>

#include <thread>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace relata {
namespace {

// A file that cannot be opened gives a marker text, so a missing target cannot pass for an empty
// one.
QByteArray readAll(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Files past the early-writeback step, written in pieces of every size, and
// through a pipe, where the system refuses the hint, arrive whole.
TEST(SafeFileWriter, LargeFilesArriveWholeWhateverTheWritebackHint)
{
    QTemporaryDir folder;
    const QString target = folder.filePath("lista.pdf");
    QByteArray expected;
    {
        SafeFileWriter writer(target);
        // Piece sizes stay within 1 to 300000 bytes: i = 0 gives 1, i = 1 gives 7920, i = 38 wraps
        // round to 923. The letter changes from piece to piece, so lost or swapped data shows in
        // the comparison.
        for (int i = 0; expected.size() < 3 * EarlyWritebackFile::kWritebackStep; ++i) {
            const QByteArray piece(1 + (i * 7919) % 300000, static_cast<char>('a' + i % 26));
            ASSERT_EQ(writer.file().write(piece), piece.size());
            expected += piece;
        }
        writer.Commit();
    }
    EXPECT_EQ(readAll(target), expected);

    const QString fifo = folder.filePath("fifo.pdf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening a FIFO for reading blocks until a writer opens it, so the reader needs a thread of
    // its own.
    std::thread reader([&] { EXPECT_EQ(readAll(fifo), expected); });
    // An exception must not skip the join below: destroying a std::thread that is still joinable
    // ends the whole program.
    try {
        SafeFileWriter writer(fifo);
        EXPECT_EQ(writer.file().write(expected), expected.size());
        writer.Commit();
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
    }
    reader.join();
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
    // Hidden files are listed too, so a temporary whose name starts with a dot would be noticed.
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
