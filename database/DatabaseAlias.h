#pragma once
// Database aliases: a name such as LOJASYS that stands for a database, so the
// program never holds a path or a server address of its own.
//
// The aliases live in one INI file, the first that exists of
//   $RELATA_ALIASES (when set, it must exist),
//   $XDG_CONFIG_HOME/relata/aliases.ini (default ~/.config/relata/aliases.ini),
//   /etc/relata/aliases.ini.
// One section per alias:
//   [LOJASYS]                     [LOJASYS]
//   driver=sqlite                 driver=postgres
//   database=/srv/loja/loja.db    host=127.0.0.1
//                                 port=5432
//                                 database=loja
//                                 user=loja
//   [LOJASYS]
//   driver=paradox
//   directory=/srv/loja           (a folder of Paradox tables)
// Passwords never go into this file: PostgreSQL finds them itself in
// ~/.pgpass, $PGPASSFILE or $PGPASSWORD, or needs none with peer
// authentication.

#include "database/MissingAliasError.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace relata {

enum class DatabaseDriver { Sqlite, Postgres, Paradox };

struct DatabaseAlias {
    QString name;
    DatabaseDriver driver = DatabaseDriver::Sqlite;
    QString database; // SQLite: absolute file path; PostgreSQL: database name; Paradox: absolute folder
    QString host;     // empty: libpq's default (the local socket)
    int port = 0;     // 0: libpq's default
    QString user;     // empty: libpq's default (the login name)
    QString sourceFile; // the aliases file that defined it, for messages

    bool operator==(const DatabaseAlias&) const = default;
};

// The sentence that tells where an alias points, for messages: "SQLite
// database /srv/loja.db", "PostgreSQL database loja on 127.0.0.1:5432 as loja"
// or "Paradox tables in /srv/loja".
QString describeAlias(const DatabaseAlias& alias);

// A text read from an aliases file (a value, a section name, a list of them)
// as a message quotes it: at most 80 characters, then "... (N characters)",
// so that a damaged file with a line of megabytes cannot flood a terminal or
// an error box.
QString aliasFileExcerpt(const QString& text);

// The section line and the two lines an SQLite alias needs, each indented by
// two blanks and ending in a line end, for messages and help texts.
QString sqliteAliasExample(const QString& alias = QStringLiteral("LOJASYS"));

class AliasRegistry {
public:
    // The files looked at, in order; an empty $RELATA_ALIASES counts as unset.
    static QStringList searchPaths(const QProcessEnvironment& environment,
                                   const QString& systemFolder = QStringLiteral("/etc/relata"));

    // Reads the first file of searchPaths() that exists. Throws EngineError
    // naming every path tried, with an example section, when none exists, and
    // when $RELATA_ALIASES names a file that does not exist; the first that
    // exists but is a folder, a FIFO or a device is refused, naming its kind.
    // The registry it returns names every path tried when find() misses.
    static AliasRegistry load(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                              const QString& systemFolder = QStringLiteral("/etc/relata"));

    // Throws EngineError when the file cannot be read, is not a regular file
    // (never waiting for a FIFO's writer), is larger than kLargestFile (read
    // no further than that) or is not a valid aliases file.
    static AliasRegistry fromFile(const QString& path);

    // Far above any real aliases file, which holds a few lines per alias.
    static constexpr qint64 kLargestFile = 1 << 20;

    // sourceFile names the text in messages; relative SQLite paths and
    // Paradox folders are taken relative to its folder.
    static AliasRegistry parse(const QString& text, const QString& sourceFile);

    // Alias names are matched without regard to case. Throws EngineError when
    // the alias is not defined.
    // Also throws when the section is incomplete or holds an unknown setting.
    DatabaseAlias find(const QString& name) const;

    // The section names in file order.
    QStringList names() const;
    const QString& sourceFile() const { return sourceFile_; }

private:
    struct Setting {
        QString key; // lower case
        QString value;
        int line = 0;
    };
    struct Section {
        QString name;
        int line = 0;
        std::vector<Setting> settings;
    };

    // One line per file looked for, in order, with what became of it: used is
    // the file read (empty when none exists), aliasesInUsed what it defines.
    static std::vector<MissingAliasError::LookedAt> lookedAt(const QProcessEnvironment& environment,
                                                             const QString& systemFolder, const QString& used,
                                                             const QStringList& aliasesInUsed);
    DatabaseAlias makeAlias(const Section& section) const;
    DatabaseAlias makeParadoxAlias(DatabaseAlias alias, const QString& directory, const std::string& where,
                                   bool serverSettings) const;
    // Relative to the aliases file's folder; "~/" is the home folder.
    QString absolutePath(const QString& path) const;
    QString place(int line) const;

    QString sourceFile_;
    std::vector<MissingAliasError::LookedAt> searched_; // lookedAt() when load() found the file
    std::vector<Section> sections_;
};

} // namespace relata
