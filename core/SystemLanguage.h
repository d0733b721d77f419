#pragma once
// The language the user runs the system in, as a primary language number of
// the Windows numbering (9 English, 10 Spanish, 12 French, 22 Portuguese ...),
// which is how the report library picks its texts.

#include <string_view>

namespace relata {

inline constexpr int kLanguageEnglish = 9;
inline constexpr int kLanguageSpanish = 10;
inline constexpr int kLanguageFrench = 12;
inline constexpr int kLanguagePortuguese = 22;

// The primary language of a POSIX locale name such as "pt_BR.UTF-8",
// "fr_CA" or "de_DE@euro": only the language part counts. "C", "POSIX", an
// empty name and languages without a number give English.
int PrimaryLanguageOfLocaleName(std::string_view localeName);

// The primary language of the process's message locale: the first of
// LC_ALL, LC_MESSAGES and LANG that is set and not empty, as the C library
// resolves it; English when none is.
int SystemPrimaryLanguage();

} // namespace relata
