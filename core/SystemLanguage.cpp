/*
 * Turns the locale settings in the environment into a language number. The first non-empty
 * variable supplies a locale name, which is cut down to its lower-case language code and looked up
 * in a fixed table. Nothing is cached, so a later call sees a changed environment, and no step
 * reports failure: whatever finds no match ends as English.
 */
#include "core/SystemLanguage.h"

#include <array>
#include <cstdlib>
#include <string>

namespace relata {
namespace {

// Codes must be lower case, since the lookup compares them exactly with a lowered name. Several
// may share a number (nb, nn and no are all 0x14), so a number does not lead back to one code.
struct LanguageNumber {
    std::string_view code; // ISO 639-1
    int number;
};

// The platform's published primary language identifiers.
constexpr std::array kLanguageNumbers = {
    LanguageNumber{"ar", 0x01}, LanguageNumber{"bg", 0x02}, LanguageNumber{"ca", 0x03},
    LanguageNumber{"zh", 0x04}, LanguageNumber{"cs", 0x05}, LanguageNumber{"da", 0x06},
    LanguageNumber{"de", 0x07}, LanguageNumber{"el", 0x08}, LanguageNumber{"en", 0x09},
    LanguageNumber{"es", 0x0A}, LanguageNumber{"fi", 0x0B}, LanguageNumber{"fr", 0x0C},
    LanguageNumber{"he", 0x0D}, LanguageNumber{"hu", 0x0E}, LanguageNumber{"is", 0x0F},
    LanguageNumber{"it", 0x10}, LanguageNumber{"ja", 0x11}, LanguageNumber{"ko", 0x12},
    LanguageNumber{"nl", 0x13}, LanguageNumber{"nb", 0x14}, LanguageNumber{"nn", 0x14},
    LanguageNumber{"no", 0x14}, LanguageNumber{"pl", 0x15}, LanguageNumber{"pt", 0x16},
    LanguageNumber{"ro", 0x18}, LanguageNumber{"ru", 0x19}, LanguageNumber{"hr", 0x1A},
    LanguageNumber{"sr", 0x1A}, LanguageNumber{"bs", 0x1A}, LanguageNumber{"sk", 0x1B},
    LanguageNumber{"sq", 0x1C}, LanguageNumber{"sv", 0x1D}, LanguageNumber{"th", 0x1E},
    LanguageNumber{"tr", 0x1F}, LanguageNumber{"ur", 0x20}, LanguageNumber{"id", 0x21},
    LanguageNumber{"uk", 0x22}, LanguageNumber{"be", 0x23}, LanguageNumber{"sl", 0x24},
    LanguageNumber{"et", 0x25}, LanguageNumber{"lv", 0x26}, LanguageNumber{"lt", 0x27},
    LanguageNumber{"fa", 0x29}, LanguageNumber{"vi", 0x2A}, LanguageNumber{"hy", 0x2B},
    LanguageNumber{"az", 0x2C}, LanguageNumber{"eu", 0x2D}, LanguageNumber{"mk", 0x2F},
    LanguageNumber{"af", 0x36}, LanguageNumber{"ka", 0x37}, LanguageNumber{"fo", 0x38},
    LanguageNumber{"hi", 0x39}, LanguageNumber{"ms", 0x3E}, LanguageNumber{"kk", 0x3F},
    LanguageNumber{"sw", 0x41}, LanguageNumber{"gl", 0x56},
};

// "pt_BR.UTF-8" -> "pt": the language ends at the territory, codeset or modifier.
std::string languagePart(std::string_view localeName)
{
    std::string language;
    for (char c : localeName) {
        if (c == '_' || c == '.' || c == '@' || c == '-')
            break;
        // Lowers ASCII letters only, whatever the C locale: "PT-br" gives "pt".
        language += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return language;
}

} // namespace

int PrimaryLanguageOfLocaleName(std::string_view localeName)
{
    const std::string language = languagePart(localeName);
    for (const LanguageNumber& entry : kLanguageNumbers) {
        // The whole code must match, so "fil_PH" is not taken for "fi" and falls through to
        // English.
        if (entry.code == language)
            return entry.number;
    }
    return kLanguageEnglish;
}

int SystemPrimaryLanguage()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // The first non-empty variable decides even when its language has no number: LC_ALL=C with
        // LANG=fr_FR gives 9, not 12.
        if (value != nullptr && *value != '\0')
            return PrimaryLanguageOfLocaleName(value);
    }
    return kLanguageEnglish;
}

} // namespace relata
