// listaprecos-export writing the product table (-f xlsx or an .xlsx name),
// run as a process on a demo shop and read back by openpyxl.

#include "app/DemoShop.h"
#include "export/ExportOptions.h"
#include "app/ExportTool.h"

#include "tests/support/InstalledLocale.h"
#include "tests/support/ProductRowsFromSqlite.h"
#include "tests/support/WorkbookReadBack.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace relata {
namespace {

using testing::productRowsFromSqlite;
using testing::readWorkbookBack;

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class ProductTableExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkdir("tmp"));
        ASSERT_TRUE(QDir(folder.path()).mkdir("runtime"));
        QFile::setPermissions(path("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        DemoShop().write(path("loja.db"), DemoShopFormat::Sqlite, true);
        QFile aliases(path("aliases.ini"));
        ASSERT_TRUE(aliases.open(QIODevice::WriteOnly));
        aliases.write("[LOJASYS]\ndriver=sqlite\ndatabase=" + path("loja.db").toUtf8() + "\n");
    }

    QString path(const QString& name) const { return folder.filePath(name); }
    QString tempFolder() const { return folder.filePath("tmp"); }

    ToolRun run(const QStringList& arguments, const QString& locale = "pt_BR.UTF-8",
                const std::function<void()>& inChild = {}) const
    {
        ToolRun result;
        // a locale the machine lacks would run the tool in C without a word
        if (!test::requireInstalledLocale(locale.toStdString()))
            return result;
        QProcess process;
        if (inChild)
            process.setChildProcessModifier(inChild);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("TMPDIR", tempFolder());
        environment.insert("RELATA_ALIASES", path("aliases.ini"));
        environment.insert("LC_ALL", locale);
        environment.insert("XDG_RUNTIME_DIR", path("runtime")); // Qt's, else made in TMPDIR
        for (const QString& name : extraEnvironment.keys())
            environment.insert(name, extraEnvironment.value(name));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(LISTAPRECOS_EXPORT), arguments);
        if (!process.waitForFinished(120000))
            return result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    QStringList entries() const
    {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                             QDir::Name);
    }

    static QByteArray contents(const QString& name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folder;
    QProcessEnvironment extraEnvironment;
};

QJsonObject cell(const QJsonObject& sheet, int row, int column)
{
    return sheet.value("rows").toArray().at(row).toArray().at(column).toObject();
}

