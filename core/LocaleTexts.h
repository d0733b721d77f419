#pragma once
// The texts that the report library shows or writes on its own (window
// captions, dialog labels, filter names, the word for page ...), in the
// language the system runs in. One language is chosen at start-up for the
// whole process and never changes afterwards. Texts are Windows-1252.

#include <array>
#include <string>

namespace relata {

// Every key in table order; X(key) is expanded once per key.
#define RELATA_LOCALE_KEYS(X)                                                                                          \
    X(LocalePrinting) X(LocaleSaving) X(LocalePreparing) X(LocalePrinterNotFound) X(LocaleInvalidPrinterPath)       \
    X(LocaleLoadDefaultConfig) X(LocalePrinterDriverError) X(LocalePage) X(LocalePrepareError) X(LocaleContinues)   \
    X(LocaleContinuation) X(LocaleEnd) X(LocaleFileNotFound) X(LocaleFileName) X(LocaleAllFiles) X(LocaleLoadReport) \
    X(LocaleNotFound) X(LocaleWait) X(LocaleFinished) X(LocaleCancel) X(LocaleClose) X(LocaleSave) X(LocaleSend)      \
    X(LocalePrint) X(LocaleAbout) X(LocalePreview) X(LocaleOf) X(LocaleZoom) X(LocaleFirstPage) X(LocalePriorPage)    \
    X(LocaleNextPage) X(LocaleLastPage) X(LocaleEntirePage) X(LocaleEntireWidth) X(LocaleMultiplePages)              \
    X(LocaleConfigurePrinter) X(LocaleSaveToFile) X(LocaleSendTo) X(LocalePrinter) X(LocaleName) X(LocalePrintToFile) \
    X(LocalePrintInBackground) X(LocaleSaveInBackground) X(LocalePageRange) X(LocaleFrom) X(LocaleTo) X(LocaleAll)   \
    X(LocalePages) X(LocaleSelection) X(LocaleCopies) X(LocaleNumberOfCopies) X(LocaleOk) X(LocaleDivideScreen)      \
    X(LocaleInvalidName) X(LocaleNameInUse) X(LocaleUseFilter) X(LocaleWebPage) X(LocaleRichText)                     \
    X(LocalePdfDocument) X(LocaleSpreadsheet) X(LocaleAt) X(LocaleForm) X(LocaleDefault) X(LocaleCols)               \
    X(LocaleZoomIn) X(LocaleZoomOut) X(LocaleCopy) X(LocaleEdit) X(LocaleFind) X(LocaleFindText) X(LocaleFindNext)   \
    X(LocaleWholeWords) X(LocaleMatchCase) X(LocaleUp) X(LocaleDown) X(LocaleDirection)

#define RELATA_LOCALE_ENUMERATOR(key) key,
enum class LocaleKey : int { RELATA_LOCALE_KEYS(RELATA_LOCALE_ENUMERATOR) };
#undef RELATA_LOCALE_ENUMERATOR

#define RELATA_LOCALE_COUNT(key) +1
inline constexpr int kLocaleKeyCount = 0 RELATA_LOCALE_KEYS(RELATA_LOCALE_COUNT);
#undef RELATA_LOCALE_COUNT

enum class LocaleLanguage { English, Portuguese, French, Spanish };

// One language's texts, indexed by LocaleKey.
using LocaleTable = std::array<std::string, kLocaleKeyCount>;

// The fixed table of a language.
const LocaleTable& LocaleTableOf(LocaleLanguage language);

// 22 Portuguese, 10 Spanish, 12 French; every other primary language number
// English.
LocaleLanguage LocaleLanguageFor(int primaryLanguage);

// Fills every text from the table of primaryLanguage's language. Called once
// at start-up (see InitializeLibrary()), before any window or filter exists.
void ChooseLocaleTexts(int primaryLanguage);

// Empties every text again, at program end.
void ReleaseLocaleTexts();

// The current text of key; empty until ChooseLocaleTexts() ran.
const std::string& LocaleText(LocaleKey key);

// The key's name, "LocalePage" for LocaleKey::LocalePage.
const char* LocaleKeyName(LocaleKey key);

// One reader per key: LocalePage() is LocaleText(LocaleKey::LocalePage).
#define RELATA_LOCALE_READER(key) \
    inline const std::string& key() { return LocaleText(LocaleKey::key); }
RELATA_LOCALE_KEYS(RELATA_LOCALE_READER)
#undef RELATA_LOCALE_READER

} // namespace relata
