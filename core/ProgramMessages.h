#pragma once
// The messages that this program shows or writes on its own, beyond the
// library's locale texts: save and read errors, "not available yet" notices,
// the command-line tool's complaints. They follow the language chosen for the
// locale texts (ChooseLocaleTexts()) and are English until it has run, so an
// error raised before start-up still says something.
//
// Unlike the locale texts these are UTF-8: they are mostly joined with the
// system's own error strings, which are UTF-8 already. "%1" ... "%9" in a
// message stand for the arguments given to Message().

#include "core/LocaleTexts.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace relata {

// Every message key; X(key) is expanded once per key. Add new keys at the end
// of a group, and their four texts in ProgramMessages.cpp.
#define RELATA_MESSAGE_KEYS(X)                                                                                         \
    X(MsgPrintingNotAvailable) X(MsgWriteIsFolder) X(MsgCannotCreateFile)              \
    X(MsgCannotWriteFile) X(MsgCannotWriteNoSpace) X(MsgCannotWriteDisk) X(MsgCannotOpenFile) X(MsgPageFileTooLarge)   \
    X(MsgPagesReplacedWhileSaving) X(MsgPdfTooLarge) X(MsgTempFileCannotCreate) X(MsgTempFileNamesTaken)              \
    X(MsgPageCacheCannotEmpty) X(MsgPageCacheCannotWrite) X(MsgPageCacheCannotRead) X(MsgPageCacheNoPage)            \
    X(MsgPageCacheDamaged) X(MsgPageCacheLostPages) X(MsgPageTooLarge) X(MsgNoPageToAdd) X(MsgOutputStillRunning)     \
    X(MsgOutputNoFileName) X(MsgOutputNotOpen) X(MsgPdfPictureUnreadable) X(MsgPdfFontUnusable) X(MsgXlsTooLarge)     \
    X(MsgTempFileCannotWrite) X(MsgPriceListCancelled) X(MsgWrotePages) X(MsgWrotePageImages) X(MsgNoDisplay)       \
    X(MsgSaveNoFileName) X(MsgSaveFileExists) X(MsgPageRangeReversed) X(MsgPageRangeBeyondEnd)                       \
    X(MsgPageNotThere) X(MsgNoPrinter) X(MsgNoSuchPrinter) X(MsgPrintedPages) X(MsgPrintedCopies)                    \
    X(MsgPdfForSending) X(MsgSendNoMailProgram) X(MsgSendFolderCannotCreate) X(MsgSendFolderNotOwn)             \
    X(MsgPrinterRefusedJob) X(MsgAliasNamedFileMissing)                  \
    X(MsgAliasNoFile) X(MsgAliasCreateFile) X(MsgAliasNotDefined) X(MsgAliasAddSection)                              \
    X(MsgAliasSqliteExample) X(MsgAliasExamplePath) X(MsgAliasFileNotSet) X(MsgAliasFileMissing)                     \
    X(MsgAliasFileNotRead) X(MsgAliasFileDefines) X(MsgAliasFileDefinesNone) X(MsgXlsPageTooWide)                    \
    X(MsgXlsPageTooLong) X(MsgXlsTextCut) X(MsgPictureTooLarge) X(MsgShapeTooLarge) X(MsgProductTableWorkbook)       \
    X(MsgProductTablePhonePage) X(MsgProductPricesMissing) X(MsgWroteProducts)                                       \
    X(MsgWrotePage) X(MsgWrotePageImage) X(MsgWroteProduct) X(MsgPrintedPage) X(MsgPrintedPageCopies) X(MsgProductsWritten) \
    X(MsgPageUnreadable) X(MsgPageCacheBadRecord) X(MsgPageCacheEndsEarly) \
    X(MsgFileIsFolder) X(MsgFileIsFifo) X(MsgFileIsDevice) X(MsgFileIsSocket) X(MsgFileIsNotRegular) \
    X(MsgAliasCannotRead) X(MsgAliasFileTooLarge) X(MsgAliasFileMoreThan) X(MsgAliasNamedNotFile) \
    X(MsgAliasFoundNotFile) X(MsgAliasNotFile) X(MsgAliasSectionLine) X(MsgAliasExpectedSetting) \
    X(MsgAliasSettingBeforeSection) X(MsgAliasDefinedTwice) X(MsgAliasNotDefinedIn) X(MsgAliasNotDefinedInEmpty) \
    X(MsgAliasPassword) X(MsgAliasUnknownSetting) X(MsgAliasBadPort) X(MsgAliasPlace) X(MsgAliasNoDriver) \
    X(MsgAliasUnknownDriver) X(MsgAliasDirectoryNotParadox) X(MsgAliasNoDatabase) X(MsgAliasSqliteServerSettings) \
    X(MsgAliasParadoxOnlyDirectory) X(MsgAliasNoFolder) X(MsgParadoxDamaged) X(MsgParadoxInFlux) \
    X(MsgParadoxEncrypted) X(MsgParadoxCannotOpen) X(MsgPictureDamaged) X(MsgPictureCannotStore) \
    X(MsgPictureUnknownFormat) X(MsgPictureCannotOpen) X(MsgBitmapTooLarge) X(MsgBitmapNoMemory) \
    X(MsgImageCannotWrite) X(MsgPrinterSettingsUnreadable) X(MsgPrintJobStillRunning) X(MsgPrintNoPrinter) \
    X(MsgPrinterCannotStart) X(MsgPrintJobNotFinished) X(MsgPrinterNoNewSheet) X(MsgPrintNoJob) \
    X(MsgPrintJobNotOpen) X(MsgPrinterDidNotTake) X(MsgPrintServerUnreachable) X(MsgPrintServerNoAnswer) \
    X(MsgPrintServerEnded) X(MsgWorkbookNotWritten) X(MsgWorkbookShort) X(MsgWorkbookShortAtLeast) \
    X(MsgWorkbookRoomRanOut) X(MsgWorkbookNoScratch) X(MsgWorkbookCannotReadBack) X(MsgWorkbookCannotCopy) \
    X(MsgDbDriverMissing) X(MsgDbCannotConnect) X(MsgDbCannotOpenFile) X(MsgDbNextRowFailed) \
    X(MsgDbStatementRejected) X(MsgDbStatementRejectedOn) X(MsgDbCountFailed) X(MsgDbFileMissing) X(MsgDbNotAFile) \
    X(MsgDbUnreadable) X(MsgDbUnreadableSqlite) X(MsgDbFolderNotFolder) X(MsgDbFolderMissing) \
    X(MsgDbParadoxTableNoFile) X(MsgDbTableLookupFailed) X(MsgDbTableMissing) X(MsgDbColumnsFailed) \
    X(MsgDbFileChanged) X(MsgCodePageUnknown) X(MsgParadoxReadFailed) X(MsgParadoxCopyFailed) \
    X(MsgParadoxCopyRecordFailed) X(MsgFieldNotFound) X(MsgFieldOriginMissing) X(MsgFieldTypeMismatch) \
    X(MsgFieldSizeMismatch) X(MsgDatasetClosed) X(MsgTableColumnCount) \
    X(MsgDbAliasPlace) X(MsgDbSqliteDatabase) X(MsgDbParadoxTables) X(MsgDbPostgresDatabase) \
    X(MsgDbPostgresDatabaseAs) X(MsgDbLocalServer)

