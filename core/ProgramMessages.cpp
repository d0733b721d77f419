/*
 * Turns a message key and its arguments into finished text in one of four languages. The rows are
 * checked and spread into one array of strings per language when the first text is asked for;
 * after that a lookup is an array index. The functions without a language argument read the shared
 * current language, which is English until ChooseProgramMessages sets another, and pass it on to
 * those that take one. Counted messages first pick the singular or plural key, then go through the
 * same marker replacement as the others.
 */
#include "core/ProgramMessages.h"

#include <array>
#include <atomic>
#include <stdexcept>
#include <vector>

namespace relata {
namespace {

// One row per key with its four texts side by side, so that a message cannot
// be added in one language and forgotten in another.
struct Row {
    // Gives the row its place in the built columns, so rows may stand in any order here. Each key
    // must have exactly one row: a second row or a missing one makes buildColumn throw.
    MessageKey key;
    // Also the text used when a language has no case of its own in columnOf. The four texts of a
    // row receive the same argument list, so %1, %2 and so on must mean the same thing in each of
    // them, though a translation may place them in another order.
    const char* english;
    // None of the four texts may be null, because buildColumn makes a std::string from each. A row
    // written with fewer texts still compiles, and its last members are then null pointers.
    const char* portuguese;
    // French uses the singular row for a count of 0 as well as 1, so a singular text here must
    // read correctly with both: "0 page écrite dans %2" and "1 page écrite dans %2".
    const char* french;
    // Last in the row, so it is the member left null when a text is forgotten, whichever language
    // the forgotten text belonged to: the later strings move up by one.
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
    {MsgSaveFileExists,
     "The file %1 already exists. Do you want to replace it?",
     "O arquivo %1 já existe. Deseja substituí-lo?",
     "Le fichier %1 existe déjà. Voulez-vous le remplacer ?",
     "El archivo %1 ya existe. ¿Desea reemplazarlo?"},
    {MsgPageRangeReversed,
     "The pages from %1 to %2 are not a range: the first page comes after the last. Type the smaller number in the first box.",
     "As páginas de %1 até %2 não formam um intervalo: a primeira vem depois da última. Digite o número menor no primeiro campo.",
     "Les pages de %1 à %2 ne forment pas un intervalle : la première vient après la dernière. Saisissez le plus petit nombre dans la première case.",
     "Las páginas de %1 a %2 no forman un intervalo: la primera va después de la última. Escriba el número menor en la primera casilla."},
    {MsgPageRangeBeyondEnd,
     "The pages from %1 to %2 are not there: the list has %3 pages. Type a first page from 1 to %3.",
     "As páginas de %1 até %2 não existem: a lista tem %3 páginas. Digite uma primeira página de 1 a %3.",
     "Les pages de %1 à %2 n'existent pas : la liste a %3 pages. Saisissez une première page de 1 à %3.",
     "Las páginas de %1 a %2 no existen: la lista tiene %3 páginas. Escriba una primera página de 1 a %3."},
    {MsgPageNotThere,
     "Page %1 is not there: the list has %2 pages. Type a page from 1 to %2.",
     "A página %1 não existe: a lista tem %2 páginas. Digite uma página de 1 a %2.",
     "La page %1 n'existe pas : la liste a %2 pages. Saisissez une page de 1 à %2.",
     "La página %1 no existe: la lista tiene %2 páginas. Escriba una página de 1 a %2."},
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
    {MsgSendFolderCannotCreate,
     "Cannot create the folder %1 for the attachment: %2. Check that you may write there, or point XDG_CACHE_HOME to another folder.",
     "Não foi possível criar a pasta %1 para o anexo: %2. Verifique se você tem permissão para gravar ali, ou aponte XDG_CACHE_HOME para outra pasta.",
     "Impossible de créer le dossier %1 pour la pièce jointe : %2. Vérifiez que vous pouvez y écrire, ou faites pointer XDG_CACHE_HOME vers un autre dossier.",
     "No se puede crear la carpeta %1 para el adjunto: %2. Compruebe que tiene permiso para escribir allí, o apunte XDG_CACHE_HOME a otra carpeta."},
    {MsgSendFolderNotOwn,
     "The folder %1 for attachments is not a folder of yours alone (it is a symbolic link, not a folder, or another user's), so nothing was written there. Remove it, or point XDG_CACHE_HOME to another folder.",
     "A pasta %1 para anexos não é uma pasta só sua (é um link simbólico, não é uma pasta ou é de outro usuário), então nada foi gravado nela. Remova-a, ou aponte XDG_CACHE_HOME para outra pasta.",
     "Le dossier %1 des pièces jointes n'est pas un dossier à vous seul (c'est un lien symbolique, ce n'est pas un dossier ou il appartient à un autre utilisateur) : rien n'y a été écrit. Supprimez-le, ou faites pointer XDG_CACHE_HOME vers un autre dossier.",
     "La carpeta %1 para adjuntos no es una carpeta solo suya (es un enlace simbólico, no es una carpeta o es de otro usuario), así que no se escribió nada en ella. Elimínela, o apunte XDG_CACHE_HOME a otra carpeta."},
    {MsgPrinterRefusedJob,
     "The printer %1 did not take the print job. The print server answered: \"%2\". Check that the printer is on and accepting jobs, then print again.",
     "A impressora %1 não aceitou o trabalho de impressão. O servidor de impressão respondeu: \"%2\". Verifique se a impressora está ligada e aceitando trabalhos e imprima de novo.",
     "L'imprimante %1 n'a pas accepté le travail d'impression. Le serveur d'impression a répondu : « %2 ». Vérifiez que l'imprimante est allumée et accepte les travaux, puis imprimez de nouveau.",
     "La impresora %1 no aceptó el trabajo de impresión. El servidor de impresión respondió: \"%2\". Compruebe que la impresora está encendida y acepta trabajos, y vuelva a imprimir."},
    {MsgAliasNamedFileMissing,
     "The aliases file %1 named by RELATA_ALIASES does not exist. Create it, or unset RELATA_ALIASES to use ~/.config/relata/aliases.ini or /etc/relata/aliases.ini.",
     "O arquivo de aliases %1, indicado por RELATA_ALIASES, não existe. Crie-o, ou remova RELATA_ALIASES para usar ~/.config/relata/aliases.ini ou /etc/relata/aliases.ini.",
     "Le fichier d'alias %1 indiqué par RELATA_ALIASES n'existe pas. Créez-le, ou retirez RELATA_ALIASES pour utiliser ~/.config/relata/aliases.ini ou /etc/relata/aliases.ini.",
     "El archivo de alias %1 indicado por RELATA_ALIASES no existe. Créelo, o quite RELATA_ALIASES para usar ~/.config/relata/aliases.ini o /etc/relata/aliases.ini."},
    {MsgAliasNoFile,
     "No database aliases file was found. Looked for, in this order:",
     "Nenhum arquivo de aliases de banco de dados foi encontrado. Procurados, nesta ordem:",
     "Aucun fichier d'alias de base de données n'a été trouvé. Cherchés, dans cet ordre :",
     "No se encontró ningún archivo de alias de base de datos. Buscados, en este orden:"},
    {MsgAliasCreateFile,
     "Create one of these files with a section for each alias.",
     "Crie um destes arquivos com uma seção para cada alias.",
     "Créez l'un de ces fichiers avec une section pour chaque alias.",
     "Cree uno de estos archivos con una sección para cada alias."},
    {MsgAliasNotDefined,
     "The database alias %1 is not defined. Aliases are read from the first of these files that exists:",
     "O alias de banco de dados %1 não está definido. Os aliases são lidos do primeiro destes arquivos que existir:",
     "L'alias de base de données %1 n'est pas défini. Les alias sont lus dans le premier de ces fichiers qui existe :",
     "El alias de base de datos %1 no está definido. Los alias se leen del primero de estos archivos que exista:"},
    {MsgAliasAddSection,
     "Add a section for it to %1.",
     "Acrescente uma seção para ele em %1.",
     "Ajoutez-lui une section dans %1.",
     "Añada una sección para él en %1."},
    {MsgAliasSqliteExample,
     "An SQLite database needs these lines:",
     "Um banco de dados SQLite precisa destas linhas:",
     "Une base de données SQLite a besoin de ces lignes :",
     "Una base de datos SQLite necesita estas líneas:"},
    {MsgAliasExamplePath,
     "/path/to/loja.db",
     "/caminho/para/loja.db",
     "/chemin/vers/loja.db",
     "/ruta/a/loja.db"},
    {MsgAliasFileNotSet,
     "not set",
     "não definida",
     "non définie",
     "no definida"},
    {MsgAliasFileMissing,
     "does not exist",
     "não existe",
     "n'existe pas",
     "no existe"},
    {MsgAliasFileNotRead,
     "not read",
     "não lido",
     "non lu",
     "no leído"},
    {MsgAliasFileDefines,
     "read; it defines %1",
     "lido; define %1",
     "lu ; il définit %1",
     "leído; define %1"},
    {MsgAliasFileDefinesNone,
     "read; it defines no alias",
     "lido; não define nenhum alias",
     "lu ; il ne définit aucun alias",
     "leído; no define ningún alias"},
    {MsgXlsPageTooWide,
     "Cannot write %1: page %2 has texts in %3 columns, but a worksheet holds at most %4. Save that page as a PDF or a web page instead.",
     "Não foi possível gravar %1: a página %2 tem textos em %3 colunas, mas uma planilha comporta no máximo %4. Salve essa página como PDF ou página da web.",
     "Impossible d'écrire %1 : la page %2 a des textes sur %3 colonnes, mais une feuille de calcul en contient au plus %4. Enregistrez plutôt cette page en PDF ou en page web.",
     "No se puede escribir %1: la página %2 tiene textos en %3 columnas, pero una hoja de cálculo admite como máximo %4. Guarde esa página como PDF o página web."},
    {MsgXlsPageTooLong,
     "Cannot write %1: page %2 has texts in %3 rows, but a worksheet holds at most %4. Save that page as a PDF or a web page instead.",
     "Não foi possível gravar %1: a página %2 tem textos em %3 linhas, mas uma planilha comporta no máximo %4. Salve essa página como PDF ou página da web.",
     "Impossible d'écrire %1 : la page %2 a des textes sur %3 lignes, mais une feuille de calcul en contient au plus %4. Enregistrez plutôt cette page en PDF ou en page web.",
     "No se puede escribir %1: la página %2 tiene textos en %3 filas, pero una hoja de cálculo admite como máximo %4. Guarde esa página como PDF o página web."},
    {MsgXlsTextCut,
     "warning: %1: page %2 has a text of %3 characters; a cell holds %4, so it is cut there (as is any longer text after it in this workbook).",
     "aviso: %1: a página %2 tem um texto de %3 caracteres; uma célula comporta %4, então ele foi cortado aí (como qualquer texto mais longo depois dele nesta planilha).",
     "avertissement : %1 : la page %2 a un texte de %3 caractères ; une cellule en contient %4, il est donc coupé là (comme tout texte plus long après lui dans ce classeur).",
     "aviso: %1: la página %2 tiene un texto de %3 caracteres; una celda admite %4, así que se corta ahí (como cualquier texto más largo después de él en este libro)."},
    {MsgPictureTooLarge,
     "%1: the picture of object %2 on page %3 has %4 x %5 pixels, more than the page can show (%6 pixels: the page's area at four times its size). The page file is damaged; make it again from the report.",
     "%1: a imagem do objeto %2 na página %3 tem %4 x %5 pixels, mais do que a página pode mostrar (%6 pixels: a área da página em quatro vezes o seu tamanho). O arquivo de páginas está danificado; gere-o de novo a partir do relatório.",
     "%1 : l'image de l'objet %2 de la page %3 a %4 x %5 pixels, plus que la page ne peut en montrer (%6 pixels : la surface de la page à quatre fois sa taille). Le fichier de pages est endommagé ; refaites-le à partir du rapport.",
     "%1: la imagen del objeto %2 de la página %3 tiene %4 x %5 píxeles, más de lo que la página puede mostrar (%6 píxeles: el área de la página a cuatro veces su tamaño). El archivo de páginas está dañado; vuelva a generarlo desde el informe."},
    {MsgShapeTooLarge,
     "%1: the shape of object %2 on page %3 would need a picture of %4 x %5 pixels, more than the page can show (%6 pixels: the page's area at four times its size). The page file is damaged; make it again from the report.",
     "%1: a forma do objeto %2 na página %3 precisaria de uma imagem de %4 x %5 pixels, mais do que a página pode mostrar (%6 pixels: a área da página em quatro vezes o seu tamanho). O arquivo de páginas está danificado; gere-o de novo a partir do relatório.",
     "%1 : la forme de l'objet %2 de la page %3 demanderait une image de %4 x %5 pixels, plus que la page ne peut en montrer (%6 pixels : la surface de la page à quatre fois sa taille). Le fichier de pages est endommagé ; refaites-le à partir du rapport.",
     "%1: la forma del objeto %2 de la página %3 necesitaría una imagen de %4 x %5 píxeles, más de lo que la página puede mostrar (%6 píxeles: el área de la página a cuatro veces su tamaño). El archivo de páginas está dañado; vuelva a generarlo desde el informe."},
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
     "%1: %2 products have no price in the database (empty, not a number, infinite or out of range); their price cells are left empty. Correct the prices in the product table and save again.",
     "%1: %2 produtos não têm preço no banco de dados (vazio, não numérico, infinito ou fora do limite); suas células de preço ficaram vazias. Corrija os preços na tabela de produtos e salve de novo.",
     "%1 : %2 produits n'ont pas de prix dans la base de données (vide, non numérique, infini ou hors limites) ; leurs cellules de prix sont laissées vides. Corrigez les prix dans la table des produits et enregistrez de nouveau.",
     "%1: %2 productos no tienen precio en la base de datos (vacío, no numérico, infinito o fuera de rango); sus celdas de precio quedan vacías. Corrija los precios en la tabla de productos y vuelva a guardar."},
    {MsgWroteProducts,
     "Wrote %1 products to %2",
     "%1 produtos gravados em %2",
     "%1 produits écrits dans %2",
     "%1 productos escritos en %2"},
    {MsgWrotePage,
     "Wrote %1 page to %2",
     "%1 página gravada em %2",
     "%1 page écrite dans %2",
     "%1 página escrita en %2"},
    {MsgWrotePageImage,
     "Wrote %1 page image to %2",
     "%1 imagem de página gravada em %2",
     "%1 image de page écrite dans %2",
     "%1 imagen de página escrita en %2"},
    {MsgWroteProduct,
     "Wrote %1 product to %2",
     "%1 produto gravado em %2",
     "%1 produit écrit dans %2",
     "%1 producto escrito en %2"},
    {MsgPrintedPage,
     "Printed %1 page on %2",
     "%1 página impressa em %2",
     "%1 page imprimée sur %2",
     "%1 página impresa en %2"},
    {MsgPrintedPageCopies,
     "Printed %1 page on %2, %3 copies",
     "%1 página impressa em %2, %3 cópias",
     "%1 page imprimée sur %2, %3 exemplaires",
     "%1 página impresa en %2, %3 copias"},
    {MsgProductsWritten,
     "%1 of %2 products written",
     "%1 de %2 produtos gravados",
     "%1 sur %2 produits écrits",
     "%1 de %2 productos escritos"},
    {MsgPageUnreadable,
     "Page %1 cannot be read back: %2. The output stops before it and a file being saved keeps what it had; run the report again, then save or print again.",
     "A página %1 não pode ser lida de volta: %2. A saída para antes dela e um arquivo que estava sendo salvo fica como estava; execute o relatório de novo e salve ou imprima de novo.",
     "La page %1 ne peut pas être relue : %2. La sortie s'arrête avant elle et un fichier en cours d'enregistrement garde son contenu ; relancez le rapport, puis enregistrez ou imprimez à nouveau.",
     "La página %1 no se puede volver a leer: %2. La salida se detiene antes de ella y un archivo que se estaba guardando queda como estaba; vuelva a ejecutar el informe y guarde o imprima de nuevo."},
    {MsgPageCacheBadRecord,
     "The page cache file %1 holds a damaged record for page %2 (%3)",
     "O arquivo temporário de páginas %1 contém um registro danificado da página %2 (%3)",
     "Le fichier cache des pages %1 contient un enregistrement endommagé pour la page %2 (%3)",
     "El archivo temporal de páginas %1 contiene un registro dañado de la página %2 (%3)"},
    {MsgPageCacheEndsEarly,
     "The page cache file %1 ends in the middle of page %2 (%3 of its %4 bytes are there)",
     "O arquivo temporário de páginas %1 termina no meio da página %2 (há %3 dos seus %4 bytes)",
     "Le fichier cache des pages %1 s'arrête au milieu de la page %2 (%3 de ses %4 octets sont là)",
     "El archivo temporal de páginas %1 termina en medio de la página %2 (hay %3 de sus %4 bytes)"},
};
// clang-format on

using Column = std::array<std::string, kMessageKeyCount>;

// Collects one language's texts, indexed by key. The argument is a pointer to one of Row's four
// text members, so the same loop and the same checks serve every language. It throws
// std::logic_error when a key has two rows or none, which turns a slip in the table into an error
// naming the key instead of an empty or wrong message later. The checks look at keys and not at
// the texts, so an empty text would pass.
Column buildColumn(const char* Row::*text)
{
    // Starts as empty strings, one per key. An empty entry could not be told from an empty text,
    // which is why the array below records separately what has been set.
    Column column;
    // The braces set every flag to false. Without them the array would hold indeterminate values,
    // and both the duplicate check and the missing check would read those.
    std::array<bool, kMessageKeyCount> filled{};
    for (const Row& row : kRows) {
        // The key's numeric value is the index. The arrays are not bounds-checked, so the values
        // of the keys must run from 0 to kMessageKeyCount - 1 without exceeding it.
        const auto index = static_cast<std::size_t>(row.key);
        // Tested before the assignment, so a second row for a key is reported rather than silently
        // replacing the text of the first. With two rows for MsgWrotePages the error ends in
        // "MsgWrotePages twice".
        if (filled[index])
            throw std::logic_error(std::string("program messages: ") + MessageKeyName(row.key) + " twice");
        filled[index] = true;
        // Copies the text into a std::string, so later lookups can return a reference and filled
        // can use its size without measuring the text again. The row.*text form reads whichever
        // member the caller chose: for &Row::french it is row.french.
        column[index] = row.*text;
    }
    // A key with no row can be known only after all rows have been read, so this needs a loop of
    // its own. It goes through the keys in order of value and stops at the first gap; further
    // missing keys show up one at a time as each is added.
    for (std::size_t index = 0; index < filled.size(); ++index) {
        // Here there is no row to take the key from, so the index is turned back into a MessageKey
        // to find its name.
        if (!filled[index])
            throw std::logic_error(std::string("program messages: ") + MessageKeyName(static_cast<MessageKey>(index))
                                   + " missing");
    }
    return column;
}

// Picks the built column for a language. The reference points to a function-level static, so
// callers may keep it, and the texts inside it, for the rest of the run. The first call may throw
// the std::logic_error of buildColumn, whichever language it asks for.
const Column& columnOf(LocaleLanguage language)
{
    // All four columns are built on the first call, not just the one asked for, so a wrong table
    // shows up in any language. The language makes sure that one thread builds each static while
    // others wait. If a build throws, that static stays unbuilt and the next call tries again, and
    // throws again.
    static const Column english = buildColumn(&Row::english);
    static const Column portuguese = buildColumn(&Row::portuguese);
    static const Column french = buildColumn(&Row::french);
    static const Column spanish = buildColumn(&Row::spanish);
    // There is no default case, so a compiler that checks enum switches can point here when a
    // language is added. Such a language needs a member in Row, a static column above and a case
    // here.
    switch (language) {
    case LocaleLanguage::Portuguese:
        return portuguese;
    case LocaleLanguage::French:
        return french;
    case LocaleLanguage::Spanish:
        return spanish;
    // Leaves the switch for the return below, which English shares with values that have no case.
    case LocaleLanguage::English:
        break;
    }
    // Reached for English and for a value no case names, so the function returns a usable column
    // whatever number the enum holds.
    return english;
}

// Messages are raised from the filter threads too; the language is set once at
// start-up, before any of them runs.
std::atomic<LocaleLanguage> currentLanguage{LocaleLanguage::English};

// text with "%1" ... "%9" replaced by the arguments in order; a marker
// without an argument stays as it is.
std::string filled(const std::string& text, const std::string_view* arguments, std::size_t count)
{
    // The result is built in a single pass from left to right, and inserted arguments are not
    // scanned again. A file called "a%2.pdf" given as %1 therefore appears with its "%2" intact.
    // Replacing one marker after another in the whole string would put the second argument inside
    // that file name.
    std::string result;
    // The 64 bytes are spare room for the arguments, to save reallocations. They set no limit:
    // longer arguments make the string grow as usual.
    result.reserve(text.size() + 64);
    // Works byte by byte. A letter of several UTF-8 bytes comes through whole, because its bytes
    // are copied in order and none of them equals '%'.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The value of the next byte as a digit, or 0 at the last byte so that nothing past the
        // end is read. A byte below '0' gives a negative difference, which the cast makes a huge
        // number: for a space, 32 - 48 = -16. A letter such as 'A' gives 65 - 48 = 17. Both fail
        // the test for 9 or less below.
        const std::size_t number = i + 1 < text.size() ? static_cast<std::size_t>(text[i + 1] - '0') : 0;
        // The test against count keeps arguments[number - 1] within the array: with two arguments
        // "%3" is copied as it stands. A marker is one digit long, so "%10" is the first argument
        // followed by "0". There is no escape for the percent sign: "%0" stays, and "%%1" gives
        // "%" followed by the first argument.
        if (c == '%' && number >= 1 && number <= 9 && number <= count) {
            // Markers count from 1 and the array from 0. The same argument may be used more than
            // once, as %3 is in MsgPageRangeBeyondEnd, because nothing is taken out of the array.
            result += arguments[number - 1];
            // Steps over the digit; the loop's own increment steps over the percent sign. Without
            // this the digit would be copied after the argument, and "%1" with "x" would give
            // "x1".
            ++i;
        } else {
            // Takes ordinary bytes and also a '%' that starts no usable marker. In that case just
            // the '%' is copied, and the byte after it is examined in the next round as a possible
            // marker start.
            result += c;
        }
    }
    return result;
}

} // namespace

