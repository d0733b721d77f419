// The failures raised below the windows (the database's aliases file and
// tables, pictures, the print server, the product workbook) speak the user's
// language, chosen from the environment at start-up as the program does.

#include "core/Exception.h"
#include "core/LocaleTexts.h"
#include "core/SystemLanguage.h"
#include "database/Database.h"
#include "database/DatabaseAlias.h"
#include "database/DatabaseError.h"
#include "database/ParadoxHeader.h"
#include "platform/Graphic.h"
#include "platform/PrintServerConnection.h"
#include "tables/ProductWorkbook.h"

#include "tests/support/InstalledLocale.h"

#include <QBuffer>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace relata {
namespace {

// The failure's message, or a note that there was none.
std::string failureOf(const std::function<void()>& action)
{
    // Only exceptions derived from std::exception become text. When the action raises nothing, the
    // note returned matches no expected message, so the case fails instead of passing unnoticed.
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no failure)";
}

// Gives the workbook writer a single row: the first next fills it and returns true, the following
// ones return false and leave the row alone. It cannot be rewound, so each write needs a new
// source.
class OneRow : public ProductRowSource {
public:
    bool next(ProductRow& row) override
    {
        if (given_)
            return false;
        given_ = true;
        row = {"Bebidas", "0007", "Café", "", "UN", "", 1.5};
        return true;
    }

private:
    bool given_ = false;
};

// The aliases file named by RELATA_ALIASES is a folder.
std::string aliasesFileIsAFolder(const QString& folder)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("RELATA_ALIASES"), folder);
    return failureOf([&] { AliasRegistry::load(environment, folder); });
}

// The variable names a file that does not exist. The environment is built here and handed to load,
// so the variables of the test process are left unchanged.
std::string aliasesFileMissing(const QString& file)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("RELATA_ALIASES"), file);
    return failureOf([&] { AliasRegistry::load(environment, QStringLiteral("/nonexistent")); });
}

// The word "http" stands where a port number belongs. It is on the fourth line of the text, after
// the section, driver and database lines, which is why the expected messages say "aliases.ini:4".
// The path is passed along with the text as the name to report.
std::string aliasWithBadPort()
{
    // parse and find both run inside the action, so the failure is caught whichever of them raises
    // it.
    return failureOf([] {
        AliasRegistry::parse(QStringLiteral("[LOJASYS]\ndriver=postgres\ndatabase=loja\nport=http\n"),
                             QStringLiteral("/etc/relata/aliases.ini"))
            .find(QStringLiteral("LOJASYS"));
    });
}

// An SQLite alias whose file is not there.
std::string missingDatabaseFile()
{
    DatabaseAlias alias;
    alias.name = QStringLiteral("LOJASYS");
    alias.driver = DatabaseDriver::Sqlite;
    alias.database = QStringLiteral("/nonexistent/loja.db");
    alias.sourceFile = QStringLiteral("/etc/relata/aliases.ini");
    // The alias is filled in by hand, without an aliases file. Its name and database path must
    // both come back at the start of the message.
    return failureOf([&] { Database::open(alias); });
}

std::string damagedParadoxHeader()
{
    // A block of kSmallestHeader zero bytes, passed on with its true size, so the length given and
    // the bytes held agree. The table name is only a label for the message.
    const std::string bytes(ParadoxHeader::kSmallestHeader, '\0');
    return failureOf([&] { ParadoxHeader::parse(bytes, static_cast<std::int64_t>(bytes.size()), "Acadprod.DB"); });
}

std::string damagedPicture()
{
    // The data starts with the eight-byte PNG signature, so it can be recognised as a PNG, but no
    // valid chunk follows. That separates a damaged picture from one of unknown format. The
    // literal holds no zero byte, so the string_view covers all of it.
    return failureOf([] { Graphic::LoadFromData(std::string_view("\x89PNG\r\n\x1a\nnot a picture")); });
}

// Plain words carry no picture signature, so this must give the unknown format message and not the
// damaged one.
std::string pictureOfUnknownFormat()
{
    return failureOf([] { Graphic::LoadFromData(std::string_view("just some words")); });
}

