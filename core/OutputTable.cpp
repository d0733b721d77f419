/*
 * Keeps the fixed list of outputs and answers lookups in it by name, by format word and by file
 * name. Each search walks the list from the top and returns the first match, so the order of the
 * entries settles ties. The list is built at the first lookup and stays unchanged after that, so
 * the pointers and references handed out remain valid for the rest of the run.
 */
#include "core/OutputTable.h"

#include <QFileInfo>

namespace relata {
namespace {

const QString kNoPictureBeside = QStringLiteral(
    "A web page may have picture files beside it and cannot go to standard output; name an OUTPUT file.");
const QString kNoImageStream =
    QStringLiteral("Page images are one file per page and cannot go to standard output; name an OUTPUT file.");

std::vector<OutputEntry> programOutputs()
{
    // The two page options go together; an entry without any options, such as pdf-send, has 0 here
    // and accepts no flag.
    const unsigned pages = OptPageRange | OptPageFile;
    return {
        {.name = "xls", .formatWord = "xls", .extensions = {".xls"}, .extensionDecides = true,
         .options = pages | OptXlsNumbers, .inSaveList = true},
        {.name = "pdf", .formatWord = "pdf", .extensions = {".pdf"}, .extensionDecides = true,
         .options = pages | OptCompress | OptEmbedFonts, .inSaveList = true},
        // The PDF made to be sent: chosen in the list, never by ".pdf" alone.
        {.name = "pdf-send", .extensions = {".pdf"}, .inSaveList = true},
        {.name = "htm", .formatWord = "htm", .extensions = {".htm", ".html"}, .extensionDecides = true,
         .options = pages | OptHtmlPages, .inSaveList = true, .noStandardOutput = kNoPictureBeside},
        {.name = "rpf", .formatWord = "rpf", .extensions = {".rpf"}, .extensionDecides = true, .options = pages,
         .inSaveList = true},
        {.name = "png", .formatWord = "png", .extensions = {".png"}, .extensionDecides = true,
         .options = pages | OptZoom, .noStandardOutput = kNoImageStream},
        {.name = "xlsx", .formatWord = "xlsx", .extensions = {".xlsx"}, .extensionDecides = true,
         .source = OutputSource::Products, .inSaveList = true, .caption = MessageKey::MsgProductTableWorkbook},
        // ".html" stays the page writer's: the phone page is written only when chosen.
        {.name = "phone", .formatWord = "phone", .extensions = {".html", ".htm"}, .source = OutputSource::Products,
         .inSaveList = true, .caption = MessageKey::MsgProductTablePhonePage},
        {.name = "print", .source = OutputSource::Printer, .options = pages | OptCopies},
    };
}

} // namespace

bool OutputEntry::claims(const QString& fileName) const
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    // The dot stays in, as in the table: "list.old.XLS" gives ".XLS", which matches ".xls". A name
    // ending in a dot gives "." and matches nothing.
    const QString extension = fileName.mid(dot);
    for (const QString& own : extensions) {
        if (own.compare(extension, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

const std::vector<OutputEntry>& OutputTable()
{
    static const std::vector<OutputEntry> table = programOutputs();
    return table;
}

const OutputEntry* OutputNamed(const QString& name)
{
    for (const OutputEntry& entry : OutputTable()) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

const OutputEntry* OutputOfFormatWord(const QString& word)
{
    // pdf-send and print have an empty format word, so an empty word would otherwise match
    // pdf-send.
    if (word.isEmpty())
        return nullptr;
    for (const OutputEntry& entry : OutputTable()) {
        if (entry.formatWord.compare(word, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    // Extensions come second: "html" is no entry's format word, so it becomes ".html" here and
    // finds htm. The phone entry is passed over because its extensions do not decide.
    for (const OutputEntry& entry : OutputTable()) {
        if (entry.extensionDecides && !entry.formatWord.isEmpty() && entry.claims(QLatin1Char('.') + word))
            return &entry;
    }
    return nullptr;
}

const OutputEntry* OutputDecidedBy(const QString& fileName)
{
    if (QFileInfo(fileName).suffix().isEmpty())
        return nullptr;
    for (const OutputEntry& entry : OutputTable()) {
        if (entry.extensionDecides && entry.claims(fileName))
            return &entry;
    }
    return nullptr;
}

const OutputEntry& PageFileOutput()
{
    // The pointer is not checked, so an entry named rpf must stay in the table.
    return *OutputNamed(QStringLiteral("rpf"));
}

} // namespace relata
