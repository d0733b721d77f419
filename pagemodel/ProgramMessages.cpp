/*
 * Supplies the program's messages in four languages from one compiled-in table and fills in their
 * arguments. Message asks MessageText for the text in the current language, which goes through
 * MessageTextIn to columnOf, where the rows have been turned into one array per language, indexed
 * by key; Message then replaces the placeholders. The current language is the one piece of state
 * that changes: it is English until ChooseProgramMessages is called. The first lookup builds and
 * checks the arrays of all languages, so a key with two rows or none throws there, whichever
 * language is in use.
 */
#include "pagemodel/ProgramMessages.h"

#include <array>
#include <atomic>
#include <stdexcept>

namespace relata {
namespace {

// One row per key with its four texts side by side, so that a message cannot
// be added in one language and forgotten in another.
struct Row {
    // Decides where the texts go in the built arrays, so rows may stand in any order, but each key
    // needs exactly one row. buildColumn enforces that.
    MessageKey key;
    // Also the text for a language that columnOf has no case for. This and the other three must
    // all be given in each row: a text left out would be a null pointer, which buildColumn cannot
    // copy into a string.
    const char* english;
    // A placeholder is tied to its argument by number and not by position, so a translation may
    // reorder them but must keep their meaning: in MsgPageCacheDamaged, %3 is the claimed length
    // and %4 what remains in each language.
    const char* portuguese;
    const char* french;
    const char* spanish;
};

using enum MessageKey;

// clang-format off
constexpr Row kRows[] = {
    {MsgPrintingNotAvailable,
     "Printing is not available in this version yet.",
     "A impressão ainda não está disponível nesta versão.",
     "L'impression n'est pas encore disponible dans cette version.",
     "La impresión aún no está disponible en esta versión."},
    {MsgWriteIsFolder,
     "Cannot write %1: it is a folder. Choose a file name.",
     "Não foi possível gravar %1: é uma pasta. Escolha um nome de arquivo.",
     "Impossible d'écrire %1 : c'est un dossier. Choisissez un nom de fichier.",
     "No se puede escribir %1: es una carpeta. Elija un nombre de archivo."},
    {MsgCannotCreateFile,
     "Cannot create %1: %2. Check that the folder exists and that you may write to it.",
     "Não foi possível criar %1: %2. Verifique se a pasta existe e se você tem permissão para gravar nela.",
     "Impossible de créer %1 : %2. Vérifiez que le dossier existe et que vous pouvez y écrire.",
     "No se puede crear %1: %2. Compruebe que la carpeta existe y que tiene permiso para escribir en ella."},
    {MsgCannotWriteFile,
     "Cannot write %1: %2.",
     "Não foi possível gravar %1: %2.",
     "Impossible d'écrire %1 : %2.",
     "No se puede escribir %1: %2."},
    {MsgCannotWriteNoSpace,
     "Cannot write %1: %2. Check the free space and that you may write there.",
     "Não foi possível gravar %1: %2. Verifique o espaço livre e se você tem permissão para gravar ali.",
     "Impossible d'écrire %1 : %2. Vérifiez l'espace libre et que vous pouvez y écrire.",
     "No se puede escribir %1: %2. Compruebe el espacio libre y que tiene permiso para escribir allí."},
    {MsgCannotWriteDisk,
     "Cannot write %1: %2. Check that the disk has room and is still there, then save again.",
     "Não foi possível gravar %1: %2. Verifique se o disco tem espaço e continua conectado e salve de novo.",
     "Impossible d'écrire %1 : %2. Vérifiez que le disque a de la place et est toujours là, puis enregistrez à nouveau.",
     "No se puede escribir %1: %2. Compruebe que el disco tiene espacio y sigue conectado y vuelva a guardar."},
    {MsgCannotOpenFile,
     "Cannot open %1: %2.",
     "Não foi possível abrir %1: %2.",
     "Impossible d'ouvrir %1 : %2.",
     "No se puede abrir %1: %2."},
    {MsgPageFileTooLarge,
     "Cannot write %1: the pages take more than 2 GiB, more than a report page file can hold. Save fewer pages at a time.",
     "Não foi possível gravar %1: as páginas ocupam mais de 2 GiB, mais do que um arquivo de páginas comporta. Salve menos páginas de cada vez.",
     "Impossible d'écrire %1 : les pages occupent plus de 2 Gio, plus qu'un fichier de pages ne peut contenir. Enregistrez moins de pages à la fois.",
     "No se puede escribir %1: las páginas ocupan más de 2 GiB, más de lo que cabe en un archivo de páginas. Guarde menos páginas cada vez."},
    {MsgPagesReplacedWhileSaving,
     "Cannot write %1: the pages were replaced while they were being saved.",
     "Não foi possível gravar %1: as páginas foram substituídas enquanto eram salvas.",
     "Impossible d'écrire %1 : les pages ont été remplacées pendant leur enregistrement.",
     "No se puede escribir %1: las páginas se reemplazaron mientras se guardaban."},
    {MsgPdfTooLarge,
     "Cannot write %1: a PDF file can address no more than 9,999,999,999 bytes. Save fewer pages at a time.",
     "Não foi possível gravar %1: um arquivo PDF não endereça mais de 9.999.999.999 bytes. Salve menos páginas de cada vez.",
     "Impossible d'écrire %1 : un fichier PDF ne peut pas adresser plus de 9 999 999 999 octets. Enregistrez moins de pages à la fois.",
     "No se puede escribir %1: un archivo PDF no puede direccionar más de 9.999.999.999 bytes. Guarde menos páginas cada vez."},
    {MsgTempFileCannotCreate,
     "Cannot create a temporary file in %1: %2. Check that the folder exists and is writable, or point TMPDIR elsewhere.",
     "Não foi possível criar um arquivo temporário em %1: %2. Verifique se a pasta existe e permite gravação, ou aponte TMPDIR para outra pasta.",
     "Impossible de créer un fichier temporaire dans %1 : %2. Vérifiez que le dossier existe et est accessible en écriture, ou faites pointer TMPDIR ailleurs.",
     "No se puede crear un archivo temporal en %1: %2. Compruebe que la carpeta existe y admite escritura, o apunte TMPDIR a otra carpeta."},
    {MsgTempFileNamesTaken,
     "Cannot create a temporary file in %1: every name tried was taken.",
     "Não foi possível criar um arquivo temporário em %1: todos os nomes tentados já estavam em uso.",
     "Impossible de créer un fichier temporaire dans %1 : tous les noms essayés étaient pris.",
     "No se puede crear un archivo temporal en %1: todos los nombres probados estaban ocupados."},
    {MsgPageCacheCannotEmpty,
     "The page cache file %1 cannot be emptied: %2",
     "O arquivo temporário de páginas %1 não pode ser esvaziado: %2",
     "Le fichier cache des pages %1 ne peut pas être vidé : %2",
     "El archivo temporal de páginas %1 no se puede vaciar: %2"},
    {MsgPageCacheCannotWrite,
     "The page cache file %1 cannot be written: %2. Check the free space in the temporary folder.",
     "O arquivo temporário de páginas %1 não pode ser gravado: %2. Verifique o espaço livre na pasta temporária.",
     "Le fichier cache des pages %1 ne peut pas être écrit : %2. Vérifiez l'espace libre dans le dossier temporaire.",
     "El archivo temporal de páginas %1 no se puede escribir: %2. Compruebe el espacio libre en la carpeta temporal."},
    {MsgPageCacheCannotRead,
     "The page cache file %1 cannot be read: %2",
     "O arquivo temporário de páginas %1 não pode ser lido: %2",
     "Le fichier cache des pages %1 ne peut pas être lu : %2",
     "El archivo temporal de páginas %1 no se puede leer: %2"},
    {MsgPageCacheNoPage,
     "The page cache file %1 has no page %2",
     "O arquivo temporário de páginas %1 não contém a página %2",
     "Le fichier cache des pages %1 ne contient pas la page %2",
     "El archivo temporal de páginas %1 no contiene la página %2"},
    {MsgPageCacheDamaged,
     "The page cache file %1 is damaged: page %2 claims %3 bytes but %4 remain",
     "O arquivo temporário de páginas %1 está danificado: a página %2 declara %3 bytes, mas restam %4",
     "Le fichier cache des pages %1 est endommagé : la page %2 annonce %3 octets mais il en reste %4",
     "El archivo temporal de páginas %1 está dañado: la página %2 declara %3 bytes, pero quedan %4"},
    {MsgPageCacheLostPages,
     "The page cache file %1 has lost part of its pages",
     "O arquivo temporário de páginas %1 perdeu parte das suas páginas",
     "Le fichier cache des pages %1 a perdu une partie de ses pages",
     "El archivo temporal de páginas %1 ha perdido parte de sus páginas"},
    {MsgPageTooLarge,
     "A page of %1 bytes is too large to be stored.",
     "Uma página de %1 bytes é grande demais para ser guardada.",
     "Une page de %1 octets est trop grande pour être stockée.",
     "Una página de %1 bytes es demasiado grande para guardarla."},
    {MsgNoPageToAdd,
     "No page was given to add to the report's pages.",
     "Nenhuma página foi dada para acrescentar às páginas do relatório.",
     "Aucune page n'a été donnée à ajouter aux pages du rapport.",
     "No se dio ninguna página para añadir a las páginas del informe."},
    {MsgOutputStillRunning,
     "%1: a run of this output is still going. Wait for it to end, then try again.",
     "%1: uma execução desta saída ainda está em andamento. Aguarde o fim e tente de novo.",
     "%1 : une exécution de cette sortie est encore en cours. Attendez sa fin, puis réessayez.",
     "%1: una ejecución de esta salida sigue en marcha. Espere a que termine y vuelva a intentarlo."},
    {MsgOutputNoFileName,
     "%1: no file name was given for the output.",
     "%1: nenhum nome de arquivo foi dado para a saída.",
     "%1 : aucun nom de fichier n'a été donné pour la sortie.",
     "%1: no se dio ningún nombre de archivo para la salida."},
    {MsgOutputNotOpen,
     "%1: the output file is not open.",
     "%1: o arquivo de saída não está aberto.",
     "%1 : le fichier de sortie n'est pas ouvert.",
     "%1: el archivo de salida no está abierto."},
    {MsgPdfPictureUnreadable,
     "%1: the picture of object %2 on page %3 cannot be read: %4",
     "%1: a imagem do objeto %2 na página %3 não pode ser lida: %4",
     "%1 : l'image de l'objet %2 de la page %3 ne peut pas être lue : %4",
     "%1: la imagen del objeto %2 de la página %3 no se puede leer: %4"},
    {MsgPdfFontUnusable,
     "%1: the font \"%2\" cannot be described in the PDF (%3). Use an outline font such as Arial or Times New Roman.",
     "%1: a fonte \"%2\" não pode ser descrita no PDF (%3). Use uma fonte vetorial como Arial ou Times New Roman.",
     "%1 : la police « %2 » ne peut pas être décrite dans le PDF (%3). Utilisez une police vectorielle comme Arial ou Times New Roman.",
     "%1: la fuente \"%2\" no se puede describir en el PDF (%3). Use una fuente vectorial como Arial o Times New Roman."},
    {MsgXlsTooLarge,
     "Cannot write %1: the workbook would be larger than 4 GiB, more than a spreadsheet file can hold. Save fewer pages at a time.",
     "Não foi possível gravar %1: a planilha passaria de 4 GiB, mais do que um arquivo de planilha comporta. Salve menos páginas de cada vez.",
     "Impossible d'écrire %1 : le classeur dépasserait 4 Gio, plus qu'un fichier de tableur ne peut contenir. Enregistrez moins de pages à la fois.",
     "No se puede escribir %1: el libro superaría 4 GiB, más de lo que cabe en un archivo de hoja de cálculo. Guarde menos páginas cada vez."},
    {MsgTempFileCannotWrite,
     "Cannot use the temporary file %1: %2. Check that the temporary folder has room, or point TMPDIR elsewhere.",
     "Não foi possível usar o arquivo temporário %1: %2. Verifique se a pasta temporária tem espaço, ou aponte TMPDIR para outra pasta.",
     "Impossible d'utiliser le fichier temporaire %1 : %2. Vérifiez que le dossier temporaire a de la place, ou faites pointer TMPDIR ailleurs.",
     "No se puede usar el archivo temporal %1: %2. Compruebe que la carpeta temporal tiene espacio, o apunte TMPDIR a otra carpeta."},
    {MsgPriceListCancelled,
     "The price list was cancelled; nothing was written.",
     "A lista de preços foi cancelada; nada foi gravado.",
     "La liste de prix a été annulée ; rien n'a été écrit.",
     "La lista de precios se canceló; no se escribió nada."},
    {MsgWrotePages,
     "Wrote %1 pages to %2",
     "%1 páginas gravadas em %2",
     "%1 pages écrites dans %2",
     "%1 páginas escritas en %2"},
    {MsgWrotePageImages,
     "Wrote %1 page images to %2",
     "%1 imagens de página gravadas em %2",
     "%1 images de page écrites dans %2",
     "%1 imágenes de página escritas en %2"},
    {MsgNoDisplay,
     "no display to show the price list on (DISPLAY and WAYLAND_DISPLAY are not set); listaprecos-export writes the price list to a file instead.",
     "não há tela para mostrar a lista de preços (DISPLAY e WAYLAND_DISPLAY não estão definidas); listaprecos-export grava a lista de preços num arquivo.",
     "aucun écran pour afficher la liste de prix (DISPLAY et WAYLAND_DISPLAY ne sont pas définies) ; listaprecos-export écrit la liste de prix dans un fichier.",
     "no hay pantalla para mostrar la lista de precios (DISPLAY y WAYLAND_DISPLAY no están definidas); listaprecos-export escribe la lista de precios en un archivo."},
    {MsgSaveNoFileName,
     "Type the name of the file to save to.",
     "Digite o nome do arquivo em que salvar.",
     "Saisissez le nom du fichier où enregistrer.",
     "Escriba el nombre del archivo en el que guardar."},
    {MsgNoPrinter,
     "There is no printer on this system. Install a printer, then try again.",
     "Não há impressora neste sistema. Instale uma impressora e tente de novo.",
     "Il n'y a pas d'imprimante sur ce système. Installez une imprimante, puis réessayez.",
     "No hay ninguna impresora en este sistema. Instale una impresora y vuelva a intentarlo."},
    {MsgNoSuchPrinter,
     "there is no printer \"%1\" on this system; lpstat -p lists the printers.",
     "não há impressora \"%1\" neste sistema; lpstat -p lista as impressoras.",
     "il n'y a pas d'imprimante « %1 » sur ce système ; lpstat -p liste les imprimantes.",
     "no hay ninguna impresora \"%1\" en este sistema; lpstat -p muestra las impresoras."},
    {MsgPrintedPages,
     "Printed %1 pages on %2",
     "%1 páginas impressas em %2",
     "%1 pages imprimées sur %2",
     "%1 páginas impresas en %2"},
    {MsgPrintedCopies,
     "Printed %1 pages on %2, %3 copies",
     "%1 páginas impressas em %2, %3 cópias",
     "%1 pages imprimées sur %2, %3 exemplaires",
     "%1 páginas impresas en %2, %3 copias"},
    {MsgPdfForSending,
     "PDF for sending (compact)",
     "PDF para enviar (compacto)",
     "PDF à envoyer (compact)",
     "PDF para enviar (compacto)"},
    {MsgSendNoMailProgram,
     "No mail program answered through %1 (xdg-utils), so the price list could not be attached to a new message. Save it as a PDF for sending instead, to attach it yourself?",
     "Nenhum programa de e-mail respondeu por meio de %1 (xdg-utils), então a lista de preços não pôde ser anexada a uma nova mensagem. Salvá-la como PDF para enviar, para anexá-la você mesmo?",
     "Aucun programme de messagerie n'a répondu via %1 (xdg-utils) : la liste de prix n'a pas pu être jointe à un nouveau message. L'enregistrer plutôt en PDF à envoyer, pour la joindre vous-même ?",
     "Ningún programa de correo respondió a través de %1 (xdg-utils), así que la lista de precios no pudo adjuntarse a un mensaje nuevo. ¿Guardarla como PDF para enviar, para adjuntarla usted mismo?"},
    {MsgProductTableWorkbook,
     "Product table (Excel .xlsx)",
     "Tabela de produtos (Excel .xlsx)",
     "Tableau des produits (Excel .xlsx)",
     "Tabla de productos (Excel .xlsx)"},
    {MsgProductTablePhonePage,
     "Product table (page for phones)",
     "Tabela de produtos (página para celular)",
     "Tableau des produits (page pour téléphone)",
     "Tabla de productos (página para móvil)"},
    {MsgProductPricesMissing,
     "%1: %2 products have no price in the database (empty, not a number or infinite); their price cells are left empty. Correct the prices in the product table and save again.",
     "%1: %2 produtos não têm preço no banco de dados (vazio, não numérico ou infinito); suas células de preço ficaram vazias. Corrija os preços na tabela de produtos e salve de novo.",
     "%1 : %2 produits n'ont pas de prix dans la base de données (vide, non numérique ou infini) ; leurs cellules de prix sont laissées vides. Corrigez les prix dans la table des produits et enregistrez de nouveau.",
     "%1: %2 productos no tienen precio en la base de datos (vacío, no numérico o infinito); sus celdas de precio quedan vacías. Corrija los precios en la tabla de productos y vuelva a guardar."},
    {MsgWroteProducts,
     "Wrote %1 products to %2",
     "%1 produtos gravados em %2",
     "%1 produits écrits dans %2",
     "%1 productos escritos en %2"},
};
// clang-format on

using Column = std::array<std::string, kMessageKeyCount>;

// Turns one language's texts into an array indexed by key. The member pointer picks the language,
// so the same loop and the same checks serve all four. A row whose key has the value 3 fills
// element 3 wherever it stands in kRows. Throws std::logic_error, naming the key, when the rows
// and the keys do not match one to one.
Column buildColumn(const char* Row::*text)
{
    Column column;
    // Tracked apart from the texts, so that an empty text would still count as present.
    std::array<bool, kMessageKeyCount> filled{};
    for (const Row& row : kRows) {
        // Both arrays are indexed by this without a check, so key values must run from 0 to
        // kMessageKeyCount - 1.
        const auto index = static_cast<std::size_t>(row.key);
        // Tested before the assignment, as a second row would otherwise quietly replace the first.
        // The error reads, for example, "program messages: MsgWrotePages twice".
        if (filled[index])
            throw std::logic_error(std::string("program messages: ") + MessageKeyName(row.key) + " twice");
        filled[index] = true;
        column[index] = row.*text;
    }
    // Can only run once all rows are in, because a key's row may be the last one. It stops at the
    // missing key with the lowest value; without it that message would come out as an empty text.
    for (std::size_t index = 0; index < filled.size(); ++index) {
        if (!filled[index])
            throw std::logic_error(std::string("program messages: ") + MessageKeyName(static_cast<MessageKey>(index))
                                   + " missing");
    }
    return column;
}

// The arrays live until the program ends, so references to their texts can be kept. Each is built
// once, even when several threads make the first call together: the others wait until it is ready.
const Column& columnOf(LocaleLanguage language)
{
    // All four are built on the first call, not just the one asked for. If a build throws, that
    // static counts as not built, and the next call tries again and throws again instead of
    // handing out a half-filled array.
    static const Column english = buildColumn(&Row::english);
    static const Column portuguese = buildColumn(&Row::portuguese);
    static const Column french = buildColumn(&Row::french);
    static const Column spanish = buildColumn(&Row::spanish);
    // There is no default: a value without a case leaves the switch and gets English, so the
    // function returns a text array for any input.
    switch (language) {
    case LocaleLanguage::Portuguese:
        return portuguese;
    case LocaleLanguage::French:
        return french;
    case LocaleLanguage::Spanish:
        return spanish;
    case LocaleLanguage::English:
        break;
    }
    return english;
}

// Messages are raised from the filter threads too; the language is set once at
// start-up, before any of them runs.
std::atomic<LocaleLanguage> currentLanguage{LocaleLanguage::English};

} // namespace

// Affects lookups made from now on. Strings already built keep their language, and references from
// MessageText still point to the text of the former language. Nothing is built here; that waits
// for the first lookup.
void ChooseProgramMessages(LocaleLanguage language)
{
    currentLanguage = language;
}

// Looks in the given language and leaves the current one alone. The text comes back with its %1,
// %2 placeholders still in it, as a reference to the stored string. The key is not checked, so it
// must be one of the listed keys.
const std::string& MessageTextIn(LocaleLanguage language, MessageKey key)
{
    return columnOf(language)[static_cast<std::size_t>(key)];
}

const std::string& MessageText(MessageKey key)
{
    // The atomic is read once here, so a message built by Message is in one language from start to
    // end, even if the language changes meanwhile.
    return MessageTextIn(currentLanguage, key);
}

// Goes through the text once, byte by byte, and puts the arguments in place of %1 to %9.
// MsgWrotePages with "12" and "lista.pdf" gives "Wrote 12 pages to lista.pdf" in English. Inserted
// arguments are not scanned again, so a file named "a%1.pdf" keeps its name. The arguments are
// copied into the result and need to live only as long as the call.
std::string Message(MessageKey key, std::initializer_list<std::string_view> arguments)
{
    const std::string& text = MessageText(key);
    std::string result;
    // The 64 extra bytes are room for the arguments, to save growing the string in the common
    // case; longer arguments still fit, as it grows on demand.
    result.reserve(text.size() + 64);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The last character has no successor and gives 0, so a '%' at the end of a text is copied
        // as it is. A following character below '0' makes the difference negative, which becomes a
        // huge unsigned value and fails the test for 9: a space gives 32 - 48 = -16. One above '9'
        // gives 10 or more and fails too.
        const std::size_t number = i + 1 < text.size() ? static_cast<std::size_t>(text[i + 1] - '0') : 0;
        // A placeholder beyond the arguments given stays visible in the message: with two
        // arguments, "%3" is copied as "%3". Only one digit is read, so "%10" would be argument 1
        // followed by "0". A '%' has no escape: in "%%1" the first is copied and the second still
        // starts a placeholder.
        if (c == '%' && number >= 1 && number <= 9 && number <= arguments.size()) {
            // Placeholders count from 1 and the list from 0; an initializer_list has no index
            // operator, hence the pointer arithmetic.
            result += *(arguments.begin() + (number - 1));
            // Passes over the digit, while the loop's own step passes over the '%'. Without it,
            // "%1" with argument "12" would come out as "121".
            ++i;
        } else {
            result += c;
        }
    }
    return result;
}

// Gives a key's own spelling, such as "MsgWrotePages", in no language, for the errors buildColumn
// throws. The returned pointer is to a literal and stays valid.
const char* MessageKeyName(MessageKey key)
{
// Turns each key in the list into its quoted spelling. It is undefined again right after use, so
// the name does not reach the rest of the file.
#define RELATA_MESSAGE_NAME(key) #key,
    // The names stand in the order of the key list, so this works only while a key's value is its
    // position there.
    static constexpr const char* kNames[] = {RELATA_MESSAGE_KEYS(RELATA_MESSAGE_NAME)};
#undef RELATA_MESSAGE_NAME
    const auto index = static_cast<std::size_t>(key);
    // A value past the list gives "?" and not null, because buildColumn appends the result to a
    // std::string, which must not be given a null pointer.
    return index < std::size(kNames) ? kNames[index] : "?";
}

} // namespace relata
