#include "app/ExportTool.h"

#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "platform/Exception.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>

namespace relata {
namespace {

const QString kPageFileFormat = QStringLiteral("rpf");

QString message(const std::exception& error)
{
    return QString::fromStdString(error.what());
}

// "FROM-TO" or a single page "N"; pages count from 1.
bool parseRange(const QString& text, int& from, int& to)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*(\d{1,9})\s*(?:-\s*(\d{1,9})\s*)?$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    from = match.captured(1).toInt();
    to = match.captured(2).isEmpty() ? from : match.captured(2).toInt();
    return from >= 1 && to >= from;
}

} // namespace

int ExportTool::run(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    Options options;
    QString error;
    QString usage;
    bool helpAsked = false;
    if (!parse(arguments, options, error, usage, helpAsked)) {
        err << "listaprecos-export: " << error << "\n\n" << usage;
        err.flush();
        return UsageError;
    }
    if (helpAsked) {
        out << usage;
        out.flush();
        return Done;
    }
    const int result = exportPageFile(options, out, err);
    out.flush();
    err.flush();
    return result;
}

bool ExportTool::parse(const QStringList& arguments, Options& options, QString& error, QString& usage,
                       bool& helpAsked)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the price list, or the pages of a report page file, "
                                                    "to a file without opening a window."));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Shows this help."));
    const QCommandLineOption formatOption(QStringList{QStringLiteral("f"), QStringLiteral("format")},
                                          QStringLiteral("Output format (rpf). Default: the output's extension."),
                                          QStringLiteral("FORMAT"));
    const QCommandLineOption pagesOption(QStringList{QStringLiteral("p"), QStringLiteral("pages")},
                                         QStringLiteral("Only pages FROM to TO, counting from 1."),
                                         QStringLiteral("FROM-TO"));
    const QCommandLineOption fromOption(QStringLiteral("from"), QStringLiteral("Takes the pages from a report page file."),
                                        QStringLiteral("PAGEFILE"));
    const QCommandLineOption quietOption(QStringList{QStringLiteral("q"), QStringLiteral("quiet")},
                                         QStringLiteral("Prints nothing but errors."));
    parser.addOptions({helpOption, formatOption, pagesOption, fromOption, quietOption});
    parser.addPositionalArgument(QStringLiteral("OUTPUT"), QStringLiteral("The file to write."));
    usage = parser.helpText();

    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    if (parser.isSet(helpOption)) {
        helpAsked = true;
        return true;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1) {
        error = positional.isEmpty() ? QStringLiteral("Name the OUTPUT file.")
                                     : QStringLiteral("Name one OUTPUT file, not %1.").arg(positional.size());
        return false;
    }
    options.output = positional.front();
    options.quiet = parser.isSet(quietOption);
    options.format = parser.isSet(formatOption) ? parser.value(formatOption).toLower()
                                                : QFileInfo(options.output).suffix().toLower();
    if (options.format.startsWith(QLatin1Char('.')))
        options.format.remove(0, 1);
    if (parser.isSet(pagesOption) && !parseRange(parser.value(pagesOption), options.fromPage, options.toPage)) {
        error = QStringLiteral("The page range \"%1\" is not FROM-TO with 1 <= FROM <= TO.")
                    .arg(parser.value(pagesOption));
        return false;
    }
    if (options.format != kPageFileFormat) {
        error = options.format.isEmpty()
            ? QStringLiteral("Give the format with -f or an OUTPUT name ending in .rpf.")
            : QStringLiteral("The format \"%1\" is not available yet; this version writes rpf only.")
                  .arg(options.format);
        return false;
    }
    if (!parser.isSet(fromOption)) {
        error = QStringLiteral("Building the price list from the database is not available yet; "
                               "give the pages with --from PAGEFILE.");
        return false;
    }
    options.pageFile = parser.value(fromOption);
    return true;
}

int ExportTool::exportPageFile(const Options& options, QTextStream& out, QTextStream& err)
{
    auto storage = TRLGraphicStorage::Create();
    try {
        storage->LoadFromFile(options.pageFile);
    } catch (const std::exception& error) {
        err << "listaprecos-export: " << message(error) << "\n";
        return InputFailed;
    }
    int exitCode = Done;
    const auto selected = selectPages(storage, options, err, exitCode);
    if (!selected)
        return exitCode;
    try {
        selected->SaveToFile(options.output);
    } catch (const std::exception& error) {
        err << "listaprecos-export: " << message(error) << "\n";
        return OutputFailed;
    }
    if (!options.quiet)
        out << "Wrote " << selected->PageCount() << " pages to " << options.output << "\n";
    return Done;
}

std::shared_ptr<TRLGraphicStorage> ExportTool::selectPages(const std::shared_ptr<TRLGraphicStorage>& storage,
                                                            const Options& options, QTextStream& err, int& exitCode)
{
    if (options.fromPage == 0)
        return storage;
    const int count = storage->PageCount();
    if (options.fromPage > count) {
        err << "listaprecos-export: " << options.pageFile << " has " << count << " pages; page " << options.fromPage
            << " is not among them.\n";
        exitCode = UsageError;
        return nullptr;
    }
    auto selected = TRLGraphicStorage::Create();
    selected->SetProperties(storage->Properties());
    const int last = std::min(options.toPage, count);
    for (int number = options.fromPage; number <= last; ++number) {
        const auto page = storage->GetPage(number - 1);
        if (!page) {
            err << "listaprecos-export: " << options.pageFile << ": page " << number << " cannot be read.\n";
            exitCode = InputFailed;
            return nullptr;
        }
        try {
            selected->Add(page);
        } catch (const std::exception& error) {
            err << "listaprecos-export: " << message(error) << "\n";
            exitCode = OutputFailed;
            return nullptr;
        }
    }
    return selected;
}

} // namespace relata
