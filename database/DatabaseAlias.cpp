/*
 * Turns a text file of bracketed sections with key=value lines into database aliases. load() takes
 * the first file that exists on an ordered list of paths, fromFile() reads it up to a size limit,
 * and parse() checks only the shape of each line. What the settings mean is checked in
 * makeAlias(), when find() is asked for a name, so a bad setting in one section does not disturb
 * the use of another. Relative paths and error messages both depend on the source file name that
 * parse() stores before it reads the first line.
 */
#include "database/DatabaseAlias.h"

#include "core/ProgramMessages.h"

#include "database/DatabaseError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace relata {
namespace {

QString messageText(MessageKey key, std::initializer_list<std::string_view> arguments = {})
{
    return QString::fromStdString(Message(key, arguments));
}

// One line per file looked for, with what became of it.
std::string summaryOf(const std::vector<MissingAliasError::LookedAt>& files)
{
    // Both %1 and %2 are filled by one arg() call further down, so a path that itself contains
    // "%2" is not expanded a second time.
    QString summary;
    for (const MissingAliasError::LookedAt& file : files) {
        QString state;
        switch (file.state) {
        case MissingAliasError::FileState::NotSet: state = messageText(MessageKey::MsgAliasFileNotSet); break;
        case MissingAliasError::FileState::DoesNotExist: state = messageText(MessageKey::MsgAliasFileMissing); break;
        case MissingAliasError::FileState::NotRead: state = messageText(MessageKey::MsgAliasFileNotRead); break;
        case MissingAliasError::FileState::Read:
            // A file without a section gets wording of its own; otherwise the joined names are
            // shortened like any other text taken from a file.
            state = file.defines.isEmpty()
                ? messageText(MessageKey::MsgAliasFileDefinesNone)
                : messageText(MessageKey::MsgAliasFileDefines,
                              {aliasFileExcerpt(file.defines.join(QStringLiteral(", "))).toStdString()});
            break;
        }
        summary += QStringLiteral("  %1 (%2)\n").arg(file.path, state);
    }
    return summary.toStdString();
}

// The example every "alias missing" message ends with: the section line and
// the two lines an SQLite alias needs.
std::string sqliteExample(const QString& alias = QStringLiteral("LOJASYS"))
{
    return Message(MessageKey::MsgAliasSqliteExample) + "\n  [" + alias.toStdString() + "]\n  driver=sqlite\n  database="
           + Message(MessageKey::MsgAliasExamplePath) + "\n";
}

// Written in lower case because parse() lowers each key before makeAlias() compares it with this
// list.
const QStringList kKnownKeys = {QStringLiteral("driver"), QStringLiteral("database"), QStringLiteral("host"),
                                QStringLiteral("port"), QStringLiteral("user"), QStringLiteral("directory")};

std::string utf8(const QString& text)
{
    return text.toStdString();
}

std::string excerpt(const QString& text)
{
    return utf8(aliasFileExcerpt(text));
}

// What stands at a path that is not a regular file, for messages; empty for
// a regular file.
std::string kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return Message(MessageKey::MsgFileIsFolder);
    if (S_ISFIFO(mode))
        return Message(MessageKey::MsgFileIsFifo);
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Message(MessageKey::MsgFileIsDevice);
    if (S_ISSOCK(mode))
        return Message(MessageKey::MsgFileIsSocket);
    return Message(MessageKey::MsgFileIsNotRegular);
}

// The kind of what stands at path, symbolic links followed; nothing when no
// file is there. A path that cannot be looked at for another reason (no
// permission) counts as a file, so that reading it says why it cannot.
std::optional<mode_t> modeAt(const QString& path)
{
    struct stat state {};
    // A symbolic link whose target is gone fails with ENOENT and so counts as no file. ENOTDIR
    // means that a parent in the path is not a folder, which also rules a file out.
    if (::stat(QFile::encodeName(path).constData(), &state) == 0)
        return state.st_mode;
    if (errno == ENOENT || errno == ENOTDIR)
        return std::nullopt;
    // Posing as a regular file makes load() stop at this path and report the failed open, instead
    // of passing on to a later file in silence.
    return S_IFREG;
}

// A descriptor closed when this goes.
class OpenFile {
public:
    // Takes ownership of the descriptor. The -1 of a failed open() is accepted, and the destructor
    // then closes nothing.
    explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
    ~OpenFile()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    // A copy would close the same number twice, perhaps after it had been given to another file.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int get() const { return descriptor_; }

private:
    int descriptor_;
};