// Every product of the database, cell by cell, as the shop's accountant
// opens it: texts stay text with their leading zeros, prices are numbers to
// the cent, whatever decimal comma the user's locale has.
TEST_F(ProductTableExportTest, TheDemoShopsWorkbookHoldsEveryProductOfTheDatabase)
{
    struct Case {
        const char* locale;
        const char* sheet;
    };
    const Case cases[] = {
        {"pt_BR.UTF-8", "Tabela de produtos"},
        {"fr_FR.UTF-8", "Tableau des produits"},
    };
    const std::vector<ProductRow> expected = productRowsFromSqlite(path("loja.db"));
    const long long missing = std::count_if(expected.begin(), expected.end(), [](const ProductRow& r) { return !r.price; });
    ASSERT_GT(missing, 0) << "the demo shop has products without a price";
    for (const Case& c : cases) {
        const ToolRun result = run({path("lista.xlsx")}, c.locale);
        ASSERT_EQ(result.exitCode, 0) << c.locale << ": " << result.err.toStdString();
        EXPECT_EQ(result.out, QStringLiteral("Wrote %1 products to %2\n").arg(expected.size()).arg(path("lista.xlsx")))
            << c.locale;
        EXPECT_EQ(result.err, QStringLiteral("listaprecos-export: warning: %1 of %2 products have no price (empty, not a "
                                             "number, infinite or out of range in the database); their price cells "
                                             "are empty.\n")
                                  .arg(missing)
                                  .arg(expected.size()))
            << c.locale;

        const QJsonObject book = readWorkbookBack(path("lista.xlsx"));
        EXPECT_EQ(book["title"].toString(), QStringLiteral("Lista de Preços")) << c.locale;
        EXPECT_EQ(book["company"].toString(), QStringLiteral("Mercearia São José Ltda.")) << c.locale;
        EXPECT_FALSE(book["created"].toString().isEmpty()) << c.locale;
        const QJsonArray sheets = book["sheets"].toArray();
        ASSERT_EQ(sheets.size(), 1) << c.locale;
        const QJsonObject sheet = sheets.at(0).toObject();
        EXPECT_EQ(sheet["name"].toString(), QString::fromUtf8(c.sheet)) << c.locale;
        EXPECT_EQ(sheet["freeze"].toString(), QStringLiteral("A2")) << c.locale;
        EXPECT_EQ(sheet["filter"].toString(), QStringLiteral("A1:G%1").arg(expected.size() + 1)) << c.locale;
        const QJsonArray rows = sheet["rows"].toArray();
        ASSERT_EQ(rows.size(), static_cast<qsizetype>(expected.size() + 1)) << c.locale;
        const QStringList header = {"Grupo", "Codigo", "Descrição", "Cód. Barras", "Unid.", "Referência", "Preço Venda"};
        for (int column = 0; column < 7; ++column)
            EXPECT_EQ(cell(sheet, 0, column)["v"].toString(), header[column]) << c.locale;

        int leadingZeros = 0;
        for (int r = 0; r < static_cast<int>(expected.size()); ++r) {
            const ProductRow& row = expected[static_cast<std::size_t>(r)];
            const QString texts[] = {row.group, row.code, row.description, row.barcode, row.unit, row.reference};
            for (int column = 0; column < 6; ++column) {
                const QJsonObject field = cell(sheet, r + 1, column);
                if (texts[column].isEmpty()) {
                    ASSERT_TRUE(field["v"].isNull()) << c.locale << ", row " << r + 2 << " column " << column;
                    continue;
                }
                ASSERT_EQ(field["t"].toString(), QStringLiteral("s")) << c.locale << ", row " << r + 2 << " column " << column;
                ASSERT_EQ(field["v"].toString(), texts[column]) << c.locale << ", row " << r + 2 << " column " << column;
            }
            leadingZeros += row.code.startsWith(u'0');
            const QJsonObject price = cell(sheet, r + 1, 6);
            if (row.price) {
                ASSERT_EQ(price["t"].toString(), QStringLiteral("n")) << c.locale << ", row " << r + 2;
                ASSERT_DOUBLE_EQ(price["v"].toDouble(), *row.price) << c.locale << ", row " << r + 2;
                ASSERT_EQ(price["f"].toString(), QStringLiteral("#,##0.00")) << c.locale << ", row " << r + 2;
            } else {
                ASSERT_TRUE(price["v"].isNull()) << c.locale << ", row " << r + 2;
            }
        }
        EXPECT_GT(leadingZeros, 0) << c.locale;
    }
}

// The sheet is named in the user's language; the list's captions stay as the list writes them.
TEST_F(ProductTableExportTest, TheSheetIsNamedInTheUsersLanguage)
{
    struct Case {
        const char* locale;
        const char* sheet;
    };
    const Case cases[] = {
        {"es_ES.UTF-8", "Tabla de productos"},
        {"fr_FR.UTF-8", "Tableau des produits"},
        {"C.UTF-8", "Product table"},
    };
    for (const Case& c : cases) {
        const ToolRun result = run({"-q", "-f", "xlsx", path("tabela")}, c.locale);
        ASSERT_EQ(result.exitCode, 0) << c.locale << ": " << result.err.toStdString();
        const QJsonObject sheet = readWorkbookBack(path("tabela")).value("sheets").toArray().at(0).toObject();
        EXPECT_EQ(sheet["name"].toString(), QString::fromUtf8(c.sheet)) << c.locale;
        EXPECT_EQ(cell(sheet, 0, 2)["v"].toString(), QStringLiteral("Descrição")) << c.locale;
    }
}

// A CSV line as LibreOffice writes it: fields split at commas, a quoted field
// with its quotes doubled; quoted tells which fields were quoted (text cells).
QStringList csvFields(const QString& line, QList<bool>& quoted)
{
    QStringList fields;
    quoted.clear();
    QString field;
    bool inQuotes = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (inQuotes && c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
            field += c;
            ++i;
        } else if (c == u'"') {
            inQuotes = !inQuotes;
            wasQuoted = true;
        } else if (c == u',' && !inQuotes) {
            fields << field;
            quoted << wasQuoted;
            field.clear();
            wasQuoted = false;
        } else {
            field += c;
        }
    }
    fields << field;
    quoted << wasQuoted;
    return fields;
}

