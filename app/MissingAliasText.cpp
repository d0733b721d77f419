/*
 * Words a MissingAliasError for the user. MissingAliasText picks one of three accounts by the
 * error's reason, and two of them list the files looked at, one line each with its state. Each
 * account closes with a sample section for the alias that was asked for, so the user can copy it
 * into an aliases file.
 */
#include "app/MissingAliasText.h"

#include "database/DatabaseAlias.h"
#include "database/MissingAliasError.h"
#include "core/ProgramMessages.h"

namespace relata {
namespace {

QString text(MessageKey key, std::initializer_list<std::string_view> arguments = {})
{
    return QString::fromStdString(Message(key, arguments));
}

// Three states map straight to a message; Read leaves the switch, because its text depends on what
// the file defines. A file defining LOJA and TESTE passes "LOJA, TESTE" through aliasFileExcerpt,
// while one defining nothing gets its own message.
QString stateOf(const MissingAliasError::LookedAt& file)
{
    switch (file.state) {
    case MissingAliasError::FileState::NotSet: return text(MessageKey::MsgAliasFileNotSet);
    case MissingAliasError::FileState::DoesNotExist: return text(MessageKey::MsgAliasFileMissing);
    case MissingAliasError::FileState::NotRead: return text(MessageKey::MsgAliasFileNotRead);
    case MissingAliasError::FileState::Read:
        break;
    }
    if (file.defines.isEmpty())
        return text(MessageKey::MsgAliasFileDefinesNone);
    return text(MessageKey::MsgAliasFileDefines,
                {aliasFileExcerpt(file.defines.join(QStringLiteral(", "))).toStdString()});
}

QString filesLookedAt(const MissingAliasError& error)
{
    QString lines;
    // Both places are filled by one arg() call, so a path that itself contains "%2" is not taken
    // for the second place.
    for (const MissingAliasError::LookedAt& file : error.lookedAt())
        lines += QStringLiteral("  %1 (%2)\n").arg(file.path, stateOf(file));
    return lines;
}

// The lines an SQLite alias needs, as an aliases file holds them.
QString sqliteExample(const QString& alias)
{
    return text(MessageKey::MsgAliasSqliteExample) + QStringLiteral("\n  [%1]\n  driver=sqlite\n  database=%2\n")
                                                         .arg(alias, text(MessageKey::MsgAliasExamplePath));
}

} // namespace

QString MissingAliasText(const MissingAliasError& error)
{
    const std::string file = error.file().toStdString();
    switch (error.reason()) {
    case MissingAliasError::Reason::NamedFileMissing:
        return text(MessageKey::MsgAliasNamedFileMissing, {file}) + u' ' + sqliteExample(error.alias());
    case MissingAliasError::Reason::NoAliasesFile:
        return text(MessageKey::MsgAliasNoFile) + u'\n' + filesLookedAt(error) + text(MessageKey::MsgAliasCreateFile)
            + u' ' + sqliteExample(error.alias());
    case MissingAliasError::Reason::NotDefined:
        break;
    }
    // NotDefined arrives here after the switch. The file named in the advice is error.file(), the
    // one to add the section to, while the list before it may name several.
    return text(MessageKey::MsgAliasNotDefined, {error.alias().toStdString()}) + u'\n' + filesLookedAt(error)
        + text(MessageKey::MsgAliasAddSection, {file}) + u' ' + sqliteExample(error.alias());
}

} // namespace relata
