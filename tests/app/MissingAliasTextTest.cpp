/*
 * Builds missing-alias errors by hand and compares the whole text made from them with the text
 * expected, so no aliases file or environment variable is read. MissingAliasText takes only the
 * error; the language comes from the preceding ChooseLocaleTexts call, a state that outlasts each
 * call and is released at the end. One error goes through four languages, then a second, for the
 * case with no aliases file, is checked in Spanish.
 */
#include "app/MissingAliasText.h"
#include "database/MissingAliasError.h"
#include "core/LocaleTexts.h"
#include "core/SystemLanguage.h"

#include <gtest/gtest.h>

namespace relata {
namespace {

// The start-up box's account of a missing alias, in each of the four
// languages: every word the program's own, the paths and names as they are.
TEST(MissingAliasText, ReadsWhollyInTheUsersLanguage)
{
    using State = MissingAliasError::FileState;
    // The first argument appears in none of the expected texts: the wording is put together from
    // the reason, alias, path and file list. The files keep their order here, one line each, and
    // the state picks the words in brackets: Read with OUTRA and TESTE gives "(read; it defines
    // OUTRA, TESTE)" in English.
    const MissingAliasError notDefined("(the English message)", MissingAliasError::Reason::NotDefined,
                                       QStringLiteral("LOJASYS"), QStringLiteral("/home/ana/.config/relata/aliases.ini"),
                                       {{QStringLiteral("$RELATA_ALIASES"), State::NotSet, {}},
                                        {QStringLiteral("/home/ana/.config/relata/aliases.ini"), State::Read,
                                         {QStringLiteral("OUTRA"), QStringLiteral("TESTE")}},
                                        {QStringLiteral("/etc/relata/aliases.ini"), State::NotRead, {}}});
    struct Case {
        int language;
        const char* text;
    };
    // Line breaks, two-space indents and the French spaces before colons and semicolons all count
    // in the comparison. The sample path is translated too, /path/to/ becoming /caminho/para/,
    // while loja.db and the driver and database keys stay.
    const Case cases[] = {
        {kLanguagePortuguese,
         "O alias de banco de dados LOJASYS não está definido. Os aliases são lidos do primeiro destes arquivos que "
         "existir:\n"
         "  $RELATA_ALIASES (não definida)\n"
         "  /home/ana/.config/relata/aliases.ini (lido; define OUTRA, TESTE)\n"
         "  /etc/relata/aliases.ini (não lido)\n"
         "Acrescente uma seção para ele em /home/ana/.config/relata/aliases.ini. Um banco de dados SQLite precisa "
         "destas linhas:\n  [LOJASYS]\n  driver=sqlite\n  database=/caminho/para/loja.db\n"},
        {kLanguageEnglish,
         "The database alias LOJASYS is not defined. Aliases are read from the first of these files that exists:\n"
         "  $RELATA_ALIASES (not set)\n"
         "  /home/ana/.config/relata/aliases.ini (read; it defines OUTRA, TESTE)\n"
         "  /etc/relata/aliases.ini (not read)\n"
         "Add a section for it to /home/ana/.config/relata/aliases.ini. An SQLite database needs these lines:\n"
         "  [LOJASYS]\n  driver=sqlite\n  database=/path/to/loja.db\n"},
        {kLanguageFrench,
         "L'alias de base de données LOJASYS n'est pas défini. Les alias sont lus dans le premier de ces fichiers qui "
         "existe :\n"
         "  $RELATA_ALIASES (non définie)\n"
         "  /home/ana/.config/relata/aliases.ini (lu ; il définit OUTRA, TESTE)\n"
         "  /etc/relata/aliases.ini (non lu)\n"
         "Ajoutez-lui une section dans /home/ana/.config/relata/aliases.ini. Une base de données SQLite a besoin de "
         "ces lignes :\n  [LOJASYS]\n  driver=sqlite\n  database=/chemin/vers/loja.db\n"},
        {kLanguageSpanish,
         "El alias de base de datos LOJASYS no está definido. Los alias se leen del primero de estos archivos que "
         "exista:\n"
         "  $RELATA_ALIASES (no definida)\n"
         "  /home/ana/.config/relata/aliases.ini (leído; define OUTRA, TESTE)\n"
         "  /etc/relata/aliases.ini (no leído)\n"
         "Añada una sección para él en /home/ana/.config/relata/aliases.ini. Una base de datos SQLite necesita "
         "estas líneas:\n  [LOJASYS]\n  driver=sqlite\n  database=/ruta/a/loja.db\n"},
    };
    for (const Case& c : cases) {
        ChooseLocaleTexts(c.language);
        // toStdString gives UTF-8, so the accented literals must be compiled as UTF-8 to match. A
        // mismatch prints the language number and the loop goes on.
        EXPECT_EQ(MissingAliasText(notDefined).toStdString(), c.text) << c.language;
    }

    ChooseLocaleTexts(kLanguageSpanish);
    // With no file found there is no path to add a section to, hence the empty QString; the advice
    // becomes to create a file, and LOJASYS appears only in the sample section.
    const MissingAliasError noFile("(the English message)", MissingAliasError::Reason::NoAliasesFile,
                                   QStringLiteral("LOJASYS"), QString(),
                                   {{QStringLiteral("/etc/relata/aliases.ini"), State::DoesNotExist, {}}});
    EXPECT_EQ(MissingAliasText(noFile).toStdString(),
              "No se encontró ningún archivo de alias de base de datos. Buscados, en este orden:\n"
              "  /etc/relata/aliases.ini (no existe)\n"
              "Cree uno de estos archivos con una sección para cada alias. Una base de datos SQLite necesita estas "
              "líneas:\n  [LOJASYS]\n  driver=sqlite\n  database=/ruta/a/loja.db\n");
    // EXPECT_EQ doesn't leave the test, so this is reached even after a mismatch.
    ReleaseLocaleTexts();
}

} // namespace
} // namespace relata