#define RELATA_MESSAGE_ENUMERATOR(key) key,
enum class MessageKey : int { RELATA_MESSAGE_KEYS(RELATA_MESSAGE_ENUMERATOR) };
#undef RELATA_MESSAGE_ENUMERATOR

#define RELATA_MESSAGE_COUNT(key) +1
inline constexpr int kMessageKeyCount = 0 RELATA_MESSAGE_KEYS(RELATA_MESSAGE_COUNT);
#undef RELATA_MESSAGE_COUNT

// Makes language's texts the current ones (ChooseLocaleTexts() calls it).
void ChooseProgramMessages(LocaleLanguage language);

// The current text of key, with its "%n" markers left in.
const std::string& MessageText(MessageKey key);

// The text of key in language, whatever the current choice.
const std::string& MessageTextIn(LocaleLanguage language, MessageKey key);

// The current text of key with "%1" ... "%9" replaced by the arguments in
// order; a marker without an argument stays as it is.
std::string Message(MessageKey key, std::initializer_list<std::string_view> arguments = {});

// Whether count takes the singular in language: 1, and in French 0 as well
// ("0 page écrite").
bool TakesSingular(LocaleLanguage language, long long count);

// Message() for a line that counts something ("1 página gravada em ...",
// "2 páginas gravadas em ..."): the singular key's text when the count takes
// the singular, the plural key's otherwise. The count fills "%1", the other
// arguments "%2" onwards. The In form uses language instead of the current one.
std::string CountMessage(MessageKey singular, MessageKey plural, long long count,
                         std::initializer_list<std::string_view> rest = {});
std::string CountMessageIn(LocaleLanguage language, MessageKey singular, MessageKey plural, long long count,
                           std::initializer_list<std::string_view> rest = {});

// The key's name, "MsgNoDisplay" for MessageKey::MsgNoDisplay.
const char* MessageKeyName(MessageKey key);

} // namespace relata
