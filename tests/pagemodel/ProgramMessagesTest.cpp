/*
 * Checks the message texts in four languages, the choice of language and the filling of markers
 * such as %1. The chosen language is shared state: ChooseLocaleTexts sets it, MessageText follows
 * it and ReleaseLocaleTexts goes back to English, whereas MessageTextIn is told its language by
 * the caller. The last test follows a chosen language through to the text of a FileError.
 */
#include "pagemodel/ProgramMessages.h"

#include "pagemodel/SafeFileWriter.h"
#include "platform/Exception.h"
#include "platform/SystemLanguage.h"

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
    // A multiset counts repeats but ignores order, so a translation may put %2 before %1 but may
    // not drop or double either. Writing the bound as i + 1 keeps it right for an empty text,
    // where size() - 1 would wrap around.
    std::multiset<char> found;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9')
            found.insert(text[i + 1]);
    return found;
}

class ProgramMessagesTest : public ::testing::Test {
protected:
    // A language chosen in one test would otherwise still hold in the next, and two of the tests
    // count on English at their start.
    void TearDown() override { ReleaseLocaleTexts(); }
};

TEST_F(ProgramMessagesTest, EveryMessageHasTheSameMarkersInEveryLanguage)
{
    for (int index = 0; index < kMessageKeyCount; ++index) {
        const auto key = static_cast<MessageKey>(index);
        const std::string& english = MessageTextIn(LocaleLanguage::English, key);
        EXPECT_FALSE(english.empty()) << MessageKeyName(key);
        for (const LocaleLanguage language : kLanguages) {
            const std::string& text = MessageTextIn(language, key);
            EXPECT_EQ(markers(text), markers(english)) << MessageKeyName(key) << ": " << text;
            // English would only be compared with itself here. A message that reads the same in
            // another language as in English fails this check.
            if (language != LocaleLanguage::English) {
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
    // The English row is also reached by its index, as cases[3], so moving rows means changing
    // that index.
    const Case cases[] = {
        {kLanguagePortuguese, "A impressão ainda não está disponível nesta versão."},
        {kLanguageSpanish, "La impresión aún no está disponible en esta versión."},
        {kLanguageFrench, "L'impression n'est pas encore disponible dans cette version."},
        {kLanguageEnglish, "Printing is not available in this version yet."},
        {7, "Printing is not available in this version yet."}, // German: English
    };
    EXPECT_EQ(MessageText(MessageKey::MsgPrintingNotAvailable), cases[3].expected) << "English before the choice";
    for (const Case& c : cases) {
        ChooseLocaleTexts(c.primaryLanguage);
        EXPECT_EQ(MessageText(MessageKey::MsgPrintingNotAvailable), c.expected) << c.primaryLanguage;
    }
    // The loop ends on a language that falls back to English, so Portuguese is chosen again to
    // give the release something to undo.
    ChooseLocaleTexts(kLanguagePortuguese);
    ReleaseLocaleTexts();
    EXPECT_EQ(MessageText(MessageKey::MsgPrintingNotAvailable), cases[3].expected) << "English after the release";
}

TEST_F(ProgramMessagesTest, ArgumentsFillTheirMarkers)
{
    EXPECT_EQ(Message(MessageKey::MsgCannotOpenFile, {"/x/lista.rpf", "No such file"}),
              "Cannot open /x/lista.rpf: No such file.");
    // A marker without an argument stays, and a "%" inside an argument is not read again.
    EXPECT_EQ(Message(MessageKey::MsgCannotOpenFile, {"/x/100%1.rpf"}), "Cannot open /x/100%1.rpf: %2.");
}

TEST_F(ProgramMessagesTest, SaveErrorIsInTheChosenLanguage)
{
    ChooseLocaleTexts(kLanguagePortuguese);
    QTemporaryDir folder;
    const QString target = folder.filePath("missing/lista.pdf");
    try {
        SafeFileWriter writer(target);
        FAIL() << "a file in a missing folder was created";
    } catch (const FileError& error) {
        const std::string message = error.what();
        // With start position 0, rfind can match only at the very beginning, so this checks the
        // prefix and leaves open what follows the colon.
        EXPECT_EQ(message.rfind("Não foi possível criar " + target.toStdString() + ": ", 0), 0u) << message;
        EXPECT_NE(message.find("Verifique se a pasta existe"), std::string::npos) << message;
    }
}

} // namespace
} // namespace relata
