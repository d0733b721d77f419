/*
 * Checks which aliases file is chosen, how its text becomes aliases, and what the user is told
 * when something is wrong. The tests enter at three depths: load() picks a file from an
 * environment and a system folder handed to it, fromFile() reads one path, and parse() takes text
 * along with the path it is said to come from. What comes back is asked for an alias with find(),
 * and either step may throw, so most error tests wrap them in errorOf() and compare the text.
 * Files are written to a temporary folder before the call that looks for them.
 */
#include "database/DatabaseAlias.h"

#include "database/DatabaseError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace relata {
namespace {

// Creates the parent folders first, because opening a QFile for writing does not make them.
// WriteOnly empties a file that is already there, and the QFile destructor flushes and closes it
// on return, so the caller can load it at once. The ASSERT leaves only this helper: after a failed
// open the calling test is marked failed but runs on.
void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Turns an expected throw into text that can be compared. An action that returns normally gives
// "(no error)", which a test can demand or which shows up in the failure output. Other exception
// types are not caught here and fail the test by themselves.
std::string errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EngineError& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(AliasRegistry, FileResolutionOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    const QString explicitFile = root + "/explicit.ini";
    const QString xdgFile = root + "/xdg/relata/aliases.ini";
    const QString homeFile = root + "/home/.config/relata/aliases.ini";
    const QString systemFile = root + "/etc/aliases.ini";
    // The same alias stands in all four files with a different database path, so the path that
    // find() returns tells which file was read.
    writeFile(explicitFile, "[LOJASYS]\ndriver=sqlite\ndatabase=/from/explicit.db\n");
    writeFile(xdgFile, "[LOJASYS]\ndriver=sqlite\ndatabase=/from/xdg.db\n");
    writeFile(homeFile, "[LOJASYS]\ndriver=sqlite\ndatabase=/from/home.db\n");
    writeFile(systemFile, "[LOJASYS]\ndriver=sqlite\ndatabase=/from/system.db\n");

    struct Case {
        const char* name;
        QString relataAliases;
        QString xdgConfigHome;
        QString home;
        QStringList remove; // files deleted before the case
        QString expected;
    };
    // The order of the cases matters: the last one deletes the XDG file and nothing writes it
    // again, so a case that needs that file has to stand before it. The home file still exists
    // then, yet the system file is expected: once XDG_CONFIG_HOME is set, the folder under HOME is
    // not a fallback.
    const Case cases[] = {
        {"explicit file wins", explicitFile, root + "/xdg", root + "/home", {}, "/from/explicit.db"},
        {"empty RELATA_ALIASES counts as unset", "", root + "/xdg", root + "/home", {}, "/from/xdg.db"},
        {"XDG_CONFIG_HOME before HOME", "", root + "/xdg", root + "/home", {}, "/from/xdg.db"},
        {"HOME/.config without XDG_CONFIG_HOME", "", "", root + "/home", {}, "/from/home.db"},
        {"missing XDG file falls back to the system file", "", root + "/xdg", root + "/home", {xdgFile},
         "/from/system.db"},
    };
    for (const Case& c : cases) {
        for (const QString& path : c.remove)
            QFile::remove(path);
        QProcessEnvironment environment;
        // A QString made from "" is empty but not null, so those cases really put an empty
        // RELATA_ALIASES into the environment. Only a null string would leave it out.
        // XDG_CONFIG_HOME is tested with isEmpty() instead, so there "" means not set.
        if (!c.relataAliases.isNull())
            environment.insert("RELATA_ALIASES", c.relataAliases);
        if (!c.xdgConfigHome.isEmpty())
            environment.insert("XDG_CONFIG_HOME", c.xdgConfigHome);
        environment.insert("HOME", c.home);
        const AliasRegistry registry = AliasRegistry::load(environment, root + "/etc");
        EXPECT_EQ(registry.find("LOJASYS").database.toStdString(), c.expected.toStdString()) << c.name;
    }
}

TEST(AliasRegistry, MissingFilesAreReportedWithEveryPathTried)
{
    QTemporaryDir dir;
    // Nothing is written below the temporary folder in this test, so each place that load() tries
    // is missing and the error has to come from load() itself, not from find().
    QProcessEnvironment environment;
    environment.insert("HOME", dir.path() + "/home");
    const std::string message = errorOf([&] { AliasRegistry::load(environment, dir.path() + "/etc"); });
    EXPECT_NE(message.find("$RELATA_ALIASES (not set)"), std::string::npos) << message;
    EXPECT_NE(message.find((dir.path() + "/home/.config/relata/aliases.ini").toStdString()), std::string::npos)
        << message;
    EXPECT_NE(message.find((dir.path() + "/etc/aliases.ini").toStdString()), std::string::npos) << message;
    // Besides the paths, the message has to carry a sample section with its lines indented by two
    // spaces, ready to be copied into a new file.
    EXPECT_NE(message.find("[LOJASYS]\n  driver=sqlite\n  database="), std::string::npos) << message;

    // HOME stays set from above. The complaint must now name the file together with the variable
    // that pointed to it, so that the user knows which setting to correct.
    environment.insert("RELATA_ALIASES", dir.path() + "/nowhere.ini");
    const std::string explicitMessage = errorOf([&] { AliasRegistry::load(environment, dir.path() + "/etc"); });
    EXPECT_NE(explicitMessage.find("nowhere.ini named by RELATA_ALIASES does not exist"), std::string::npos)
        << explicitMessage;
}

// A user whose alias is missing learns which files were looked at, in order,
// which one was read, and the lines to add to it.
TEST(AliasRegistry, AMissingAliasNamesTheFilesLookedForInOrder)
{
    QTemporaryDir dir;
    const QString userFile = dir.path() + "/home/.config/relata/aliases.ini";
    // The file is valid but defines another alias, so load() succeeds and it is find() that fails.
    // That is why load() stands outside errorOf() further down: a throw there would be a different
    // failure.
    writeFile(userFile, "[OUTRA]\ndriver=sqlite\ndatabase=/x.db\n");
    QProcessEnvironment environment;
    environment.insert("HOME", dir.path() + "/home");
    const AliasRegistry registry = AliasRegistry::load(environment, dir.path() + "/etc");
    const std::string message = errorOf([&] { registry.find("LOJASYS"); });
    // The whole message is compared, so a change to its wording, line breaks or indentation has to
    // be made here too. The system file is "not read" because the search ended at the user's file,
    // and that same file is the one the user is told to extend.
    const std::string expected = "The database alias LOJASYS is not defined. Aliases are read from the first of these "
                                 "files that exists:\n"
                                 "  $RELATA_ALIASES (not set)\n"
                                 "  " + userFile.toStdString() + " (read; it defines OUTRA)\n"
                                 "  " + dir.path().toStdString() + "/etc/aliases.ini (not read)\n"
                                 "Add a section for it to " + userFile.toStdString() + ". An SQLite database needs these "
                                 "lines:\n"
                                 "  [LOJASYS]\n"
                                 "  driver=sqlite\n"
                                 "  database=/path/to/loja.db\n";
    EXPECT_EQ(message, expected);
}

TEST(AliasRegistry, ParsesSectionsOfEveryDriver)
{
    // One text gathers the variations a hand-edited file may have: a UTF-8 byte order mark before
    // the first comment, both comment signs, a blank line, spaces inside the brackets and around
    // the equals sign, mixed case in keys and drivers, and a line ending in CRLF. If the "\r" were
    // kept, it would become part of the database path checked below.
    const AliasRegistry registry = AliasRegistry::parse("\xEF\xBB\xBF; the shop\n"
                                                        "# another comment\n"
                                                        "\n"
                                                        "[ Lojasys ]\n"
                                                        "  Driver = SQLite \n"
                                                        "database = dados/loja.db\r\n"
                                                        "[FILIAL]\n"
                                                        "driver=postgres\n"
                                                        "host=127.0.0.1\n"
                                                        "port=5433\n"
                                                        "database=loja\n"
                                                        "user=caixa\n"
                                                        "[ANTIGA]\n"
                                                        "driver=Paradox\n"
                                                        "directory=../loja/\n",
                                                        "/etc/relata/aliases.ini");
    // names() keeps the order of the file and the spelling of each section, with the spaces inside
    // the brackets trimmed. find() ignores case, which is why the lookups below spell the names
    // differently.
    EXPECT_EQ(registry.names(), QStringList({"Lojasys", "FILIAL", "ANTIGA"}));

    const DatabaseAlias local = registry.find("LOJASYS");
    EXPECT_EQ(local.driver, DatabaseDriver::Sqlite);
    EXPECT_EQ(local.database, "/etc/relata/dados/loja.db"); // relative to the aliases file
    EXPECT_EQ(local.sourceFile, "/etc/relata/aliases.ini");

    const DatabaseAlias server = registry.find("filial");
    EXPECT_EQ(server.driver, DatabaseDriver::Postgres);
    EXPECT_EQ(server.host, "127.0.0.1");
    EXPECT_EQ(server.port, 5433);
    EXPECT_EQ(server.database, "loja");
    EXPECT_EQ(server.user, "caixa");
    EXPECT_EQ(describeAlias(server), "PostgreSQL database loja on 127.0.0.1:5433 as caixa");

    const DatabaseAlias tables = registry.find("antiga");
    EXPECT_EQ(tables.driver, DatabaseDriver::Paradox);
    // The directory= line of a Paradox alias ends up in the same database field as the other
    // drivers use. "../loja/" is taken from /etc/relata, and the path is cleaned:
    // /etc/relata/../loja/ becomes /etc/loja, without the last slash.
    EXPECT_EQ(tables.database, "/etc/loja"); // relative to the aliases file
    EXPECT_EQ(describeAlias(tables), "Paradox tables in /etc/loja");
}

TEST(AliasRegistry, BadFilesAndSectionsGiveClearMessages)
{
    struct Case {
        const char* name;
        const char* text;
        const char* expected; // part of the message
    };
    const Case cases[] = {
        {"no LOJASYS section", "[OUTRA]\ndriver=sqlite\ndatabase=/x.db\n",
         "The database alias LOJASYS is not defined in /cfg/aliases.ini (it defines OUTRA). Add a section"},
        {"empty file", "", "(it defines no alias)"},
        {"setting before any section", "driver=sqlite\n", "/cfg/aliases.ini:1: a setting stands before the first section"},
        {"line without '='", "[LOJASYS]\ndriver sqlite\n", "/cfg/aliases.ini:2: expected a setting"},
        {"unclosed section", "[LOJASYS\n", "/cfg/aliases.ini:1: a section line reads [NAME]"},
        {"password in the file", "[LOJASYS]\ndriver=postgres\ndatabase=loja\npassword=segredo\n",
         "/cfg/aliases.ini:4: passwords do not belong in the aliases file"},
        {"unknown setting", "[LOJASYS]\ndriver=sqlite\npath=/x.db\n", "unknown setting \"path\""},
        {"no driver", "[LOJASYS]\ndatabase=/x.db\n", "names no driver"},
        {"unknown driver", "[LOJASYS]\ndriver=dbase\ndatabase=/x\n", "unknown driver \"dbase\""},
        {"Paradox without folder", "[LOJASYS]\ndriver=paradox\n", "names no folder. Add directory="},
        {"Paradox with a database", "[LOJASYS]\ndriver=paradox\ndatabase=/x\n", "has only a directory= line"},
        {"folder on SQLite", "[LOJASYS]\ndriver=sqlite\ndatabase=/x.db\ndirectory=/x\n",
         "directory= belongs to driver=paradox"},
        {"no database", "[LOJASYS]\ndriver=postgres\nhost=localhost\n", "names no database. Add database=loja."},
        {"bad port", "[LOJASYS]\ndriver=postgres\ndatabase=loja\nport=70000\n", "port must be a number from 1 to 65535"},
        {"server settings on SQLite", "[LOJASYS]\ndriver=sqlite\ndatabase=/x.db\nhost=h\n",
         "host, port and user belong to driver=postgres"},
        {"defined twice", "[LOJASYS]\ndriver=sqlite\ndatabase=/a.db\n[lojasys]\ndriver=sqlite\ndatabase=/b.db\n",
         "defined twice in /cfg/aliases.ini, at lines 1 and 4"},
    };
    for (const Case& c : cases) {
        // Parsing and looking up form one action, so a case does not have to say which of the two
        // throws. The path is only a label for the messages, since parse() gets the text directly.
        const std::string message =
            errorOf([&] { AliasRegistry::parse(QString::fromUtf8(c.text), "/cfg/aliases.ini").find("LOJASYS"); });
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.name << ": " << message;
    }
}

// What stands where the aliases are looked for and is no file (a folder, a
// FIFO, a device) is named for what it is, not said to be missing, and a
// FIFO is never waited on.
TEST(AliasRegistry, WhatIsNoFileIsNamedForWhatItIs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    ASSERT_TRUE(QDir(root).mkpath("folder.ini"));
    // mkfifo() is a plain system call and takes the path as bytes, so the QString is first
    // converted to the encoding of the file system.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/fifo.ini").constData(), 0600), 0);
    // A link to /dev/null stands in for a device, because making a device node needs special
    // rights. The file is judged by what the link leads to, while the message names the link.
    ASSERT_TRUE(QFile::link("/dev/null", root + "/device.ini"));
    struct Case {
        const char* name;
        QString thing;       // what stands there
        bool namedByVariable; // at $RELATA_ALIASES, else at the user's own place
        const char* expected;
    };
    const Case cases[] = {
        {"a folder named by RELATA_ALIASES", root + "/folder.ini", true, "folder.ini named by RELATA_ALIASES is a folder"},
        {"a FIFO named by RELATA_ALIASES", root + "/fifo.ini", true,
         "fifo.ini named by RELATA_ALIASES is not a regular file (it is a FIFO)"},
        {"a device named by RELATA_ALIASES", "/dev/null", true, "/dev/null named by RELATA_ALIASES is not a regular file (it is a device)"},
        {"a folder in the user's place", root + "/folder.ini", false, "relata/aliases.ini is a folder"},
        {"a FIFO in the user's place", root + "/fifo.ini", false, "relata/aliases.ini is not a regular file (it is a FIFO)"},
        {"a device in the user's place", root + "/device.ini", false,
         "relata/aliases.ini is not a regular file (it is a device)"},
    };
    for (const Case& c : cases) {
        QProcessEnvironment environment;
        environment.insert("HOME", root + "/home");
        const QString userFile = root + "/config/relata/aliases.ini";
        environment.insert("XDG_CONFIG_HOME", root + "/config");
        QDir().mkpath(root + "/config/relata");
        // Removes the link left by the previous case. QFile::remove() takes away the link and not
        // what it points to, so the folder and the FIFO stay usable, and QFile::link() would fail
        // if the name were still taken.
        QFile::remove(userFile);
        if (c.namedByVariable)
            environment.insert("RELATA_ALIASES", c.thing);
        else
            ASSERT_TRUE(QFile::link(c.thing, userFile)) << c.name;
        const std::string message = errorOf([&] { AliasRegistry::load(environment, root + "/etc"); });
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.name << ": " << message;
        EXPECT_EQ(message.find("does not exist"), std::string::npos) << c.name << ": " << message;
    }
    // A writer that waits for a reader and hands it a valid aliases file:
    // what a FIFO holds is not read, and the reader never waits for it.
    const QByteArray fifo = QFile::encodeName(root + "/fifo.ini");
    std::thread writer([&] {
        // Opening a FIFO for writing blocks until somebody opens it for reading. The thread
        // therefore waits here until a read end appears, either from the registry, which would be
        // wrong, or from the release below.
        const int end = ::open(fifo.constData(), O_WRONLY);
        if (end >= 0) {
            static constexpr std::string_view kAliases = "[LOJASYS]\ndriver=sqlite\ndatabase=/x.db\n";
            [[maybe_unused]] const ssize_t written = ::write(end, kAliases.data(), kAliases.size());
            ::close(end);
        }
    });
    // Had the registry opened and read the FIFO, it would have received a valid [LOJASYS] section,
    // and the result would be "(no error)".
    const std::string direct = errorOf([&] { AliasRegistry::fromFile(root + "/fifo.ini").find("LOJASYS"); });
    EXPECT_NE(direct.find("fifo.ini is not a regular file (it is a FIFO)"), std::string::npos) << direct;
    // O_NONBLOCK lets the read end open at once, even if the thread has not reached its own open()
    // yet. It must stay open until after join(): a write to a FIFO with no reader raises SIGPIPE,
    // which by default ends the process.
    const int release = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK); // lets the writer go
    writer.join();
    ::close(release);
}