// The workbook as headless LibreOffice (Debian's libreoffice-calc-nogui)
// reads it, converted to CSV in a folder of its own: text cells quoted,
// numbers as they are (not as shown), UTF-8. The reader runs in C.UTF-8, so
// that its CSV has the point whatever locale the workbook was written in. Its
// own profile in the test's folder, a time limit, and one more try for a
// start-up that failed; anything it says about the file is a failure.
QStringList csvLinesByLibreOffice(const QString& workbook, const QString& profile, const QString& outFolder)
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty()) {
        ADD_FAILURE() << "LibreOffice is not installed: run scripts/setup.sh (Debian's libreoffice-calc-nogui package)";
        return {};
    }
    const QStringList arguments = {
        "-env:UserInstallation=" + QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded),
        "--headless", "--norestore", "--nologo", "--convert-to",
        "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true,false", "--outdir", outFolder, workbook};
    const QString csv = outFolder + u'/' + QFileInfo(workbook).completeBaseName() + QStringLiteral(".csv");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C.UTF-8");
    QString said;
    for (int attempt = 1; attempt <= 2 && !QFile::exists(csv); ++attempt) {
        QProcess office;
        office.setProcessEnvironment(environment);
        office.setProcessChannelMode(QProcess::MergedChannels);
        office.start(soffice, arguments);
        const bool ended = office.waitForFinished(120000);
        if (!ended)
            office.kill();
        office.waitForFinished();
        said = QString::fromUtf8(office.readAll());
    }
    if (!QFile::exists(csv)) {
        ADD_FAILURE() << "LibreOffice wrote no CSV of " << workbook.toStdString() << ": " << said.toStdString();
        return {};
    }
    for (const QString& line : said.split(u'\n', Qt::SkipEmptyParts)) {
        // Without Java (not installed with it) LibreOffice says so at every start; nothing about the file.
        if (!line.startsWith("convert ") && !line.contains("javaldx"))
            ADD_FAILURE() << "LibreOffice said: " << line.toStdString();
    }
    QFile file(csv);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// LibreOffice converts the demo shop's workbook to CSV without a word about
// the file, and its cells are the database's: codes and references stay text
// with their leading zeros, prices are the numbers to the cent, whatever
// decimal comma the user's locale has where the workbook is written.
TEST_F(ProductTableExportTest, LibreOfficeReadsTheDemoShopsWorkbookAsTheDatabaseHoldsIt)
{
    const std::vector<ProductRow> expected = productRowsFromSqlite(path("loja.db"));
    for (const QString locale : {"pt_BR.UTF-8", "fr_FR.UTF-8"}) {
        const std::string name = locale.toStdString();
        const QString workbook = path("lista-" + locale.left(5) + ".xlsx");
        ASSERT_EQ(run({"-q", workbook}, locale).exitCode, 0) << name;
        const QStringList lines = csvLinesByLibreOffice(workbook, path("libreoffice"), path("csv"));
        ASSERT_EQ(lines.size(), static_cast<qsizetype>(expected.size() + 1)) << name;
        QList<bool> quoted;
        EXPECT_EQ(csvFields(lines[0], quoted), (QStringList{"Grupo", "Codigo", "Descrição", "Cód. Barras", "Unid.",
                                                           "Referência", "Preço Venda"}))
            << name;
        int leadingZeros = 0;
        for (std::size_t r = 0; r < expected.size(); ++r) {
            const ProductRow& row = expected[r];
            const QStringList fields = csvFields(lines[static_cast<qsizetype>(r) + 1], quoted);
            ASSERT_EQ(fields.size(), 7) << name << ", row " << r + 2;
            const QString texts[] = {row.group, row.code, row.description, row.barcode, row.unit, row.reference};
            for (int column = 0; column < 6; ++column) {
                ASSERT_EQ(fields[column], texts[column]) << name << ", row " << r + 2 << " column " << column;
                ASSERT_EQ(quoted[column], !texts[column].isEmpty()) << name << ", row " << r + 2 << " column " << column;
            }
            leadingZeros += row.code.startsWith(u'0');
            ASSERT_FALSE(quoted[6]) << name << ", row " << r + 2 << ": the price is not a number";
            if (row.price)
                ASSERT_DOUBLE_EQ(fields[6].toDouble(), *row.price) << name << ", row " << r + 2;
            else
                ASSERT_TRUE(fields[6].isEmpty()) << name << ", row " << r + 2;
        }
        EXPECT_GT(leadingZeros, 0);
    }
}

