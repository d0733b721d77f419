/*
 * Builds one complete table of Windows-1252 texts per language and keeps a separate, mutable copy
 * of the chosen one for the whole process. A language's table is made and checked the first time
 * it is asked for. ChooseLocaleTexts() maps the system's language number to a language, copies
 * that table into the shared current texts and passes the same language on to the program's
 * messages; LocaleText() then reads by key. The shared copy has no lock, so it must be filled
 * before other threads read it.
 */
#include "core/LocaleTexts.h"

#include "core/ProgramMessages.h"

#include "core/Cp1252.h"
#include "core/SystemLanguage.h"

#include <QString>

#include <initializer_list>
#include <stdexcept>

namespace relata {
namespace {

// The tables below are written in UTF-8 for legibility and naming each key,
// so that a row cannot slip into its neighbour's place.
struct Entry {
    LocaleKey key;
    // Decoded as UTF-8 in buildTable(), so the compiler has to keep these literals in UTF-8; with
    // another execution character set the accented letters would come out wrong.
    const char* utf8;
};

// Puts each row in the slot of its key and throws std::logic_error when a key comes twice or not
// at all, so a finished table has exactly one row per LocaleKey. The language name serves only the
// error text, for example "French locale table: LocalePage missing".
LocaleTable buildTable(const char* language, std::initializer_list<Entry> entries)
{
    LocaleTable table;
    // Kept apart from the texts because an empty string in table cannot tell an unfilled slot from
    // a row whose text is empty.
    std::array<bool, kLocaleKeyCount> filled{};
    for (const Entry& entry : entries) {
        // LocaleKey numbers its enumerators from 0 without gaps, in the order of
        // RELATA_LOCALE_KEYS, so the value serves directly as an index below kLocaleKeyCount.
        const auto index = static_cast<std::size_t>(entry.key);
        // Without this test the later row would silently replace the earlier one, and the check
        // for missing keys would not notice.
        if (filled[index])
            throw std::logic_error(std::string(language) + " locale table: " + LocaleKeyName(entry.key) + " twice");
        filled[index] = true;
        // Converted once here, so readers get bytes ready for use: "Página" takes 7 bytes in UTF-8
        // and 6 in Windows-1252. A character outside Windows-1252 would be stored as '?' without
        // an error.
        table[index] = toCp1252(QString::fromUtf8(entry.utf8));
    }
    // Only after the last row is it known which slots stayed unfilled. A key added to
    // RELATA_LOCALE_KEYS therefore needs a row in all four tables; a language that lacks it throws
    // when its table is first requested, not at compile time.
    for (std::size_t index = 0; index < filled.size(); ++index) {
        if (!filled[index])
            throw std::logic_error(std::string(language) + " locale table: "
                                   + LocaleKeyName(static_cast<LocaleKey>(index)) + " missing");
    }
    return table;
}

// Also the table for languages without one of their own. It is built on the first call and kept
// until the program ends; C++ lets just one thread build it while others wait, and if buildTable()
// throws, the next call tries again.
const LocaleTable& englishTable()
{
    using enum LocaleKey;
    // The using enum above makes LocalePrinting and the other names mean enumerators inside this
    // function; it hides the reader functions that LocaleTexts.h declares under the same names in
    // the namespace.
    static const LocaleTable table = buildTable("English", {
        {LocalePrinting, "Printing in progress..."},
        {LocaleSaving, "Saving report..."},
        {LocalePreparing, "Preparing report..."},
        {LocalePrinterNotFound, "Printer not found"},
        {LocaleInvalidPrinterPath, "Invalid printer path"},
        {LocaleLoadDefaultConfig, "Load default configuration"},
        {LocalePrinterDriverError, "Printer driver error"},
        {LocalePage, "Page"},
        {LocalePrepareError, "Error while preparing report"},
        {LocaleContinues, "Continues..."},
        {LocaleContinuation, "Continuation"},
        {LocaleEnd, "End"},
        {LocaleFileNotFound, "File not found"},
        {LocaleFileName, "File Name"},
        {LocaleAllFiles, "All files"},
        {LocaleLoadReport, "Load report"},
        {LocaleNotFound, "Not found"},
        {LocaleWait, "Wait..."},
        {LocaleFinished, "Finished"},
        {LocaleCancel, "Cancel"},
        {LocaleClose, "Close"},
        {LocaleSave, "Save"},
        {LocaleSend, "Send"},
        {LocalePrint, "Print"},
        {LocaleAbout, "About"},
        {LocalePreview, "Preview"},
        {LocaleOf, "of"},
        {LocaleZoom, "Zoom"},
        {LocaleFirstPage, "First page"},
        {LocalePriorPage, "Prior page"},
        {LocaleNextPage, "Next page"},
        {LocaleLastPage, "Last page"},
        {LocaleEntirePage, "Entire page"},
        {LocaleEntireWidth, "Entire width"},
        {LocaleMultiplePages, "Multiple pages"},
        {LocaleConfigurePrinter, "Configure printer"},
        {LocaleSaveToFile, "Save to file"},
        {LocaleSendTo, "Send to"},
        {LocalePrinter, "Printer"},
        {LocaleName, "Name"},
        {LocalePrintToFile, "Print to file"},
        {LocalePrintInBackground, "Print in background"},
        {LocaleSaveInBackground, "Save in background"},
        {LocalePageRange, "Page range"},
        {LocaleFrom, "from"},
        {LocaleTo, "to"},
        {LocaleAll, "All"},
        {LocalePages, "Pages"},
        {LocaleSelection, "Selection"},
        {LocaleCopies, "Copies"},
        {LocaleNumberOfCopies, "Number of copies"},
        {LocaleOk, "Ok"},
        {LocaleDivideScreen, "Divide the screen"},
        {LocaleInvalidName, "Invalid name"},
        {LocaleNameInUse, "Name already in use"},
        {LocaleUseFilter, "Use filter"},
        {LocaleWebPage, "Web page"},
        {LocaleRichText, "RichText Format"},
        {LocalePdfDocument, "PDF Document"},
        {LocaleSpreadsheet, "Excel spreadsheet"},
        {LocaleAt, "at"},
        {LocaleForm, "Form"},
        {LocaleDefault, "Default"},
        {LocaleCols, "cols"},
        {LocaleZoomIn, "Increase zoom"},
        {LocaleZoomOut, "Decrease zoom"},
        {LocaleCopy, "Copy"},
        {LocaleEdit, "Edit"},
        {LocaleFind, "Find"},
        {LocaleFindText, "Te&xt"},
        {LocaleFindNext, "Find &Next"},
        {LocaleWholeWords, "&Whole words only"},
        {LocaleMatchCase, "&Match Case"},
        {LocaleUp, "&Up"},
        {LocaleDown, "&Down"},
        {LocaleDirection, "Direction"},
    });
    return table;
}

// Differs from englishTable() in its rows alone. LocaleOf and LocaleFrom are both "de" here but
// "of" and "from" in English, so equal texts in one language are no ground for merging two keys.
const LocaleTable& portugueseTable()
{
    using enum LocaleKey;
    // The ampersand in the find rows marks the next letter as the access key by the usual
    // convention. Within each table those letters differ, here x, P, i, m, c and b, and a changed
    // wording has to keep them apart or two controls would answer to one key.
    static const LocaleTable table = buildTable("Portuguese", {
        {LocalePrinting, "Imprimindo o relatório..."},
        {LocaleSaving, "Salvando o relatório..."},
        {LocalePreparing, "Preparando o relatório..."},
        {LocalePrinterNotFound, "Nenhuma impressora encontrada"},
        {LocaleInvalidPrinterPath, "Caminho inválido para a impressora"},
        {LocaleLoadDefaultConfig, "Será carregada a configuração padrão"},
        {LocalePrinterDriverError, "Erro no driver da impressora"},
        {LocalePage, "Página"},
        {LocalePrepareError, "Erro durante a preparação do relatório"},
        {LocaleContinues, "Continua..."},
        {LocaleContinuation, "Continuação"},
        {LocaleEnd, "Fim"},
        {LocaleFileNotFound, "Arquivo não encontrado"},
        {LocaleFileName, "Nome do arquivo"},
        {LocaleAllFiles, "Todos os arquivos"},
        {LocaleLoadReport, "Carregar relatório"},
        {LocaleNotFound, "Não encontrado"},
        {LocaleWait, "Aguarde..."},
        {LocaleFinished, "Concluído"},
        {LocaleCancel, "Cancelar"},
        {LocaleClose, "Fechar"},
        {LocaleSave, "Salvar"},
        {LocaleSend, "Enviar"},
        {LocalePrint, "Imprimir"},
        {LocaleAbout, "Sobre o"},
        {LocalePreview, "Pré-visualização"},
        {LocaleOf, "de"},
        {LocaleZoom, "Zoom"},
        {LocaleFirstPage, "Primeira página"},
        {LocalePriorPage, "Página anterior"},
        {LocaleNextPage, "Próxima página"},
        {LocaleLastPage, "Última página"},
        {LocaleEntirePage, "Página inteira"},
        {LocaleEntireWidth, "Largura da página"},
        {LocaleMultiplePages, "Várias páginas"},
        {LocaleConfigurePrinter, "Configurar impressora"},
        {LocaleSaveToFile, "Salvar em disco"},
        {LocaleSendTo, "Enviar para"},
        {LocalePrinter, "Impressora"},
        {LocaleName, "Nome"},
        {LocalePrintToFile, "Imprimir em arquivo"},
        {LocalePrintInBackground, "Imprimir em segundo plano"},
        {LocaleSaveInBackground, "Salvar em segundo plano"},
        {LocalePageRange, "Intervalo de páginas"},
        {LocaleFrom, "de"},
        {LocaleTo, "até"},
        {LocaleAll, "Tudo"},
        {LocalePages, "Páginas"},
        {LocaleSelection, "Seleção"},
        {LocaleCopies, "Cópias"},
        {LocaleNumberOfCopies, "Número de cópias"},
        {LocaleOk, "Ok"},
        {LocaleDivideScreen, "Dividir a tela"},
        {LocaleInvalidName, "Nome inválido"},
        {LocaleNameInUse, "Nome já utilizado"},
        {LocaleUseFilter, "Usar Filtro"},
        {LocaleWebPage, "Página da Web"},
        {LocaleRichText, "Formato RichText"},
        {LocalePdfDocument, "Documento PDF"},
        {LocaleSpreadsheet, "Planilha Excel"},
        {LocaleAt, "em"},
        {LocaleForm, "Formulário"},
        {LocaleDefault, "Padrão"},
        {LocaleCols, "cols"},
        {LocaleZoomIn, "Aumentar o zoom"},
        {LocaleZoomOut, "Diminuir o zoom"},
        {LocaleCopy, "Copiar"},
        {LocaleEdit, "Editar"},
        {LocaleFind, "Procurar"},
        {LocaleFindText, "Te&xto"},
        {LocaleFindNext, "&Próxima"},
        {LocaleWholeWords, "Palavras &inteiras"},
        {LocaleMatchCase, "Diferenciar &maiúsculas de minúsculas"},
        {LocaleUp, "A&cima"},
        {LocaleDown, "A&baixo"},
        {LocaleDirection, "Direção"},
    });
    return table;
}

// A few French and Spanish rows carry the English or Portuguese text (invalid
// printer path, divide the screen, use filter, the spreadsheet). That is how
// users have always seen them, so they stay.
const LocaleTable& frenchTable()
{
    using enum LocaleKey;
    static const LocaleTable table = buildTable("French", {
        {LocalePrinting, "Impression du rapport..."},
        {LocaleSaving, "Enregistrement du rapport..."},
        {LocalePreparing, "Préparation du rapport..."},
        {LocalePrinterNotFound, "Imprimante introuvable"},
        {LocaleInvalidPrinterPath, "Invalid printer path"},
        {LocaleLoadDefaultConfig, "Charger la configuration par défaut"},
        {LocalePrinterDriverError, "Erreur du pilote d'imprimante"},
        {LocalePage, "Page"},
        {LocalePrepareError, "Erreur lors de la préparation du rapport"},
        {LocaleContinues, "À suivre..."},
        {LocaleContinuation, "Suite"},
        {LocaleEnd, "Fin"},
        {LocaleFileNotFound, "Fichier introuvable"},
        {LocaleFileName, "Nom du fichier"},
        {LocaleAllFiles, "Tous les fichiers"},
        {LocaleLoadReport, "Charger un rapport"},
        {LocaleNotFound, "Introuvable"},
        {LocaleWait, "Veuillez patienter..."},
        {LocaleFinished, "Terminé"},
        {LocaleCancel, "Annuler"},
        {LocaleClose, "Fermer"},
        {LocaleSave, "Enregistrer"},
        {LocaleSend, "Envoyer"},
        {LocalePrint, "Imprimer"},
        {LocaleAbout, "À propos de"},
        {LocalePreview, "Aperçu"},
        {LocaleOf, "sur"},
        {LocaleZoom, "Zoom"},
        {LocaleFirstPage, "Première page"},
        {LocalePriorPage, "Page précédente"},
        {LocaleNextPage, "Page suivante"},
        {LocaleLastPage, "Dernière page"},
        {LocaleEntirePage, "Page entière"},
        {LocaleEntireWidth, "Pleine largeur"},
        {LocaleMultiplePages, "Plusieurs pages"},
        {LocaleConfigurePrinter, "Configurer l'imprimante"},
        {LocaleSaveToFile, "Enregistrer dans un fichier"},
        {LocaleSendTo, "Envoyer vers"},
        {LocalePrinter, "Imprimante"},
        {LocaleName, "Nom"},
        {LocalePrintToFile, "Imprimer dans un fichier"},
        {LocalePrintInBackground, "Imprimer en arrière-plan"},
        {LocaleSaveInBackground, "Enregistrer en arrière-plan"},
        {LocalePageRange, "Étendue de pages"},
        {LocaleFrom, "de"},
        {LocaleTo, "à"},
        {LocaleAll, "Tout"},
        {LocalePages, "Pages"},
        {LocaleSelection, "Sélection"},
        {LocaleCopies, "Copies"},
        {LocaleNumberOfCopies, "Nombre de copies"},
        {LocaleOk, "OK"},
        {LocaleDivideScreen, "Dividir a tela"},
        {LocaleInvalidName, "Nom invalide"},
        {LocaleNameInUse, "Nom déjà utilisé"},
        {LocaleUseFilter, "Use filter"},
        {LocaleWebPage, "Page Web"},
        {LocaleRichText, "Formato RichText"},
        {LocalePdfDocument, "Documento PDF"},
        {LocaleSpreadsheet, "Excel tableur"},
        {LocaleAt, "sur"},
        {LocaleForm, "Formulaire"},
        {LocaleDefault, "Défaut"},
        {LocaleCols, "col."},
        {LocaleZoomIn, "Augmenter le zoom"},
        {LocaleZoomOut, "Diminuer le zoom"},
        {LocaleCopy, "Copier"},
        {LocaleEdit, "Édition"},
        {LocaleFind, "Rechercher"},
        {LocaleFindText, "Te&xte"},
        {LocaleFindNext, "&Suivant"},
        {LocaleWholeWords, "&Mots entiers uniquement"},
        {LocaleMatchCase, "Respecter la &casse"},
        {LocaleUp, "Vers le &haut"},
        {LocaleDown, "Vers le &bas"},
        {LocaleDirection, "Direction"},
    });
    return table;
}

const LocaleTable& spanishTable()
{
    using enum LocaleKey;
    static const LocaleTable table = buildTable("Spanish", {
        {LocalePrinting, "Impresión en marcha..."},
        {LocaleSaving, "Guardando el informe..."},
        {LocalePreparing, "Preparando el informe..."},
        {LocalePrinterNotFound, "Impresora no encontrada"},
        {LocaleInvalidPrinterPath, "Caminho inválido para a impressora"},
        {LocaleLoadDefaultConfig, "Cargar la configuración predeterminada"},
        {LocalePrinterDriverError, "Error en el controlador de la impresora"},
        {LocalePage, "Página"},
        {LocalePrepareError, "Error durante la preparación del informe"},
        {LocaleContinues, "Continúa..."},
        {LocaleContinuation, "Continuación"},
        {LocaleEnd, "Fin"},
        {LocaleFileNotFound, "Archivo no encontrado"},
        {LocaleFileName, "Nombre del archivo"},
        {LocaleAllFiles, "Todos los archivos"},
        {LocaleLoadReport, "Cargar informe"},
        {LocaleNotFound, "No encontrado"},
        {LocaleWait, "Espere..."},
        {LocaleFinished, "Terminado"},
        {LocaleCancel, "Cancelar"},
        {LocaleClose, "Cerrar"},
        {LocaleSave, "Guardar"},
        {LocaleSend, "Enviar"},
        {LocalePrint, "Imprimir"},
        {LocaleAbout, "Acerca de"},
        {LocalePreview, "Vista previa"},
        {LocaleOf, "de"},
        {LocaleZoom, "Zoom"},
        {LocaleFirstPage, "Primera página"},
        {LocalePriorPage, "Página anterior"},
        {LocaleNextPage, "Página siguiente"},
        {LocaleLastPage, "Última página"},
        {LocaleEntirePage, "Página completa"},
        {LocaleEntireWidth, "Ancho completo"},
        {LocaleMultiplePages, "Varias páginas"},
        {LocaleConfigurePrinter, "Configurar impresora"},
        {LocaleSaveToFile, "Guardar en archivo"},
        {LocaleSendTo, "Enviar a"},
        {LocalePrinter, "Impresora"},
        {LocaleName, "Nombre"},
        {LocalePrintToFile, "Imprimir en archivo"},
        {LocalePrintInBackground, "Imprimir en segundo plano"},
        {LocaleSaveInBackground, "Guardar en segundo plano"},
        {LocalePageRange, "Intervalo de páginas"},
        {LocaleFrom, "desde"},
        {LocaleTo, "hasta"},
        {LocaleAll, "Todo"},
        {LocalePages, "Páginas"},
        {LocaleSelection, "Selección"},
        {LocaleCopies, "Copias"},
        {LocaleNumberOfCopies, "Número de copias"},
        {LocaleOk, "Aceptar"},
        {LocaleDivideScreen, "Dividir la pantalla"},
        {LocaleInvalidName, "Nombre no válido"},
        {LocaleNameInUse, "Nombre ya utilizado"},
        {LocaleUseFilter, "Usar Filtro"},
        {LocaleWebPage, "Página Web"},
        {LocaleRichText, "Formato RichText"},
        {LocalePdfDocument, "Documento PDF"},
        {LocaleSpreadsheet, "Planilha Excel"},
        {LocaleAt, "en"},
        {LocaleForm, "Formulario"},
        {LocaleDefault, "Estándar"},
        {LocaleCols, "col."},
        {LocaleZoomIn, "Aumentar el zoom"},
        {LocaleZoomOut, "Disminuir el zoom"},
        {LocaleCopy, "Copiar"},
        {LocaleEdit, "Edición"},
        {LocaleFind, "Buscar"},
        {LocaleFindText, "Te&xto"},
        {LocaleFindNext, "Buscar &siguiente"},
        {LocaleWholeWords, "Solo palabras &completas"},
        {LocaleMatchCase, "Coincidir &mayúsculas y minúsculas"},
        {LocaleUp, "&Arriba"},
        {LocaleDown, "A&bajo"},
        {LocaleDirection, "Dirección"},
    });
    return table;
}

// The one table that changes at run time, starting as kLocaleKeyCount empty strings. As a static
// inside a function it exists from the first use on, even if that use comes from the initializer
// of a global in another source file.
LocaleTable& currentTexts()
{
    static LocaleTable texts;
    return texts;
}

} // namespace

const LocaleTable& LocaleTableOf(LocaleLanguage language)
{
    switch (language) {
    case LocaleLanguage::Portuguese:
        return portugueseTable();
    case LocaleLanguage::French:
        return frenchTable();
    case LocaleLanguage::Spanish:
        return spanishTable();
    // Leaves the switch to share the return below, which also catches a number cast to
    // LocaleLanguage that matches no enumerator.
    case LocaleLanguage::English:
        break;
    }
    return englishTable();
}

// Expects the primary number alone, which carries no country: Portuguese of Brazil and of Portugal
// both arrive as 22. A full Windows language identifier has to be reduced first, since 1046
// (Brazilian Portuguese) matches no case and would give English, whereas 1046 & 0x3FF is 22.
LocaleLanguage LocaleLanguageFor(int primaryLanguage)
{
    switch (primaryLanguage) {
    case kLanguagePortuguese:
        return LocaleLanguage::Portuguese;
    case kLanguageSpanish:
        return LocaleLanguage::Spanish;
    case kLanguageFrench:
        return LocaleLanguage::French;
    default:
        return LocaleLanguage::English;
    }
}

// A further call overwrites every slot, so no text of the earlier language remains. References got
// from LocaleText() then show the new language, while pointers into the old characters may dangle.
void ChooseLocaleTexts(int primaryLanguage)
{
    const LocaleLanguage language = LocaleLanguageFor(primaryLanguage);
    // A copy, because ReleaseLocaleTexts() empties the current texts and the fixed table must
    // survive that. LocaleTableOf() throws before anything is assigned, and since the messages are
    // chosen afterwards, an incomplete table leaves both as they were.
    currentTexts() = LocaleTableOf(language);
    ChooseProgramMessages(language);
}

void ReleaseLocaleTexts()
{
    // Swapping with a temporary hands the old buffer to it, and the buffer is freed when the
    // temporary dies; clear() would usually keep the memory. The strings themselves remain in the
    // array, so LocaleText() still has a valid, empty text to return.
    for (std::string& text : currentTexts())
        std::string().swap(text);
    ChooseProgramMessages(LocaleLanguage::English);
}

// Returns a reference into the shared table, not a copy: a caller that must keep a wording across
// a later choice or release has to copy the string. The index is unchecked, so key has to be a
// real enumerator; a number cast from outside the range reads past the array.
const std::string& LocaleText(LocaleKey key)
{
    return currentTexts()[static_cast<std::size_t>(key)];
}

// Works without any chosen language, which lets buildTable() name the key in its errors. The
// result points to a string literal and must not be freed.
const char* LocaleKeyName(LocaleKey key)
{
#define RELATA_LOCALE_NAME(key) #key,
    // The # operator turns each key into its own spelling, giving "LocalePrinting", "LocaleSaving"
    // and so on. Names and enumerators come from the same list, so a key inserted anywhere shifts
    // both alike.
    static constexpr const char* kNames[] = {RELATA_LOCALE_KEYS(RELATA_LOCALE_NAME)};
#undef RELATA_LOCALE_NAME
    const auto index = static_cast<std::size_t>(key);
    // A negative key becomes a huge std::size_t, so this single comparison guards both ends.
    return index < std::size(kNames) ? kNames[index] : "?";
}

} // namespace relata