// Sets the language for the calls that name none: MessageText, Message and CountMessage. Texts
// already returned do not change, neither the finished strings nor the references, which still
// point into the former language's column. It builds no column, so an error in the table does not
// show up here but at the first text asked for.
void ChooseProgramMessages(LocaleLanguage language)
{
    // An atomic store, so a thread reading at the same moment sees either the old language or the
    // new one.
    currentLanguage = language;
}

// The raw text, with its markers still in place; the caller replaces them or passes the text
// through filled. It does not touch the current language, so one caller can get texts in several
// languages without changing what others see.
const std::string& MessageTextIn(LocaleLanguage language, MessageKey key)
{
    // The index is not checked, unlike in MessageKeyName, so key must be one of the enum's own
    // values and not an arbitrary number cast to MessageKey.
    return columnOf(language)[static_cast<std::size_t>(key)];
}

// Suits messages without markers, such as MsgNoPrinter, where no new string has to be made. The
// reference stays valid after a change of language but keeps showing the text of the language that
// was current at this call.
const std::string& MessageText(MessageKey key)
{
    // The atomic is read once and passed by value, so the column is chosen from a single reading.
    return MessageTextIn(currentLanguage, key);
}

// The arguments fill %1, %2 and so on in the order given: MsgCannotOpenFile with "a.rpf" and "no
// such file" gives "Cannot open a.rpf: no such file." in English. Surplus arguments are ignored,
// and a marker left without one stays visible in the text, so a wrong number of arguments causes
// no error. The result owns its characters, so the views need to last only until the call returns.
std::string Message(MessageKey key, std::initializer_list<std::string_view> arguments)
{
    // begin() of an initializer list is a plain pointer to its elements, which is the form filled
    // takes; CountMessageIn passes a vector's data the same way.
    return filled(MessageText(key), arguments.begin(), arguments.size());
}