// The error number is a parameter so that errno is read at the call, before building the message
// can change it.
std::string cannotRead(const QString& path, int error)
{
    return Message(MessageKey::MsgAliasCannotRead, {utf8(path), std::strerror(error)});
}

// The size comes as text because it is either the exact number of bytes or the words "more than" a
// limit.
std::string tooLarge(const QString& path, const std::string& size)
{
    return Message(MessageKey::MsgAliasFileTooLarge,
                   {utf8(path), size, std::to_string(AliasRegistry::kLargestFile)});
}

// At most limit bytes of the file; throws when it holds more (it may have
// grown since it was looked at), without reading the rest.
QByteArray readAtMost(int descriptor, qint64 limit, const QString& path)
{
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        // A signal interrupted the call before any byte was read, so the same read is simply
        // repeated.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw EngineError(cannotRead(path, errno));
        if (count == 0)
            return bytes;
        // Tested before appending, so the result never exceeds the limit. With a limit of 100000,
        // reads of 65536 and 34464 bytes are accepted and the next read must report the end of the
        // file; one byte more throws.
        if (bytes.size() + count > limit)
            throw EngineError(tooLarge(path, Message(MessageKey::MsgAliasFileMoreThan, {std::to_string(limit)})));
        bytes.append(buffer, count);
    }
}

// Expects a trimmed line, and only its first character counts: in "database=a.db ; old" the text
// after the semicolon stays part of the value.
bool isComment(QStringView line)
{
    return line.startsWith(u';') || line.startsWith(u'#');
}

