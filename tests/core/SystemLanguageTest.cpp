/*
 * Runs SystemPrimaryLanguage under a table of LC_ALL, LC_MESSAGES and LANG settings and compares
 * the language number it returns.
 */
#include "core/SystemLanguage.h"

#include "tests/support/LocaleEnvironment.h"

#include <gtest/gtest.h>

namespace relata {
namespace {

TEST(SystemLanguage, FirstSetLocaleVariableChoosesTheLanguage)
{
    // nullptr stands for an unset variable and "" for an empty one; both are passed over for the
    // next variable, and English is expected when none is left.
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        int expected;
    };
    // The first variable with a value decides even if it names no language: LC_MESSAGES=C with
    // LANG=pt_BR expects English. A modifier changes nothing: de_DE and de_DE@euro both give 7.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, kLanguageEnglish},
        {nullptr, nullptr, "pt_BR.UTF-8", kLanguagePortuguese},
        {nullptr, nullptr, "pt_PT", kLanguagePortuguese},
        {nullptr, nullptr, "es_ES", kLanguageSpanish},
        {nullptr, nullptr, "fr_CA", kLanguageFrench},
        {nullptr, nullptr, "en_US.UTF-8", kLanguageEnglish},
        {nullptr, nullptr, "de_DE", 7},
        {nullptr, nullptr, "de_DE@euro", 7},
        {nullptr, nullptr, "ja_JP", 17},
        {nullptr, nullptr, "C", kLanguageEnglish},
        {nullptr, nullptr, "C.UTF-8", kLanguageEnglish},
        {nullptr, nullptr, "POSIX", kLanguageEnglish},
        {nullptr, nullptr, "xx_YY", kLanguageEnglish},
        {nullptr, nullptr, "", kLanguageEnglish},
        {nullptr, nullptr, "PT_br", kLanguagePortuguese},
        // LC_ALL beats LC_MESSAGES, which beats LANG
        {"fr_FR.UTF-8", "es_ES", "pt_BR", kLanguageFrench},
        {nullptr, "es_ES", "pt_BR", kLanguageSpanish},
        {"pt_BR.UTF-8", nullptr, "C", kLanguagePortuguese},
        {nullptr, "C", "pt_BR", kLanguageEnglish},
        // an empty variable counts as unset
        {"", "", "pt_BR", kLanguagePortuguese},
        {"", "fr_FR", "pt_BR", kLanguageFrench},
    };
    for (const Case& c : cases) {
        // The settings change from row to row within one process, so a language remembered from
        // the first call would fail later rows.
        test::LocaleEnvironment environment(c.lcAll, c.lcMessages, c.lang);
        EXPECT_EQ(SystemPrimaryLanguage(), c.expected)
            << "LC_ALL=" << (c.lcAll ? c.lcAll : "(unset)") << " LC_MESSAGES="
            << (c.lcMessages ? c.lcMessages : "(unset)") << " LANG=" << (c.lang ? c.lang : "(unset)");
    }
}

} // namespace
} // namespace relata
