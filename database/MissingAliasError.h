#pragma once
// The database alias the program needs cannot be found: no aliases file, or
// no section for it in the file read. Beside the message (English, for the
// command-line tools and logs) it carries what the message is made of, so
// that the program's start-up box can say it in the user's language.

#include "database/DatabaseError.h"

#include <QString>
#include <QStringList>

#include <string>
#include <utility>
#include <vector>

namespace relata {

class MissingAliasError : public EngineError {
public:
    enum class Reason {
        NamedFileMissing, // $RELATA_ALIASES names a file that does not exist
        NoAliasesFile,    // none of the files looked for exists
        NotDefined,       // the file read has no section for the alias
    };
    enum class FileState { NotSet, DoesNotExist, Read, NotRead };
    // One file looked for, in order; for the file read, the aliases it defines.
    struct LookedAt {
        QString path; // "$RELATA_ALIASES" for the unset variable
        FileState state = FileState::DoesNotExist;
        QStringList defines;
    };

    MissingAliasError(const std::string& message, Reason reason, QString alias, QString file,
                      std::vector<LookedAt> lookedAt)
        : EngineError(message), reason_(reason), alias_(std::move(alias)), file_(std::move(file)),
          lookedAt_(std::move(lookedAt))
    {
    }

    Reason reason() const { return reason_; }
    const QString& alias() const { return alias_; }
    // The file named by $RELATA_ALIASES, or the file read; empty when none.
    const QString& file() const { return file_; }
    const std::vector<LookedAt>& lookedAt() const { return lookedAt_; }

private:
    Reason reason_;
    QString alias_;
    QString file_;
    std::vector<LookedAt> lookedAt_;
};

} // namespace relata