// No aliases file is anywhere near a megabyte: a larger one (a wrong file, a
// damaged one, a sparse file of gigabytes) is refused naming it and both
// sizes, after its size alone, without being read into memory.
TEST(AliasRegistry, AFileFarLargerThanAnyAliasesFileIsRefusedUnread)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString section = "[LOJASYS]\ndriver=sqlite\ndatabase=/x.db\n";
    // Pads the section with one long comment line to exactly the size asked for. The section takes
    // 39 bytes and the ";" and the newline two more, so a file of 1048576 bytes gets 1048535 times
    // "c".
    const auto withComments = [&](qint64 size) {
        QByteArray text = section.toUtf8();
        text += ';' + QByteArray(size - text.size() - 2, 'c') + '\n';
        return text;
    };
    struct Case {
        const char* name;
        qint64 size;
        bool sparse;
        const char* expected; // empty: read
    };
    // The two sizes on either side of the limit show that the limit itself is still allowed. The
    // cast to qint64 comes before the shift because 2 << 30 does not fit a 32-bit int.
    const Case cases[] = {
        {"just at the limit", AliasRegistry::kLargestFile, false, ""},
        {"a byte over the limit", AliasRegistry::kLargestFile + 1, false, "holds 1048577 bytes, more than the 1048576 bytes"},
        {"a sparse file of 2 GiB", qint64(2) << 30, true, "holds 2147483648 bytes, more than the 1048576 bytes"},
    };
    for (const Case& c : cases) {
        const QString file = dir.filePath(QStringLiteral("aliases-%1.ini").arg(c.size));
        if (c.sparse) {
            QFile sparse(file);
            ASSERT_TRUE(sparse.open(QIODevice::WriteOnly)) << c.name;
            sparse.write(section.toUtf8());
            // Growing the file past what was written leaves a hole, so on file systems with sparse
            // files the 2 GiB take hardly any disk space. The valid section at its start shows
            // that the size alone causes the refusal.
            ASSERT_TRUE(sparse.resize(c.size)) << c.name;
        } else {
            writeFile(file, withComments(c.size));
        }
        const std::string message = errorOf([&] { AliasRegistry::fromFile(file).find("LOJASYS"); });
        if (*c.expected == '\0') {
            EXPECT_EQ(message, "(no error)") << c.name;
            continue;
        }
        EXPECT_NE(message.find("The aliases file " + file.toStdString() + " " + c.expected), std::string::npos)
            << c.name << ": " << message.substr(0, 300);
        // A short message shows that none of the padding was quoted in it.
        EXPECT_LT(message.size(), 400u) << c.name;
    }
}

