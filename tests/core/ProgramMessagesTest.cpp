/*
 * Checks the program's messages in four languages: that translations are complete, that arguments
 * land in their markers, and that counts pick the right grammatical form. Messages have no choice
 * of their own but follow the one made by ChooseLocaleTexts, and fall back to English when none is
 * in force. MessageTextIn and CountMessageIn take a language and ignore that choice; MessageText,
 * Message and CountMessage go by it. Unlike the locale texts, these messages are compared as
 * UTF-8.
 */
#include "core/ProgramMessages.h"

#include "core/SafeFileWriter.h"
#include "core/Exception.h"
#include "core/SystemLanguage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace relata {
namespace {

constexpr LocaleLanguage kLanguages[] = {LocaleLanguage::English, LocaleLanguage::Portuguese,
                                         LocaleLanguage::French, LocaleLanguage::Spanish};

// The "%n" markers of a text.
std::multiset<char> markers(const std::string& text)
{
    std::multiset<char> found;
    // Writing the bound as i + 1 < size keeps an empty text out of the loop; size() - 1 would wrap
    // round to a huge number. The result is a multiset, so a marker used twice in one language and
    // once in another counts as a difference, while their order in the sentence is free.
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9')
            found.insert(text[i + 1]);
    return found;
}

class ProgramMessagesTest : public ::testing::Test {
protected:
    // The messages follow the process-wide locale choice, so a language left chosen would carry
    // over into the next test, which may expect English.
    void TearDown() override { ReleaseLocaleTexts(); }
};

TEST_F(ProgramMessagesTest, EveryMessageHasTheSameMarkersInEveryLanguage)
{
    for (int index = 0; index < kMessageKeyCount; ++index) {
        const auto key = static_cast<MessageKey>(index);
        // English is the reference for the other languages, so it is checked for being empty
        // first: two empty texts would have equal markers.
        const std::string& english = MessageTextIn(LocaleLanguage::English, key);
        EXPECT_FALSE(english.empty()) << MessageKeyName(key);
        for (const LocaleLanguage language : kLanguages) {
            const std::string& text = MessageTextIn(language, key);
            EXPECT_EQ(markers(text), markers(english)) << MessageKeyName(key) << ": " << text;
            if (language != LocaleLanguage::English) {
                // No exceptions are allowed here: a message that reads the same in English and a
                // translation fails, even if the wording would be right in both.
                EXPECT_NE(text, english) << MessageKeyName(key) << " is not translated";
            }
        }
    }
}

TEST_F(ProgramMessagesTest, FollowTheLanguageOfTheLocaleTexts)
{
    struct Case {
        int primaryLanguage;
        const char* expected;
    };
    // The English row must stay at index 3, because the checks before and after the loop take
    // their expected text from there.
    const Case cases[] = {
        {kLanguagePortuguese, "A impressão ainda não está disponível nesta versão."},
        {kLanguageSpanish, "La impresión aún no está disponible en esta versión."},
        {kLanguageFrench, "L'impression n'est pas encore disponible dans cette version."},
        {kLanguageEnglish, "Printing is not available in this version yet."},
        {7, "Printing is not available in this version yet."}, // German: English
    };
    // This has to come before the first choice in the test; it shows that a message can be asked
    // for before any language is set, where a locale text would be empty.
    EXPECT_EQ(MessageText(MessageKey::MsgPrintingNotAvailable), cases[3].expected) << "English before the choice";
    for (const Case& c : cases) {
        ChooseLocaleTexts(c.primaryLanguage);
        EXPECT_EQ(MessageText(MessageKey::MsgPrintingNotAvailable), c.expected) << c.primaryLanguage;
    }
    // Portuguese is chosen again because the loop ends on a number that gives English, and a
    // release after that would show no change.
    ChooseLocaleTexts(kLanguagePortuguese);
    ReleaseLocaleTexts();
    EXPECT_EQ(MessageText(MessageKey::MsgPrintingNotAvailable), cases[3].expected) << "English after the release";
}

TEST_F(ProgramMessagesTest, ArgumentsFillTheirMarkers)
{
    // Arguments go by position: the first fills %1 and the second %2.
    EXPECT_EQ(Message(MessageKey::MsgCannotOpenFile, {"/x/lista.rpf", "No such file"}),
              "Cannot open /x/lista.rpf: No such file.");
    // A marker without an argument stays, and a "%" inside an argument is not read again.
    EXPECT_EQ(Message(MessageKey::MsgCannotOpenFile, {"/x/100%1.rpf"}), "Cannot open /x/100%1.rpf: %2.");
}

TEST_F(ProgramMessagesTest, SaveErrorIsInTheChosenLanguage)
{
    ChooseLocaleTexts(kLanguagePortuguese);
    QTemporaryDir folder;
    // The folder "missing" is not created, so the file cannot be opened whatever rights the user
    // has.
    const QString target = folder.filePath("missing/lista.pdf");
    try {
        // The error must come from the constructor, before anything is written. Only FileError is
        // caught, so an exception of an unrelated type fails the test too.
        SafeFileWriter writer(target);
        FAIL() << "a file in a missing folder was created";
    } catch (const FileError& error) {
        const std::string message = error.what();
        // Searching backwards from position 0 can only match at the very start, so this tests the
        // prefix. The rest of the message is searched for the advice alone, and its full wording
        // is left open.
        EXPECT_EQ(message.rfind("Não foi possível criar " + target.toStdString() + ": ", 0), 0u) << message;
        EXPECT_NE(message.find("Verifique se a pasta existe"), std::string::npos) << message;
    }
}

TEST_F(ProgramMessagesTest, ClosingLinesCountInTheSingularForOnePage)
{
    using enum MessageKey;
    struct Case {
        LocaleLanguage language;
        MessageKey singular;
        MessageKey plural;
        const char* zero;
        const char* one;
        const char* two;
    };
    // French takes the singular for zero, "0 page écrite", while the other three languages take
    // the plural, "0 páginas gravadas"; this is why each row spells out zero, one and two. The
    // rows with copies keep "%3" in the expected text, because the count fills %1, "x" fills %2
    // and no argument is left for the third marker.
    const Case cases[] = {
        {LocaleLanguage::Portuguese, MsgWrotePage, MsgWrotePages, "0 páginas gravadas em x", "1 página gravada em x",
         "2 páginas gravadas em x"},
        {LocaleLanguage::Spanish, MsgWrotePage, MsgWrotePages, "0 páginas escritas en x", "1 página escrita en x",
         "2 páginas escritas en x"},
        {LocaleLanguage::French, MsgWrotePage, MsgWrotePages, "0 page écrite dans x", "1 page écrite dans x",
         "2 pages écrites dans x"},
        {LocaleLanguage::English, MsgWrotePage, MsgWrotePages, "Wrote 0 pages to x", "Wrote 1 page to x",
         "Wrote 2 pages to x"},
        {LocaleLanguage::Portuguese, MsgWrotePageImage, MsgWrotePageImages, "0 imagens de página gravadas em x",
         "1 imagem de página gravada em x", "2 imagens de página gravadas em x"},
        {LocaleLanguage::Spanish, MsgWrotePageImage, MsgWrotePageImages, "0 imágenes de página escritas en x",
         "1 imagen de página escrita en x", "2 imágenes de página escritas en x"},
        {LocaleLanguage::French, MsgWrotePageImage, MsgWrotePageImages, "0 image de page écrite dans x",
         "1 image de page écrite dans x", "2 images de page écrites dans x"},
        {LocaleLanguage::English, MsgWrotePageImage, MsgWrotePageImages, "Wrote 0 page images to x",
         "Wrote 1 page image to x", "Wrote 2 page images to x"},
        {LocaleLanguage::Portuguese, MsgWroteProduct, MsgWroteProducts, "0 produtos gravados em x",
         "1 produto gravado em x", "2 produtos gravados em x"},
        {LocaleLanguage::Spanish, MsgWroteProduct, MsgWroteProducts, "0 productos escritos en x",
         "1 producto escrito en x", "2 productos escritos en x"},
        {LocaleLanguage::French, MsgWroteProduct, MsgWroteProducts, "0 produit écrit dans x", "1 produit écrit dans x",
         "2 produits écrits dans x"},
        {LocaleLanguage::English, MsgWroteProduct, MsgWroteProducts, "Wrote 0 products to x", "Wrote 1 product to x",
         "Wrote 2 products to x"},
        {LocaleLanguage::Portuguese, MsgPrintedPage, MsgPrintedPages, "0 páginas impressas em x",
         "1 página impressa em x", "2 páginas impressas em x"},
        {LocaleLanguage::Spanish, MsgPrintedPage, MsgPrintedPages, "0 páginas impresas en x", "1 página impresa en x",
         "2 páginas impresas en x"},
        {LocaleLanguage::French, MsgPrintedPage, MsgPrintedPages, "0 page imprimée sur x", "1 page imprimée sur x",
         "2 pages imprimées sur x"},
        {LocaleLanguage::English, MsgPrintedPage, MsgPrintedPages, "Printed 0 pages on x", "Printed 1 page on x",
         "Printed 2 pages on x"},
        {LocaleLanguage::Portuguese, MsgPrintedPageCopies, MsgPrintedCopies, "0 páginas impressas em x, %3 cópias",
         "1 página impressa em x, %3 cópias", "2 páginas impressas em x, %3 cópias"},
        {LocaleLanguage::Spanish, MsgPrintedPageCopies, MsgPrintedCopies, "0 páginas impresas en x, %3 copias",
         "1 página impresa en x, %3 copias", "2 páginas impresas en x, %3 copias"},
        {LocaleLanguage::French, MsgPrintedPageCopies, MsgPrintedCopies, "0 page imprimée sur x, %3 exemplaires",
         "1 page imprimée sur x, %3 exemplaires", "2 pages imprimées sur x, %3 exemplaires"},
        {LocaleLanguage::English, MsgPrintedPageCopies, MsgPrintedCopies, "Printed 0 pages on x, %3 copies",
         "Printed 1 page on x, %3 copies", "Printed 2 pages on x, %3 copies"},
    };
    for (const Case& c : cases) {
        const std::string name = MessageKeyName(c.plural) + std::string(" in language ")
            + std::to_string(static_cast<int>(c.language));
        // The order matters: the count itself, 0 to 2, is the index into these texts.
        const char* expected[] = {c.zero, c.one, c.two};
        for (long long count = 0; count <= 2; ++count) {
            EXPECT_EQ(CountMessageIn(c.language, c.singular, c.plural, count, {"x"}), expected[count])
                << name << ", count " << count;
        }
    }

    // Without a language named, the one chosen at start-up counts.
    ChooseLocaleTexts(kLanguagePortuguese);
    // The given list starts at %2, since the count takes %1.
    EXPECT_EQ(CountMessage(MsgWrotePage, MsgWrotePages, 1, {"lista.rpf"}), "1 página gravada em lista.rpf");
    // The form follows the number of pages, not of copies: one page in two copies gives "1 página
    // impressa" with "2" filled in as %3.
    EXPECT_EQ(CountMessage(MsgPrintedPageCopies, MsgPrintedCopies, 1, {"laser", "2"}),
              "1 página impressa em laser, 2 cópias");
}

} // namespace
} // namespace relata