// Decides between a message's singular and plural key. It knows two forms, which is enough for the
// four languages of the table; a language with more plural forms would need more than a yes or no
// here, and more than two keys in CountMessageIn.
bool TakesSingular(LocaleLanguage language, long long count)
{
    // For 0 this gives "0 page" in French but "0 pages" in English, and the plural in Portuguese
    // and Spanish too. Negative counts take the plural, -1 included.
    return count == 1 || (count == 0 && language == LocaleLanguage::French);
}

// Puts the count in front of rest, so %1 is the count and rest starts at %2. For French,
// MsgWrotePage, MsgWrotePages, 0 and {"a.pdf"}, the arguments become "0" and "a.pdf", the singular
// key is chosen, and the result is "0 page écrite dans a.pdf". Both keys get the same arguments
// and so must number their markers alike. With the count at %1 and markers ending at %9, rest has
// eight usable places.
std::string CountMessageIn(LocaleLanguage language, MessageKey singular, MessageKey plural, long long count,
                           std::initializer_list<std::string_view> rest)
{
    // Needs a name of its own, because the vector below holds a view into this string and not a
    // copy; a temporary would be gone before filled reads it. The digits are plain, without
    // thousands separators: 1200 gives "1200".
    const std::string number = std::to_string(count);
    // The braces make a vector of one view, the count. An initializer list cannot be extended, so
    // a vector is needed to join the count with rest.
    std::vector<std::string_view> arguments{number};
    // Appended after the count, which moves each entry one marker up: the first of rest becomes
    // %2. An empty rest adds nothing and leaves the count as the single argument.
    arguments.insert(arguments.end(), rest.begin(), rest.end());
    // The same language decides the form here and the text below. Taking them from different
    // languages could pair a count of 0 with the French rule and an English singular text, giving
    // "Wrote 0 page".
    const MessageKey key = TakesSingular(language, count) ? singular : plural;
    // The text is copied into a new string, so the result does not depend on number or arguments,
    // which end with this function.
    return filled(MessageTextIn(language, key), arguments.data(), arguments.size());
}