// Nothing listens on port 1 of this machine.
std::string unreachablePrintServer()
{
    // The server has to be set before the question is asked, and the same address and port must
    // appear in the message.
    cupsSetServer("127.0.0.1:1");
    // The problem comes back as a returned string, so this function does without failureOf.
    const std::string problem = AskPrintServer();
    // A null server makes CUPS go back to its default, so later code does not keep asking port 1.
    cupsSetServer(nullptr);
    return problem;
}

// A device that takes no bytes, as a full or read-only disk would.
std::string workbookOnADeviceThatRefuses()
{
    QBuffer refusing;
    // Opened for reading only, a QBuffer answers every write with an error, so the failure needs
    // no real disk. The file name passed to write below serves the message.
    refusing.open(QIODevice::ReadOnly);
    OneRow source;
    ProductTableHeading heading;
    heading.columnHeadings = {"Codigo", "Descrição", "Cód. Barras", "Unid.", "Referência", "Preço Venda"};
    return failureOf([&] { ProductWorkbook().write(source, heading, refusing, QStringLiteral("produtos.xlsx")); });
}

// Runs each failure under the locales listed for it and compares the beginning of its message. The
// cases are independent of one another, but the order within a pass matters: locale, then texts,
// then failure.
TEST(TranslatedFailuresTest, FailuresBelowTheWindowsSpeakTheLanguageOfTheLocale)
{
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.path().toStdString();
    struct Case {
        const char* locale;
        // A std::function, because the table mixes plain functions with lambdas that capture the
        // temporary folder.
        std::function<std::string()> fail;
        std::string expected; // the start of the message
    };
    const auto aliasFolder = [&] { return aliasesFileIsAFolder(folder.path()); };
    // Must spell the same path that aliasMissing builds with filePath, since it is pasted into the
    // expected messages. Nothing creates this file.
    const std::string missing = path + "/aliases.ini";
    const auto aliasMissing = [&] { return aliasesFileMissing(folder.filePath(QStringLiteral("aliases.ini"))); };
    // Many expectations stop at a colon or an opening parenthesis, so the detail that follows is
    // not compared. For the missing aliases file, Portuguese and English check the advice and
    // sample lines too, while Spanish and French check the first sentence.
    const Case cases[] = {
        {"pt_BR.UTF-8", aliasMissing, "O arquivo de aliases " + missing + ", indicado por RELATA_ALIASES, não existe. "
                                      "Crie-o, ou remova RELATA_ALIASES para usar ~/.config/relata/aliases.ini ou "
                                      "/etc/relata/aliases.ini. Um banco de dados SQLite precisa destas linhas:\n"
                                      "  [LOJASYS]\n  driver=sqlite\n  database=/caminho/para/loja.db\n"},
        {"es_ES.UTF-8", aliasMissing, "El archivo de alias " + missing + " indicado por RELATA_ALIASES no existe."},
        {"fr_FR.UTF-8", aliasMissing, "Le fichier d'alias " + missing + " indiqué par RELATA_ALIASES n'existe pas."},
        {"en_US.UTF-8", aliasMissing, "The aliases file " + missing + " named by RELATA_ALIASES does not exist. "
                                      "Create it, or unset RELATA_ALIASES to use ~/.config/relata/aliases.ini or "
                                      "/etc/relata/aliases.ini. An SQLite database needs these lines:\n"
                                      "  [LOJASYS]\n  driver=sqlite\n  database=/path/to/loja.db\n"},
        {"pt_BR.UTF-8", aliasFolder, "O arquivo de aliases " + path + ", indicado por RELATA_ALIASES, é uma pasta."},
        {"es_ES.UTF-8", aliasFolder, "El archivo de alias " + path + " indicado por RELATA_ALIASES es una carpeta."},
        {"fr_FR.UTF-8", aliasFolder, "Le fichier d'alias " + path + " indiqué par RELATA_ALIASES est un dossier."},
        {"en_US.UTF-8", aliasFolder, "The aliases file " + path + " named by RELATA_ALIASES is a folder."},
        {"pt_BR.UTF-8", aliasWithBadPort, "/etc/relata/aliases.ini:4: a porta deve ser um número de 1 a 65535"},
        {"es_ES.UTF-8", aliasWithBadPort, "/etc/relata/aliases.ini:4: el puerto debe ser un número de 1 a 65535"},
        {"fr_FR.UTF-8", aliasWithBadPort, "/etc/relata/aliases.ini:4 : le port doit être un nombre de 1 à 65535"},
        {"en_US.UTF-8", aliasWithBadPort, "/etc/relata/aliases.ini:4: the port must be a number from 1 to 65535"},
        {"pt_BR.UTF-8", missingDatabaseFile,
         "Alias de banco de dados LOJASYS (banco de dados SQLite /nonexistent/loja.db): o arquivo do banco de dados "},
        {"es_ES.UTF-8", missingDatabaseFile,
         "Alias de base de datos LOJASYS (base de datos SQLite /nonexistent/loja.db): el archivo de base de datos "},
        {"fr_FR.UTF-8", missingDatabaseFile,
         "Alias de base de données LOJASYS (base de données SQLite /nonexistent/loja.db) : le fichier de base de "
         "données "},
        {"en_US.UTF-8", missingDatabaseFile,
         "Database alias LOJASYS (SQLite database /nonexistent/loja.db): the database file "},
        {"pt_BR.UTF-8", damagedParadoxHeader, "Acadprod.DB: tabela Paradox danificada: "},
        {"es_ES.UTF-8", damagedParadoxHeader, "Acadprod.DB: tabla Paradox dañada: "},
        {"fr_FR.UTF-8", damagedParadoxHeader, "Acadprod.DB : table Paradox endommagée : "},
        {"en_US.UTF-8", damagedParadoxHeader, "Acadprod.DB: damaged Paradox table: "},
        {"pt_BR.UTF-8", damagedPicture, "A imagem está danificada: "},
        {"es_ES.UTF-8", damagedPicture, "La imagen está dañada: "},
        {"fr_FR.UTF-8", damagedPicture, "L'image est endommagée : "},
        {"en_US.UTF-8", damagedPicture, "The picture is damaged: "},
        {"pt_BR.UTF-8", pictureOfUnknownFormat, "O formato da imagem não é um dos que podem ser lidos."},
        {"fr_FR.UTF-8", pictureOfUnknownFormat, "Le format de l'image ne fait pas partie de ceux qui peuvent être lus."},
        {"pt_BR.UTF-8", unreachablePrintServer, "O servidor de impressão 127.0.0.1:1 não pode ser alcançado: "},
        {"es_ES.UTF-8", unreachablePrintServer, "No se puede contactar con el servidor de impresión 127.0.0.1:1: "},
        {"fr_FR.UTF-8", unreachablePrintServer, "Le serveur d'impression 127.0.0.1:1 est injoignable : "},
        {"en_US.UTF-8", unreachablePrintServer, "The print server 127.0.0.1:1 cannot be reached: "},
        {"pt_BR.UTF-8", workbookOnADeviceThatRefuses, "produtos.xlsx: não pode ser gravado ("},
        {"es_ES.UTF-8", workbookOnADeviceThatRefuses, "produtos.xlsx: no se puede escribir ("},
        {"fr_FR.UTF-8", workbookOnADeviceThatRefuses, "produtos.xlsx : ne peut pas être écrit ("},
        {"en_US.UTF-8", workbookOnADeviceThatRefuses, "produtos.xlsx: cannot be written ("},
    };
    for (const Case& c : cases) {
        // Made anew in each pass and kept until its end, so the locale is in place both when the
        // language is looked up and when the message is composed.
        const test::InstalledLocale locale(c.locale);
        // Without the locale the language looked up would be another one and the comparison would
        // mean nothing, so the test stops here.
        ASSERT_TRUE(locale.installed());
        ChooseLocaleTexts(SystemPrimaryLanguage()); // what start-up does
        const std::string message = c.fail();
        // Cuts the message to the length of the expected start. A shorter message is kept whole
        // and simply differs: "(no failure)" has 12 characters, against 34 in "produtos.xlsx:
        // cannot be written (". The full message is printed on a mismatch.
        EXPECT_EQ(message.substr(0, c.expected.size()), c.expected) << c.locale << ": " << message;
    }
    // One release after the loop is enough for the cases, as each pass chooses its texts afresh.
    ReleaseLocaleTexts();
}

} // namespace
} // namespace relata