// Whatever the file holds, a message quotes at most 80 characters of each
// of its texts (a section name, a value, the list of aliases it defines).
TEST(AliasRegistry, TextsQuotedFromTheFileAreCut)
{
    const QString huge(500000, u'x');
    const QString cut = QString(80, u'x') + "... (500000 characters)";
    EXPECT_EQ(aliasFileExcerpt(huge), cut);
    // Exactly 80 characters pass unchanged; the cut and the count start with the 81st.
    EXPECT_EQ(aliasFileExcerpt(QString(80, u'y')), QString(80, u'y'));

    DatabaseAlias alias;
    alias.driver = DatabaseDriver::Postgres;
    alias.database = huge;
    alias.host = huge;
    alias.user = huge;
    // Each of the three texts is cut by itself. No port was set, and none is shown after the host.
    EXPECT_EQ(describeAlias(alias), "PostgreSQL database " + cut + " on " + cut + " as " + cut);
    alias.driver = DatabaseDriver::Sqlite;
    // The host and user are still set from above, but the description of an SQLite alias leaves
    // them out.
    EXPECT_EQ(describeAlias(alias), "SQLite database " + cut);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString userFile = dir.path() + "/home/.config/relata/aliases.ini";
    // With a name of 500000 characters the file stays below the size limit of 1048576 bytes, so it
    // is read and the long name reaches the message of find().
    writeFile(userFile, "[" + huge.toUtf8() + "]\ndriver=sqlite\ndatabase=/x.db\n");
    QProcessEnvironment environment;
    environment.insert("HOME", dir.path() + "/home");
    const AliasRegistry registry = AliasRegistry::load(environment, dir.path() + "/etc");
    const std::string message = errorOf([&] { registry.find("LOJASYS"); });
    EXPECT_NE(message.find("(read; it defines " + cut.toStdString() + ")"), std::string::npos) << message.substr(0, 300);
    EXPECT_LT(message.size(), 1000u);
}

TEST(AliasRegistry, ErrorsCarryTheEngineClassName)
{
    // Caught as the base class Exception on purpose: the name must come out right through a base
    // reference too, as a general handler would see it. FAIL() leaves the test if nothing was
    // thrown.
    try {
        AliasRegistry::parse("", "x.ini").find("LOJASYS");
        FAIL() << "no error";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.className(), "EDBEngineError");
    }
}

} // namespace
} // namespace relata