// Only the current user's home is expanded: "~/db/a.db" keeps its slash and is appended to the
// home path, while "~other/a.db" comes back unchanged and is later taken as a relative path.
QString expandHome(const QString& path)
{
    if (path == u'~')
        return QDir::homePath();
    if (path.startsWith(QStringLiteral("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

} // namespace

// Text of exactly 80 UTF-16 units is returned whole; 81 units give the first 80 followed by "...
// (81 characters)".
QString aliasFileExcerpt(const QString& text)
{
    constexpr qsizetype kLongest = 80;
    if (text.size() <= kLongest)
        return text;
    return text.left(kLongest) + QStringLiteral("... (%1 characters)").arg(text.size());
}

QString sqliteAliasExample(const QString& alias)
{
    return QStringLiteral("  [%1]\n  driver=sqlite\n  database=/path/to/loja.db\n").arg(alias);
}

QString describeAlias(const DatabaseAlias& alias)
{
    // For a Paradox alias this field holds the folder of the tables, put there by
    // makeParadoxAlias().
    const std::string database = utf8(aliasFileExcerpt(alias.database));
    if (alias.driver == DatabaseDriver::Sqlite)
        return QString::fromStdString(Message(MessageKey::MsgDbSqliteDatabase, {database}));
    if (alias.driver == DatabaseDriver::Paradox)
        return QString::fromStdString(Message(MessageKey::MsgDbParadoxTables, {database}));
    // An empty host is described as the local server, and a port is added only when it is
    // positive: host "db1" with port 5433 reads "db1:5433".
    std::string where = alias.host.isEmpty() ? Message(MessageKey::MsgDbLocalServer) : utf8(aliasFileExcerpt(alias.host));
    if (alias.port > 0)
        where += ':' + std::to_string(alias.port);
    if (alias.user.isEmpty())
        return QString::fromStdString(Message(MessageKey::MsgDbPostgresDatabase, {database, where}));
    return QString::fromStdString(
        Message(MessageKey::MsgDbPostgresDatabaseAs, {database, where, utf8(aliasFileExcerpt(alias.user))}));
}

// The order is the precedence: the file named by the environment, then the user's configuration,
// then the system folder. lookedAt() walks the same list, so its report follows the order of the
// search.
QStringList AliasRegistry::searchPaths(const QProcessEnvironment& environment, const QString& systemFolder)
{
    QStringList paths;
    const QString explicitFile = environment.value(QStringLiteral("RELATA_ALIASES"));
    if (!explicitFile.isEmpty())
        paths << explicitFile;
    QString configHome = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    // A variable that is set but empty counts as unset. With HOME=/home/u the user's file becomes
    // /home/u/.config/relata/aliases.ini.
    if (configHome.isEmpty()) {
        QString home = environment.value(QStringLiteral("HOME"));
        if (home.isEmpty())
            home = QDir::homePath();
        configHome = home + QStringLiteral("/.config");
    }
    paths << configHome + QStringLiteral("/relata/aliases.ini");
    paths << systemFolder + QStringLiteral("/aliases.ini");
    return paths;
}

// Rebuilds the outcome of load()'s search without looking at the disk. It relies on load()
// stopping at the first file that exists: paths before the used one are missing, and those after
// it were not read. An empty used path therefore marks every path as missing.
std::vector<MissingAliasError::LookedAt> AliasRegistry::lookedAt(const QProcessEnvironment& environment,
                                                                 const QString& systemFolder, const QString& used,
                                                                 const QStringList& aliasesInUsed)
{
    using State = MissingAliasError::FileState;
    std::vector<MissingAliasError::LookedAt> files;
    // searchPaths() has no entry for an unset variable, so a line naming the variable takes its
    // place in the report.
    if (environment.value(QStringLiteral("RELATA_ALIASES")).isEmpty())
        files.push_back({QStringLiteral("$RELATA_ALIASES"), State::NotSet, {}});
    bool passedUsed = false;
    for (const QString& path : searchPaths(environment, systemFolder)) {
        if (path == used) {
            files.push_back({path, State::Read, aliasesInUsed});
            passedUsed = true;
        } else {
            files.push_back({path, passedUsed ? State::NotRead : State::DoesNotExist, {}});
        }
    }
    return files;
}

AliasRegistry AliasRegistry::load(const QProcessEnvironment& environment, const QString& systemFolder)
{
    const QString explicitFile = environment.value(QStringLiteral("RELATA_ALIASES"));
    const std::optional<mode_t> explicitMode = explicitFile.isEmpty() ? std::nullopt : modeAt(explicitFile);
    if (explicitMode && !kindOf(*explicitMode).empty()) {
        throw EngineError(Message(MessageKey::MsgAliasNamedNotFile, {utf8(explicitFile), kindOf(*explicitMode)}));
    }
    // A file named explicitly must exist; falling back to another one would connect the program to
    // databases the user did not choose. The alias name given here is only the one from the
    // example, as no alias has been asked for yet.
    if (!explicitFile.isEmpty() && !explicitMode) {
        throw MissingAliasError(Message(MessageKey::MsgAliasNamedFileMissing, {utf8(explicitFile)}) + " "
                                    + sqliteExample(),
                                MissingAliasError::Reason::NamedFileMissing, QStringLiteral("LOJASYS"), explicitFile,
                                {});
    }
    const QStringList paths = searchPaths(environment, systemFolder);
    for (const QString& path : paths) {
        const std::optional<mode_t> mode = modeAt(path);
        // A folder or device at a candidate path ends the search with an error; only a path where
        // nothing stands is skipped.
        if (mode && !kindOf(*mode).empty()) {
            throw EngineError(Message(MessageKey::MsgAliasFoundNotFile, {utf8(path), kindOf(*mode)}));
        }
        if (mode) {
            // The first file found is the only one used. Its aliases are not merged with those of
            // later files, and an error in it is not a reason to try the next.
            AliasRegistry registry = fromFile(path);
            // Filled in after parsing because the report lists the names found. A registry made by
            // fromFile() or parse() alone leaves this empty, which find() uses to choose its
            // message.
            registry.searched_ = lookedAt(environment, systemFolder, path, registry.names());
            return registry;
        }
    }
    std::vector<MissingAliasError::LookedAt> files = lookedAt(environment, systemFolder, QString(), {});
    const std::string message = Message(MessageKey::MsgAliasNoFile) + "\n" + summaryOf(files)
                                + Message(MessageKey::MsgAliasCreateFile) + " " + sqliteExample();
    throw MissingAliasError(message, MissingAliasError::Reason::NoAliasesFile, QStringLiteral("LOJASYS"), QString(),
                            std::move(files));
}

AliasRegistry AliasRegistry::fromFile(const QString& path)
{
    // Looked at before it is opened, so that no device is ever opened; a
    // FIFO put there in between is opened without waiting for its writer.
    const std::optional<mode_t> mode = modeAt(path);
    // A path with nothing there passes this test, and the open() below then supplies the reason.
    if (mode && !kindOf(*mode).empty())
        throw EngineError(Message(MessageKey::MsgAliasNotFile, {utf8(path), kindOf(*mode)}));
    // O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the
    // descriptor out of programs started later.
    const OpenFile file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        throw EngineError(cannotRead(path, errno));
    struct stat state {};
    // Asks about the file actually opened, since the path may have come to name something else
    // after the first look.
    if (::fstat(file.get(), &state) != 0)
        throw EngineError(cannotRead(path, errno));
    if (!kindOf(state.st_mode).empty())
        throw EngineError(Message(MessageKey::MsgAliasNotFile, {utf8(path), kindOf(state.st_mode)}));
    // Rejects a large file early, while its exact size can be given; readAtMost() still enforces
    // the limit if the file grows afterwards.
    if (state.st_size > kLargestFile)
        throw EngineError(tooLarge(path, std::to_string(state.st_size)));
    const QByteArray bytes = readAtMost(file.get(), kLargestFile, path);
    return parse(QString::fromUtf8(bytes), path);
}

AliasRegistry AliasRegistry::parse(const QString& text, const QString& sourceFile)
{
    AliasRegistry registry;
    registry.sourceFile_ = sourceFile;
    // Lines that end in a carriage return and line feed work as well, because trimming each line
    // removes the carriage return.
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNumber = i + 1;
        QString line = lines[i].trimmed();
        // A byte order mark is not white space to trimmed(). Left in place, it would keep the
        // first line from being recognised as a section or a comment.
        if (i == 0 && line.startsWith(QChar(0xFEFF)))
            line = line.mid(1).trimmed();
        if (line.isEmpty() || isComment(line))
            continue;
        if (line.startsWith(u'[')) {
            // The closing bracket must end the line, so "[loja] ; note" is rejected, as is "[]",
            // which has no name.
            if (!line.endsWith(u']') || line.size() < 3) {
                throw EngineError(
                    Message(MessageKey::MsgAliasSectionLine, {utf8(registry.place(lineNumber)), excerpt(line)}));
            }
            // Repeated names are accepted here; the stored line number lets find() point at both
            // places.
            registry.sections_.push_back({line.mid(1, line.size() - 2).trimmed(), lineNumber, {}});
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Covers both a missing sign (-1) and a missing key (0). Only the first sign splits the
        // line, so "database=a=b" has the value "a=b".
        if (equals <= 0) {
            throw EngineError(
                Message(MessageKey::MsgAliasExpectedSetting, {utf8(registry.place(lineNumber)), excerpt(line)}));
        }
        // Must come before back() is used below, which is undefined on an empty list.
        if (registry.sections_.empty()) {
            throw EngineError(Message(MessageKey::MsgAliasSettingBeforeSection, {utf8(registry.place(lineNumber))}));
        }
        // Keys lose their case but values keep it, since paths and user names may depend on it.
        registry.sections_.back().settings.push_back(
            {line.left(equals).trimmed().toLower(), line.mid(equals + 1).trimmed(), lineNumber});
    }
    return registry;
}

// Names come in file order, with a repeated section listed as often as it occurs.
QStringList AliasRegistry::names() const
{
    QStringList result;
    for (const Section& section : sections_)
        result << section.name;
    return result;
}

DatabaseAlias AliasRegistry::find(const QString& name) const
{
    const Section* found = nullptr;
    // The loop goes on after a match so that a second section of the same name, ignoring case, is
    // reported rather than passed over. Duplicates of other names do not matter to this call.
    for (const Section& section : sections_) {
        if (section.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (found) {
            throw EngineError(Message(MessageKey::MsgAliasDefinedTwice,
                                      {utf8(name), utf8(sourceFile_), std::to_string(found->line),
                                       std::to_string(section.line)}));
        }
        found = &section;
    }
    // When load() chose the file, the message can show the whole search; otherwise the branch
    // below lists only the names defined in this one file.
    if (!found && !searched_.empty()) {
        throw MissingAliasError(Message(MessageKey::MsgAliasNotDefined, {utf8(name)}) + "\n" + summaryOf(searched_)
                                    + Message(MessageKey::MsgAliasAddSection, {utf8(sourceFile_)}) + " "
                                    + sqliteExample(name),
                                MissingAliasError::Reason::NotDefined, name, sourceFile_, searched_);
    }
    if (!found) {
        const QStringList defined = names();
        const std::string notDefined
            = defined.isEmpty() ? Message(MessageKey::MsgAliasNotDefinedInEmpty, {utf8(name), utf8(sourceFile_)})
                                : Message(MessageKey::MsgAliasNotDefinedIn,
                                          {utf8(name), utf8(sourceFile_), excerpt(defined.join(QStringLiteral(", ")))});
        throw EngineError(notDefined + " " + sqliteExample(name));
    }
    return makeAlias(*found);
}

DatabaseAlias AliasRegistry::makeAlias(const Section& section) const
{
    DatabaseAlias alias;
    alias.name = section.name;
    alias.sourceFile = sourceFile_;
    const std::string where = Message(MessageKey::MsgAliasPlace, {excerpt(section.name), utf8(sourceFile_)});
    // Settings may come in any order, so the driver and folder are held here and rules that
    // combine settings wait until the loop is done. A key given twice keeps its last value.
    QString driver;
    QString directory;
    bool portGiven = false;
    for (const Setting& setting : section.settings) {
        const std::string at = utf8(place(setting.line));
        // Passwords are refused before the check for unknown keys so that they get their own
        // message, which gives the place but does not repeat the value.
        if (setting.key == u"password" || setting.key == u"passwd" || setting.key == u"pwd") {
            throw EngineError(Message(MessageKey::MsgAliasPassword, {at}));
        }
        // An unknown key is an error, so that a misspelt setting is noticed instead of being
        // ignored.
        if (!kKnownKeys.contains(setting.key)) {
            throw EngineError(Message(MessageKey::MsgAliasUnknownSetting, {at, excerpt(setting.key)}));
        }
        if (setting.key == u"driver")
            driver = setting.value.toLower();
        else if (setting.key == u"database")
            alias.database = setting.value;
        else if (setting.key == u"directory")
            directory = setting.value;
        else if (setting.key == u"host")
            alias.host = setting.value;
        else if (setting.key == u"user")
            alias.user = setting.value;
        else if (setting.key == u"port") {
            bool ok = false;
            alias.port = setting.value.toInt(&ok);
            // "5432x" fails the conversion, while 0 and 65536 convert but fall outside the range
            // of ports.
            if (!ok || alias.port < 1 || alias.port > 65535) {
                throw EngineError(Message(MessageKey::MsgAliasBadPort, {at, excerpt(setting.value)}));
            }
            portGiven = true;
        }
    }
    if (driver.isEmpty())
        throw EngineError(Message(MessageKey::MsgAliasNoDriver, {where}));
    if (driver == u"sqlite" || driver == u"sqlite3")
        alias.driver = DatabaseDriver::Sqlite;
    else if (driver == u"postgres" || driver == u"postgresql")
        alias.driver = DatabaseDriver::Postgres;
    else if (driver == u"paradox")
        return makeParadoxAlias(alias, directory, where, !alias.host.isEmpty() || !alias.user.isEmpty() || portGiven);
    else
        throw EngineError(Message(MessageKey::MsgAliasUnknownDriver, {where, excerpt(driver)}));
    // Paradox has already returned above, so a folder here belongs to an SQLite or PostgreSQL
    // alias, where it has no meaning.
    if (!directory.isEmpty())
        throw EngineError(Message(MessageKey::MsgAliasDirectoryNotParadox, {where}));
    if (alias.database.isEmpty()) {
        const std::string example = alias.driver == DatabaseDriver::Sqlite
                                        ? "database=" + Message(MessageKey::MsgAliasExamplePath)
                                        : std::string("database=loja");
        throw EngineError(Message(MessageKey::MsgAliasNoDatabase, {where, example}));
    }
    if (alias.driver == DatabaseDriver::Sqlite) {
        // An empty "host=" or "user=" counts as not given; a port has its own flag because its
        // value is a number.
        if (!alias.host.isEmpty() || !alias.user.isEmpty() || portGiven)
            throw EngineError(Message(MessageKey::MsgAliasSqliteServerSettings, {where}));
        // Only SQLite's database is a path; for PostgreSQL the name must reach the server
        // unchanged.
        alias.database = absolutePath(alias.database);
    }
    return alias;
}

// Works on its own copy of the alias and stores the folder in the database field, so that field
// must still be empty when it arrives.
DatabaseAlias AliasRegistry::makeParadoxAlias(DatabaseAlias alias, const QString& directory, const std::string& where,
                                              bool serverSettings) const
{
    alias.driver = DatabaseDriver::Paradox;
    if (!alias.database.isEmpty() || serverSettings)
        throw EngineError(Message(MessageKey::MsgAliasParadoxOnlyDirectory, {where}));
    if (directory.isEmpty())
        throw EngineError(Message(MessageKey::MsgAliasNoFolder, {where}));
    alias.database = absolutePath(directory);
    return alias;
}

QString AliasRegistry::absolutePath(const QString& path) const
{
    QString result = expandHome(path);
    // Relative paths start at the folder of the aliases file, not at the working directory: in
    // /etc/relata/aliases.ini, "data/../loja.db" becomes /etc/relata/loja.db once cleaned.
    if (QFileInfo(result).isRelative())
        result = QFileInfo(sourceFile_).absoluteDir().absoluteFilePath(result);
    // Works on the text alone, so the path need not exist and symbolic links are not resolved.
    return QDir::cleanPath(result);
}

QString AliasRegistry::place(int line) const
{
    return sourceFile_ + u':' + QString::number(line);
}

} // namespace relata