// The counted form of Message in the current language. Callers give the count as a number and
// leave it out of rest; giving it in both places would shift the other arguments by one, and the
// file name would no longer land on %2.
std::string CountMessage(MessageKey singular, MessageKey plural, long long count,
                         std::initializer_list<std::string_view> rest)
{
    // The current language is read once here and handed down by value, so the plural rule and the
    // text agree even if another thread changes the language during the call.
    return CountMessageIn(currentLanguage, singular, plural, count, rest);
}

// The key's name as it is spelled in the source, for error messages such as those of buildColumn.
// It uses neither the columns nor the current language, so buildColumn can call it while the
// columns are still being built. The pointer refers to a string literal: it stays valid for the
// whole run and must not be freed.
const char* MessageKeyName(MessageKey key)
{
// Turns one key of the list into its spelling in quotes followed by a comma, so that MsgNoPrinter
// becomes "MsgNoPrinter", ready to be an array element.
#define RELATA_MESSAGE_NAME(key) #key,
    // The names come from the key list itself, so a key added there gets its name without a change
    // here. A name is found by position, so the list's order has to match the numeric values of
    // the enum.
    static constexpr const char* kNames[] = {RELATA_MESSAGE_KEYS(RELATA_MESSAGE_NAME)};
#undef RELATA_MESSAGE_NAME
    // Unsigned, so that a negative value would become a very large index and fail the one
    // comparison below.
    const auto index = static_cast<std::size_t>(key);
    // A value outside the list gives "?" and not a null pointer, because buildColumn joins the
    // result to a std::string, which needs a real text.
    return index < std::size(kNames) ? kNames[index] : "?";
}

} // namespace relata
