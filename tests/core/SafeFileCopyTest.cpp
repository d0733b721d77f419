// A copy to the user's file replaces it only when whole: a source that cannot
// be read or a target that cannot be written leaves the old file as it was,
// nothing beside it, and an error naming the file that failed.

#include "core/SafeFileCopy.h"

#include "core/Exception.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace relata {
namespace {

void writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray contentsOf(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

TEST(SafeFileCopyTest, TheTargetHoldsTheWholeCopyOrStaysAsItWas)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString source = folder.filePath("enviar.pdf");
    QByteArray bytes(3 << 20, 'x'); // more than one piece of the copy
    bytes.prepend("%PDF-1.4\n");
    writeFile(source, bytes);
    struct Case {
        const char* what;
        QString source;
        QString target;
        const char* named; // the file the error names; nullptr: no error
    };
    const Case cases[] = {
        {"a copy over an old file", source, folder.filePath("lista.pdf"), nullptr},
        {"a source that is gone", folder.filePath("sumiu.pdf"), folder.filePath("lista.pdf"), "sumiu.pdf"},
        {"a target in a folder that does not exist", source, folder.filePath("nada/lista.pdf"), "nada/lista.pdf"},
        {"a target that is a folder", source, folder.path(), ""},
    };
    for (const Case& c : cases) {
        writeFile(folder.filePath("lista.pdf"), "old");
        const QStringList before = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        try {
            CopyFileSafely(c.source, c.target);
            EXPECT_EQ(c.named, nullptr) << c.what << ": no error";
            EXPECT_EQ(contentsOf(c.target), bytes) << c.what;
        } catch (const FileError& error) {
            ASSERT_NE(c.named, nullptr) << c.what << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << c.what << ": " << error.what();
            EXPECT_EQ(contentsOf(folder.filePath("lista.pdf")), "old") << c.what;
        }
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before)
            << c.what << ": nothing left beside the files";
    }
}

} // namespace
} // namespace relata
