// How listaprecos-export finds the program it becomes for pages: never in
// the current folder, also when its own path cannot be read (no /proc).

#include "export/PagesProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace relata {
namespace {

// A program at path that anyone could have put there.
void plant(const QString& path)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\necho planted\n");
    file.close();
    ASSERT_TRUE(file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeOther));
}

// The current folder for as long as this lives.
class CurrentFolder {
public:
    explicit CurrentFolder(const QString& folder) : previous_(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~CurrentFolder() { QDir::setCurrent(previous_); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    QString previous_;
};

class PagesProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Planted where a lookup from the current folder (or from argv[0]
        // without a path) would find it: ./../libexec/listaprecos and ./
        ASSERT_TRUE(QDir(folder.path()).mkpath("work"));
        plant(folder.filePath("libexec/listaprecos/listaprecos-export-pages"));
        plant(folder.filePath("work/listaprecos-export-pages"));
    }
    bool planted(const QString& program) const { return program.startsWith(folder.path()); }

    QTemporaryDir folder;
};

TEST_F(PagesProgramTest, WithoutProcItsOwnPathIsNotGuessed)
{
    QString problem;
    EXPECT_EQ(OwnProgramPath(&problem, folder.filePath("no-proc/self/exe")), QString());
    EXPECT_EQ(problem, folder.filePath("no-proc/self/exe") + " cannot be read (No such file or directory)");
    EXPECT_EQ(OwnProgramPath(nullptr, "/proc/self/exe"), QFileInfo("/proc/self/exe").symLinkTarget());
}

TEST_F(PagesProgramTest, ThePlantedProgramInTheCurrentFolderNeverRuns)
{
    const CurrentFolder inWork(folder.filePath("work"));
    const QString installedHere = QStringLiteral(LISTAPRECOS_EXPORT_PAGES);
    struct Case {
        const char* name;
        QString ownPath;     // empty: /proc cannot be read
        QStringList installed;
        QString expected;    // empty: none found
    };
    const Case cases[] = {
        {"own path known, the program beside it", QStringLiteral(LISTAPRECOS_EXPORT), {}, installedHere},
        {"own path unknown, installed in the build", "", {folder.filePath("usr/listaprecos-export-pages"), installedHere},
         installedHere},
        {"own path unknown, installed nowhere", "", {folder.filePath("usr/listaprecos-export-pages")}, ""},
        {"own path known, nothing beside it", folder.filePath("copy/bin/listaprecos-export"), {installedHere}, ""},
    };
    for (const Case& c : cases) {
        const PagesProgramLookup lookup = FindPagesProgram(c.ownPath, c.ownPath.isEmpty() ? "no /proc" : "", c.installed);
        EXPECT_EQ(lookup.program, c.expected) << c.name;
        EXPECT_FALSE(planted(lookup.program)) << c.name;
        for (const QString& place : lookup.lookedAt)
            EXPECT_TRUE(QFileInfo(place).isAbsolute()) << c.name << ": " << place.toStdString();
    }
    // The places compiled in are absolute too, none of them the current folder.
    for (const QString& place : InstalledPagesPrograms())
        EXPECT_TRUE(QFileInfo(place).isAbsolute()) << place.toStdString();
    EXPECT_TRUE(InstalledPagesPrograms().contains(installedHere));
    EXPECT_FALSE(planted(FindPagesProgram("", "no /proc").program));
}

// When none is there the tool says where it looked and why it looked there.
TEST_F(PagesProgramTest, WhenNoneIsThereTheMessageSaysWhereItLooked)
{
    const QString usr = folder.filePath("usr/listaprecos-export-pages");
    const QString build = folder.filePath("build/listaprecos-export-pages");
    const PagesProgramLookup withoutProc = FindPagesProgram("", "/proc/self/exe cannot be read (No such file or directory)",
                                                            {usr, build});
    EXPECT_EQ(PagesProgramFailureText(withoutProc, "No such file or directory"),
              "the page writers' program listaprecos-export-pages cannot be started (No such file or directory). "
              "Reinstall listaprecos. This program's own path is not known (/proc/self/exe cannot be read (No such "
              "file or directory)), so it was looked for where it is installed: " + usr + ", " + build + ".");

    const PagesProgramLookup alone = FindPagesProgram(folder.filePath("copy/bin/listaprecos-export"), "");
    EXPECT_EQ(PagesProgramFailureText(alone, "No such file or directory"),
              "the page writers' program listaprecos-export-pages cannot be started (No such file or directory). "
              "Reinstall listaprecos. It was looked for as "
                  + folder.filePath("copy/libexec/listaprecos/listaprecos-export-pages") + ", "
                  + folder.filePath("copy/bin/listaprecos-export-pages") + ".");
}

} // namespace
} // namespace relata