// A page file holds no products and the table no pages: both are refused
// before anything is read or written.
TEST_F(ProductTableExportTest, PagesAndProductsDoNotMix)
{
    struct Case {
        QStringList arguments;
        QString error;
    };
    const Case cases[] = {
        {{"--from", "lista.rpf", "t.xlsx"},
         "A page file holds pages, not products: the product table (xlsx) is made from the shop's database. Leave "
         "out --from lista.rpf."},
        {{"-p", "2-3", "-f", "xlsx", "t"},
         "The product table (xlsx) holds every product; it has no pages to choose. Leave out -p."},
        {{"--compress", "t.xlsx"}, "--compress is for PDF documents (.pdf or -f pdf), not for xlsx."},
    };
    for (const Case& c : cases) {
        const ExportCommandLine line = ParseExportArguments(QStringList{"listaprecos-export"} + c.arguments);
        EXPECT_EQ(line.action, ExportCommandLine::Refuse) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.error, c.error);
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(result.err.startsWith("listaprecos-export: " + c.error)) << result.err.toStdString();
    }
    EXPECT_EQ(entries(), (QStringList{"aliases.ini", "loja.db", "runtime", "tmp"}));
}

// The product tables, the help and usage errors need no drawing: the tool
// gives them without loading Qt's GUI libraries or the font configuration
// (a third of its memory). A page run loads them, in the page writers'
// program, which shows that the loader's report is read.
TEST_F(ProductTableExportTest, TheProductTablesLoadNoDrawingLibraries)
{
    struct Case {
        QStringList arguments;
        int exitCode;
        bool drawing; // Qt Gui and fontconfig loaded
    };
    const Case cases[] = {
        {{"--help"}, 0, false},
        {{"-f", "foo", "x"}, 2, false},
        {{"-q", path("t.xlsx")}, 0, false},
        {{"-q", "-f", "phone", path("t.html")}, 0, false},
        {{"-q", path("t.pdf")}, 0, true},
    };
    extraEnvironment.insert("LD_DEBUG", "libs"); // the loader names every library it initialises
    for (const Case& c : cases) {
        const std::string name = c.arguments.join(' ').toStdString();
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << name;
        EXPECT_TRUE(result.err.contains("calling init: ")) << name;
        for (const QString library : {"libQt6Gui.so", "libQt6Widgets.so", "libQt6PrintSupport.so", "libfontconfig.so"}) {
            const QRegularExpression loaded("calling init: \\S*/" + QRegularExpression::escape(library));
            EXPECT_EQ(result.err.contains(loaded), c.drawing) << name << ": " << library.toStdString();
        }
    }
}

