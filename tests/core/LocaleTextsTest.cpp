/*
 * Checks the tables of interface texts in four languages and the process-wide choice among them.
 * ChooseLocaleTexts takes a primary language number and makes one table current; LocaleText and
 * the accessors named after single keys then read from it, until ReleaseLocaleTexts empties it.
 * LocaleTableOf reaches a table directly, without a choice, so the tests of wording use it and
 * leave the shared state alone. Texts are Windows-1252, and a key's numeric value is its row in
 * each table.
 */
#include "core/LocaleTexts.h"

#include "core/Cp1252.h"
#include "core/SystemLanguage.h"

#include <QString>

#include <gtest/gtest.h>

#include <set>

namespace relata {
namespace {

// Gives a readable name for failure messages. The switch has no default label, so a compiler that
// warns about unhandled enumerators can point here when a language is added; the final return
// covers a value outside the enumeration.
const char* languageName(LocaleLanguage language)
{
    switch (language) {
    case LocaleLanguage::English: return "English";
    case LocaleLanguage::Portuguese: return "Portuguese";
    case LocaleLanguage::French: return "French";
    case LocaleLanguage::Spanish: return "Spanish";
    }
    return "?";
}

constexpr LocaleLanguage kLanguages[] = {LocaleLanguage::English, LocaleLanguage::Portuguese,
                                         LocaleLanguage::French, LocaleLanguage::Spanish};

// Turns an expected text from the UTF-8 of the source into the encoding of the tables. Without it
// "Página" would be seven bytes here against six in the table, and the comparison would fail.
std::string cp1252(const char* utf8)
{
    return toCp1252(QString::fromUtf8(utf8));
}

// Leaves the process-wide texts empty again after each test.
class LocaleTextsTest : public ::testing::Test {
protected:
    // The choice outlives a test object, so a test that expects empty texts at its start depends
    // on this release after the one before it.
    void TearDown() override { ReleaseLocaleTexts(); }
};

TEST_F(LocaleTextsTest, PrimaryLanguageChoosesTheTable)
{
    struct Case {
        int primaryLanguage;
        LocaleLanguage language;
        const char* page;
        const char* spreadsheet;
    };
    // Numbers other than the four known languages, 0 among them, must give the English table.
    // Spanish shares its two texts here with Portuguese, and French its page text with English, so
    // the loop over the whole table is what tells them apart.
    const Case cases[] = {
        {kLanguagePortuguese, LocaleLanguage::Portuguese, "Página", "Planilha Excel"},
        {kLanguageEnglish, LocaleLanguage::English, "Page", "Excel spreadsheet"},
        {7, LocaleLanguage::English, "Page", "Excel spreadsheet"},  // German
        {17, LocaleLanguage::English, "Page", "Excel spreadsheet"}, // Japanese
        {0, LocaleLanguage::English, "Page", "Excel spreadsheet"},
        {kLanguageSpanish, LocaleLanguage::Spanish, "Página", "Planilha Excel"},
        {kLanguageFrench, LocaleLanguage::French, "Page", "Excel tableur"},
    };
    for (const Case& c : cases) {
        ChooseLocaleTexts(c.primaryLanguage);
        EXPECT_EQ(LocalePage(), cp1252(c.page)) << "language " << c.primaryLanguage;
        EXPECT_EQ(LocaleSpreadsheet(), cp1252(c.spreadsheet)) << "language " << c.primaryLanguage;
        // Keys must run from 0 without gaps, since the same number is used both as the key and as
        // the row.
        for (int i = 0; i < kLocaleKeyCount; ++i) {
            const auto key = static_cast<LocaleKey>(i);
            EXPECT_EQ(LocaleText(key), LocaleTableOf(c.language)[i])
                << "language " << c.primaryLanguage << ", " << LocaleKeyName(key);
        }
    }
}

TEST_F(LocaleTextsTest, TextsAreEmptyUntilChosenAndAfterRelease)
{
    EXPECT_EQ(LocalePage(), "");
    // Portuguese is chosen because its accented text also shows the encoding: á must be the single
    // byte 0xE1.
    ChooseLocaleTexts(kLanguagePortuguese);
    EXPECT_EQ(LocalePage(), "P\xE1gina"); // one byte per accented letter
    ReleaseLocaleTexts();
    for (int i = 0; i < kLocaleKeyCount; ++i)
        EXPECT_EQ(LocaleText(static_cast<LocaleKey>(i)), "") << LocaleKeyName(static_cast<LocaleKey>(i));
}

TEST_F(LocaleTextsTest, FrenchAndSpanishKeepTheirBorrowedRows)
{
    using enum LocaleKey;
    struct Case {
        LocaleKey key;
        const char* french;
        const char* spanish;
    };
    // Some rows are expected in another language than their table's, such as the English "Invalid
    // printer path" in French and the Portuguese "Planilha Excel" in Spanish. Translating such a
    // row means changing it here, and in the list of rows equal to English in the next test if it
    // stands there.
    const Case cases[] = {
        {LocalePrinting, "Impression du rapport...", "Impresión en marcha..."},
        {LocaleInvalidPrinterPath, "Invalid printer path", "Caminho inválido para a impressora"},
        {LocalePage, "Page", "Página"},
        {LocaleDivideScreen, "Dividir a tela", "Dividir la pantalla"},
        {LocaleUseFilter, "Use filter", "Usar Filtro"},
        {LocaleRichText, "Formato RichText", "Formato RichText"},
        {LocalePdfDocument, "Documento PDF", "Documento PDF"},
        {LocaleSpreadsheet, "Excel tableur", "Planilha Excel"},
        {LocaleDefault, "Défaut", "Estándar"},
    };
    const auto& french = LocaleTableOf(LocaleLanguage::French);
    const auto& spanish = LocaleTableOf(LocaleLanguage::Spanish);
    for (const Case& c : cases) {
        const auto index = static_cast<std::size_t>(c.key);
        EXPECT_EQ(french[index], cp1252(c.french)) << LocaleKeyName(c.key);
        EXPECT_EQ(spanish[index], cp1252(c.spanish)) << LocaleKeyName(c.key);
    }
}

// Catches an English text left standing where a translation belongs: only
// words the languages share, and the borrowed rows, may equal the English.
TEST_F(LocaleTextsTest, FrenchAndSpanishRowsAreTranslated)
{
    using enum LocaleKey;
    struct Case {
        LocaleLanguage language;
        std::set<LocaleKey> sameAsEnglish;
    };
    // Only equality with English is listed. The Portuguese rows in the Spanish table differ from
    // English, so they need no entry, while the French "Use filter" does.
    const Case cases[] = {
        {LocaleLanguage::French,
         {LocaleInvalidPrinterPath, LocalePage, LocaleZoom, LocalePages, LocaleCopies, LocaleUseFilter,
          LocaleDirection}},
        {LocaleLanguage::Spanish, {LocaleZoom}},
    };
    const LocaleTable& english = LocaleTableOf(LocaleLanguage::English);
    for (const Case& c : cases) {
        const LocaleTable& table = LocaleTableOf(c.language);
        for (int i = 0; i < kLocaleKeyCount; ++i) {
            const auto key = static_cast<LocaleKey>(i);
            // The comparison works both ways: a row equal to English but not listed fails, and so
            // does a listed row that has since been translated, so the lists cannot go stale.
            EXPECT_EQ(table[i] == english[i], c.sameAsEnglish.contains(key))
                << languageName(c.language) << ' ' << LocaleKeyName(key) << ": \"" << table[i] << '"';
        }
    }
}

TEST_F(LocaleTextsTest, AcceleratorsAndAccentsStayAsWritten)
{
    using enum LocaleKey;
    struct Case {
        LocaleLanguage language;
        LocaleKey key;
        std::string expected; // Windows-1252
    };
    // The bytes are written out instead of converted, so these rows do not depend on toCp1252.
    // "D\xE9" is cut before "faut" because f is a hex digit and would join the escape.
    const Case cases[] = {
        {LocaleLanguage::English, LocaleFindText, "Te&xt"},
        {LocaleLanguage::English, LocaleMatchCase, "&Match Case"},
        {LocaleLanguage::Portuguese, LocaleMatchCase, "Diferenciar &mai\xFAsculas de min\xFAsculas"},
        {LocaleLanguage::Portuguese, LocalePreview, "Pr\xE9-visualiza\xE7\xE3o"},
        {LocaleLanguage::Portuguese, LocaleDefault, "Padr\xE3o"},
        {LocaleLanguage::Portuguese, LocaleFindNext, "&Pr\xF3xima"},
        {LocaleLanguage::French, LocaleDefault, "D\xE9" "faut"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocaleTableOf(c.language)[static_cast<std::size_t>(c.key)], c.expected)
            << languageName(c.language) << ' ' << LocaleKeyName(c.key);
}

TEST_F(LocaleTextsTest, OfAndFromAreSeparateKeys)
{
    // Portuguese has "de" for both keys, so it cannot show the two being mixed up; English, with
    // "of" and "from", can. The fixed positions also catch a key inserted before either of them.
    const auto of = static_cast<std::size_t>(LocaleKey::LocaleOf);
    const auto from = static_cast<std::size_t>(LocaleKey::LocaleFrom);
    EXPECT_EQ(of, 26u);   // the 27th key
    EXPECT_EQ(from, 44u); // the 45th key
    EXPECT_EQ(LocaleTableOf(LocaleLanguage::Portuguese)[of], "de");
    EXPECT_EQ(LocaleTableOf(LocaleLanguage::Portuguese)[from], "de");
    EXPECT_EQ(LocaleTableOf(LocaleLanguage::English)[of], "of");
    EXPECT_EQ(LocaleTableOf(LocaleLanguage::English)[from], "from");
    ChooseLocaleTexts(kLanguageEnglish);
    EXPECT_EQ(LocaleOf(), "of");
    EXPECT_EQ(LocaleFrom(), "from");
}

TEST_F(LocaleTextsTest, EveryKeyHasAWindows1252TextInEveryLanguage)
{
    EXPECT_EQ(kLocaleKeyCount, 76);
    // Names at the start, near it and at the last row, 75 of 76, pin the names to the keys: a name
    // dropped or added between them would shift the last one.
    EXPECT_STREQ(LocaleKeyName(LocaleKey::LocalePrinting), "LocalePrinting");
    EXPECT_STREQ(LocaleKeyName(static_cast<LocaleKey>(7)), "LocalePage");
    EXPECT_STREQ(LocaleKeyName(static_cast<LocaleKey>(75)), "LocaleDirection");
    for (LocaleLanguage language : kLanguages) {
        const LocaleTable& table = LocaleTableOf(language);
        for (int i = 0; i < kLocaleKeyCount; ++i) {
            const char* key = LocaleKeyName(static_cast<LocaleKey>(i));
            EXPECT_FALSE(table[i].empty()) << languageName(language) << ' ' << key;
            // A character without a Windows-1252 byte would have become '?'.
            EXPECT_EQ(table[i].find('?'), std::string::npos) << languageName(language) << ' ' << key;
        }
    }
}

} // namespace
} // namespace relata