// The libraries a program's dynamic section names (its NEEDED entries, as
// readelf -d shows them): "libQt6Core.so.6", ...; empty after a failure
// added to the test.
QStringList neededLibraries(const QString& program)
{
    const QString readelf = QStandardPaths::findExecutable("readelf");
    if (readelf.isEmpty()) {
        ADD_FAILURE() << "readelf (binutils) is not installed; it reads which libraries a program links";
        return {};
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C"); // its report's words untranslated, as the pattern reads them
    process.setProcessEnvironment(environment);
    process.start(readelf, {"-d", "-W", program});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        ADD_FAILURE() << "readelf -d " << program.toStdString() << " failed: "
                      << process.readAllStandardError().toStdString();
        return {};
    }
    static const QRegularExpression needed(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
    QStringList libraries;
    for (auto match = needed.globalMatch(QString::fromUtf8(process.readAllStandardOutput())); match.hasNext();)
        libraries << match.next().captured(1);
    return libraries;
}

// The front program links the foundation, the database and the tables only,
// and so names none of Qt's drawing libraries; the page writers' program
// beside it names them, which shows the dynamic section is read. The front is
// linked with every library it is given named in that section, so this reads
// its link line: nothing drops an unused Qt Gui from it to hide one.
TEST_F(ProductTableExportTest, TheFrontProgramLinksNoDrawingLibraries)
{
    const QString front = QStringLiteral(LISTAPRECOS_EXPORT);
    const QString pages = QFileInfo(front).dir().filePath("listaprecos-export-pages");
    struct Case {
        QString program;
        bool drawing; // links Qt Gui, Qt Widgets and Qt Print Support
    };
    const Case cases[] = {{front, false}, {pages, true}};
    for (const Case& c : cases) {
        const std::string name = QFileInfo(c.program).fileName().toStdString();
        const QStringList libraries = neededLibraries(c.program);
        EXPECT_TRUE(libraries.contains("libQt6Core.so.6")) << name << ": " << libraries.join(' ').toStdString();
        for (const QString library : {"libQt6Gui.so.6", "libQt6Widgets.so.6", "libQt6PrintSupport.so.6"})
            EXPECT_EQ(libraries.contains(library), c.drawing) << name << ": " << library.toStdString();
    }
}

// Copied without the page writers' program, the tool still writes the
// product tables, and says what is missing for pages instead of failing
// without a word.
TEST_F(ProductTableExportTest, WithoutThePageWritersTheToolSaysWhatIsMissing)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir("alone"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(LISTAPRECOS_EXPORT), path("alone/listaprecos-export")));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("RELATA_ALIASES", path("aliases.ini"));
    environment.insert("LC_ALL", "C.UTF-8"); // the message in English
    process.setProcessEnvironment(environment);
    for (const QString& output : {path("t.xlsx"), path("t.pdf")}) {
        process.start(path("alone/listaprecos-export"), {"-q", output});
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        if (output.endsWith(".xlsx")) {
            EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
            EXPECT_TRUE(QFile::exists(output));
            continue;
        }
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_TRUE(err.startsWith("listaprecos-export: the page writers' program ")) << err.toStdString();
        EXPECT_TRUE(err.contains("listaprecos-export-pages cannot be started (No such file or directory). "
                                 "Reinstall listaprecos."))
            << err.toStdString();
        EXPECT_FALSE(QFile::exists(output));
    }
}

TEST_F(ProductTableExportTest, AnXlsxNameOrFormatChoosesTheWorkbook)
{
    const ExportTool tool; // registers the page writers, among which .xls
    struct Case {
        QStringList arguments;
        QString format;
        QString output;
    };
    const Case cases[] = {
        {{"lista.xlsx"}, "xlsx", "lista.xlsx"},
        {{"LISTA.XLSX"}, "xlsx", "LISTA.XLSX"},
        {{"-f", "xlsx", "tabela"}, "xlsx", "tabela"},
        {{"-f", "xlsx", "-"}, "xlsx", "-"},
        {{"lista.xls"}, "xls", "lista.xls"},
    };
    for (const Case& c : cases) {
        const ExportCommandLine line = ParseExportArguments(QStringList{"listaprecos-export"} + c.arguments);
        ASSERT_EQ(line.action, ExportCommandLine::Run) << line.error.toStdString();
        EXPECT_EQ(line.options.format, c.format) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.options.output, c.output);
        EXPECT_EQ(line.options.productTable(), c.format == "xlsx");
    }
}

// A workbook that cannot be finished (here a file-size limit, as a full disk)
// leaves the old file as it was and nothing beside it or in the temporary folder.
TEST_F(ProductTableExportTest, AFailedWorkbookLeavesTheOldFileAlone)
{
    QFile old(path("lista.xlsx"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    const QStringList before = entries();
    const ToolRun result = run({"-q", path("lista.xlsx")}, "pt_BR.UTF-8", [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{8000, 8000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(result.exitCode, 3) << result.err.toStdString();
    EXPECT_TRUE(result.err.startsWith("listaprecos-export: " + path("lista.xlsx") + ": ")) << result.err.toStdString();
    EXPECT_EQ(contents(path("lista.xlsx")), "old contents");
    EXPECT_EQ(entries(), before);
    EXPECT_TRUE(QDir(tempFolder()).isEmpty());

    const ToolRun noFolder = run({"-q", path("no/such/folder/lista.xlsx")});
    EXPECT_EQ(noFolder.exitCode, 3);
    EXPECT_TRUE(noFolder.err.contains(path("no/such/folder/lista.xlsx"))) << noFolder.err.toStdString();
}

} // namespace
} // namespace relata
