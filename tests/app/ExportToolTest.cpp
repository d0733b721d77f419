// listaprecos-export run as a process, as a user or a script would.

#include "app/DemoShop.h"
#include "export/ProgramVersion.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "core/TempFiles.h"
#include "tests/filters/PdfTestSupport.h"
#include "tests/filters/XlsTestSupport.h"
#include "tests/support/InstalledLocale.h"
#include "tests/support/ProductRowsFromSqlite.h"
#include "tests/support/WorkbookReadBack.h"
#include "tests/support/RunLengthBitmap.h"
#include "tests/support/ChildOutputFaults.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QRegularExpression>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <clocale>
#include <csignal>
#include <locale.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace relata {
namespace {

// The tool's closing line after writing count pages to output.
QString wrotePages(std::size_t count, const QString& output)
{
    // One page gives "Wrote 1 page to ..." and any other count "pages". The last two texts are put
    // in by a single call of arg, so a percent sign with a digit inside the path is not taken for
    // another place marker.
    return QStringLiteral("Wrote %1 %2 to %3\n").arg(count).arg(count == 1 ? "page" : "pages", output);
}

// What a finished run of the tool left behind: its exit status and both output streams.
struct ToolRun {
    // Stays -1 when the tool did not finish in time, and becomes -2 when it ended by a signal.
    // Neither equals a status the tests expect.
    int exitCode = -1;
    QString out;
    QString err;
    // Standard output byte for byte. The tests of piped PDF and page files need it, because
    // decoding as UTF-8 would change bytes that are not valid text.
    QByteArray rawOut;
};

// Gives each test a folder of its own with lista.rpf, a page file of four pages, and the
// subfolders tmp and runtime. Tests that compare entries() with a fixed list count on exactly
// these three names, so anything added in SetUp must be added to those lists.
class ExportToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkdir("tmp"));
        ASSERT_TRUE(QDir(folder.path()).mkdir("runtime"));
        // Qt expects the runtime folder to be open to its owner only and otherwise complains on
        // standard error, which several tests require to be empty.
        QFile::setPermissions(runtimeFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        previous = qgetenv("TMPDIR");
        // The test process builds page files itself, so its own temporary files are moved to the
        // test's folder before they are initialised. The tool gets the same folder through its
        // environment in start().
        qputenv("TMPDIR", tempFolder().toLocal8Bit());
        InitializeTempFiles();
        // Written last, as it needs the temporary files set up above.
        writePageFile(path("lista.rpf"), 4);
    }
    // Undoes SetUp in reverse: temporary files are finalised while TMPDIR still names the test's
    // folder, and the folder itself goes later, with the fixture.
    void TearDown() override
    {
        FinalizeTempFiles();
        qputenv("TMPDIR", previous);
    }

    // An absolute path inside the test's folder; the name may lead into a subfolder and need not
    // exist.
    QString path(const QString& name) const { return folder.filePath(name); }
    QString tempFolder() const { return folder.filePath("tmp"); }
    QString runtimeFolder() const { return folder.filePath("runtime"); }

    // Writes a page file whose pages carry the texts "page 1", "page 2" and so on. Tests read
    // these numbers back to tell which pages reached an output. With pages 0 the file is valid but
    // holds no page.
    static void writePageFile(const QString& name, int pages)
    {
        auto storage = TRLGraphicStorage::Create();
        storage->SetTitle("Lista");
        for (int i = 0; i < pages; ++i) {
            auto page = std::make_shared<TRLGraphicSurface>();
            page->SetWidth(794);
            page->SetHeight(1123);
            // Each page holds this one text as its object 0, on which the page range and workbook
            // tests rely.
            page->TextRectEx({10, 10, 200, 30}, 10, 10, "page " + std::to_string(i + 1), 1, 1, 5);
            storage->Add(page);
        }
        storage->SaveToFile(name);
    }

    // Creates the file or replaces its contents. A failed assertion leaves only this function, so
    // the test itself goes on.
    static void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Gives no bytes both for an empty file and for one that cannot be opened. Tests that need the
    // difference ask QFile::exists as well.
    static QByteArray contents(const QString& name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Runs the tool without a display and with its own temporary folder.
    // Without a runtime folder, as on a server with no desktop session, when asked.
    ToolRun run(const QStringList& arguments, bool withRuntimeFolder = true,
                const std::function<void()>& inChild = {}) const
    {
        QProcess process;
        // The modifier runs in the child between fork and exec. Limits and signal settings made
        // there hold for the tool and leave the test process alone.
        if (inChild)
            process.setChildProcessModifier(inChild);
        start(process, arguments, withRuntimeFolder);
        ToolRun result;
        // After a minute the result is returned with exitCode still -1, and the destructor of
        // QProcess kills the tool, so a hanging run fails its test instead of blocking the suite.
        if (!process.waitForFinished(60000))
            return result;
        // exitCode() means nothing after a crash, so an end by signal is given its own value, -2.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        result.rawOut = process.readAllStandardOutput();
        result.out = QString::fromUtf8(result.rawOut);
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    // Starts the tool and returns at once. run() waits for it, while the test that kills the tool
    // needs it still running.
    void start(QProcess& process, const QStringList& arguments, bool withRuntimeFolder = true) const
    {
        // Starts from the test's current environment, so a variable set with qputenv just before a
        // run reaches the tool.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.insert("TMPDIR", tempFolder());
        // Without a demo shop the tool is pointed at a file that does not exist, so the aliases of
        // the machine cannot slip in.
        environment.insert("RELATA_ALIASES", aliases.isEmpty() ? path("no-aliases.ini") : aliases);
        // English texts and the system's reasons in English, whatever the machine's
        // locale; a test in the user's locale sets its own
        environment.insert("LC_ALL", "C.UTF-8");
        // Qt keeps its runtime folder there, or makes one in TMPDIR.
        if (withRuntimeFolder)
            environment.insert("XDG_RUNTIME_DIR", runtimeFolder());
        else
            environment.remove("XDG_RUNTIME_DIR");
        // Applied last, so that a test can replace the settings above, LC_ALL among them.
        for (auto setting = extraEnvironment.cbegin(); setting != extraEnvironment.cend(); ++setting)
            environment.insert(setting.key(), setting.value());
        process.setProcessEnvironment(environment);
        // The macro has to be a string literal with the tool's path, since QStringLiteral takes
        // nothing else.
        process.start(QStringLiteral(LISTAPRECOS_EXPORT), arguments);
    }

    // Lists hidden and special entries too. A forgotten partial file or hidden folder therefore
    // shows up in the comparisons. Sorted by name, so the result can be compared with a written
    // list.
    QStringList entries() const
    {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                             QDir::Name);
    }

    // A demo shop of products for the tool's LOJASYS.
    void useDemoShop(std::int64_t products)
    {
        DemoShopOptions options;
        options.products = products;
        // The last argument lets a database already in the folder be replaced.
        DemoShop(options).write(path("loja.db"), DemoShopFormat::Sqlite, true);
        // Runs before this call still see no aliases file; runs after it find the shop. One test
        // uses this order to try both.
        aliases = path("aliases.ini");
        writeFile(aliases, "[LOJASYS]\ndriver=sqlite\ndatabase=" + path("loja.db").toUtf8() + "\n");
    }

    // Removed with everything in it when the fixture is destroyed, after TearDown.
    QTemporaryDir folder;
    // The value of TMPDIR before the test, put back by TearDown.
    QByteArray previous;
    // The aliases file for the tool. Empty means that start() names one that does not exist.
    QString aliases;
    QMap<QString, QString> extraEnvironment; // for every run after it is set
};

TEST_F(ExportToolTest, ConvertsAPageFileToAPageFile)
{
    const ToolRun result = run({"--from", path("lista.rpf"), path("copy.rpf")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, "Wrote 4 pages to " + path("copy.rpf") + "\n");
    EXPECT_TRUE(result.err.isEmpty());
    // A page file read and written again must be the same byte for byte, so the conversion may add
    // nothing that varies, such as a time.
    EXPECT_EQ(contents(path("copy.rpf")), contents(path("lista.rpf")));
    EXPECT_TRUE(QDir(tempFolder()).isEmpty()) << "the cache file is gone";

    // The format's name is taken in any case. The ending .out names no format, so -f decides and
    // the name stays as given.
    const ToolRun quiet = run({"-q", "-f", "RPF", "--from", path("lista.rpf"), path("copy.out")});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err.toStdString();
    EXPECT_TRUE(quiet.out.isEmpty());
    EXPECT_EQ(contents(path("copy.out")), contents(path("lista.rpf")));
}

TEST_F(ExportToolTest, WithoutAFormatTheOutputIsAPageFile)
{
    struct Case {
        QString output;
        QString written;
    };
    // A bare name gets .rpf, while an unknown ending such as .dat is kept as it is.
    const Case cases[] = {{"semextensao", "semextensao.rpf"}, {"lista.dat", "lista.dat"}};
    for (const Case& c : cases) {
        const ToolRun result = run({"-q", "--from", path("lista.rpf"), path(c.output)});
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(contents(path(c.written)), contents(path("lista.rpf"))) << c.written.toStdString();
    }
}

TEST_F(ExportToolTest, PageImagesAreDrawnAtTheZoomAsked)
{
    // The size is that of each expected image, in pixels.
    struct Case {
        QStringList extra;
        QString output;
        QStringList expectedFiles;
        QSize size;
    };
    // Images are numbered by the page in the source, so -p 2-3 gives -2 and -3. At 50% the page of
    // 794 x 1123 becomes 397 x 562, as the half pixel of 561.5 is rounded up.
    const Case cases[] = {
        {{"-p", "2-3"}, "lista.png", {"lista-2.png", "lista-3.png"}, {794, 1123}},
        {{"-f", "png", "--zoom", "50%"}, "meia", {"meia-1.png", "meia-2.png", "meia-3.png", "meia-4.png"}, {397, 562}},
    };
    for (const Case& c : cases) {
        const ToolRun result = run(c.extra + QStringList{"-q", "--from", path("lista.rpf"), path(c.output)});
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        for (const QString& file : c.expectedFiles) {
            const QImage image(path(file));
            ASSERT_FALSE(image.isNull()) << file.toStdString();
            EXPECT_EQ(image.size(), c.size) << file.toStdString();
            // The corner holds no text, so white there shows that the background is painted.
            EXPECT_EQ(image.pixelColor(0, 0), Qt::white) << file.toStdString();
            // Counts the pixels that are not white in the top left of the page. At full size that
            // is 56 rows by 264 columns, which takes in the text at 10, 10, and the area shrinks
            // with the zoom.
            int ink = 0;
            for (int y = 0; y < image.height() / 20; ++y) {
                for (int x = 0; x < image.width() / 3; ++x)
                    ink += image.pixelColor(x, y) != Qt::white;
            }
            EXPECT_GT(ink, 10) << "the page's text shows in " << file.toStdString();
        }
    }
}

TEST_F(ExportToolTest, PageRangeKeepsThosePagesAsTheyWere)
{
    // The range ends past the last page and is cut there: pages 2 to 9 of four leave 2, 3 and 4.
    const ToolRun result = run({"-q", "-p", "2-9", "--from", path("lista.rpf"), path("part.rpf")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    auto whole = TRLGraphicStorage::Create();
    whole->LoadFromFile(path("lista.rpf"));
    auto part = TRLGraphicStorage::Create();
    part->LoadFromFile(path("part.rpf"));
    ASSERT_EQ(part->PageCount(), 3);
    EXPECT_EQ(part->Title(), "Lista");
    for (int i = 0; i < 3; ++i) {
        // The cast relies on writePageFile, which puts a single text object on each page.
        const auto& text = static_cast<const TRLTextObject&>(part->GetPage(i)->Objects(0));
        // Index 0 of the part is page 2 of the whole, hence i + 2.
        EXPECT_EQ(text.Text, "page " + std::to_string(i + 2));
    }
}

TEST_F(ExportToolTest, ExitCodesTellWhatWentWrong)
{
    QFile damaged(path("damaged.rpf"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The first 100 bytes only, so reading starts and then runs out of data.
    damaged.write(contents(path("lista.rpf")).left(100));
    damaged.close();
    writePageFile(path("empty.rpf"), 0);
    // Nobody writes to this FIFO, so a plain open for reading would wait without end. The tool has
    // to look at the kind of file first.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.rpf")).constData(), 0600), 0);

    // The arguments of a run, the exit status it must give and a part of its message on standard
    // error.
    struct Case {
        const char* name;
        QStringList arguments;
        int exitCode;
        QString inMessage;
    };
    // Status 2 stands for a command line that cannot be carried out, 1 for a fault of the input
    // and 3 for a fault of the output. A missing folder gives 3 for the PDF and for the page file
    // alike.
    const Case cases[] = {
        {"no output", {"--from", path("lista.rpf")}, 2, "Name the OUTPUT file"},
        {"two outputs", {"--from", path("lista.rpf"), "a.rpf", "b.rpf"}, 2, "Name one OUTPUT file"},
        {"unknown option", {"--colour", "x.rpf"}, 2, "Unknown option"},
        {"unknown format", {"-f", "doc", "--from", path("lista.rpf"), path("noextension")}, 2,
         "\"doc\" is not one this tool writes (xls, pdf, htm, rpf, png, xlsx, phone)"},
        {"range holding no page", {"-p", "0", "--from", path("lista.rpf"), path("x.pdf")}, 2, "holds no page"},
        {"pdf range past the end", {"-p", "5-", "--from", path("lista.rpf"), path("x.pdf")}, 2, "has 4 pages"},
        {"pdf output folder missing", {"--from", path("lista.rpf"), path("no/x.pdf")}, 3, path("no/x.pdf")},
        {"no alias for the price list", {path("x.rpf")}, 1, "no-aliases.ini"},
        {"zoom out of range", {"--zoom", "0", "--from", path("lista.rpf"), path("x.png")}, 2, "zoom \"0\""},
        {"range backwards", {"-p", "3-1", "--from", path("lista.rpf"), path("x.rpf")}, 2, "page range \"3-1\""},
        {"range not numbers", {"-p", "a-b", "--from", path("lista.rpf"), path("x.rpf")}, 2, "page range"},
        {"range past the end", {"-p", "7-8", "--from", path("lista.rpf"), path("x.rpf")}, 2, "has 4 pages"},
        {"missing input", {"--from", path("none.rpf"), path("x.rpf")}, 1, "Cannot open " + path("none.rpf")},
        {"damaged input", {"--from", path("damaged.rpf"), path("x.rpf")}, 1, path("damaged.rpf") + ": "},
        {"output folder missing", {"--from", path("lista.rpf"), path("no/x.rpf")}, 3, path("no/x.rpf")},
        {"no pages", {"--from", path("empty.rpf"), path("x.pdf")}, 1, path("empty.rpf") + " holds no pages"},
        {"input a FIFO", {"--from", path("fifo.rpf"), path("x.pdf")}, 1, "it is not a file but a FIFO"},
    };
    for (const Case& c : cases) {
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name << ": " << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(c.inMessage)) << c.name << ": " << result.err.toStdString();
        // The usage is expected only where the command line alone shows the error. That a range
        // such as 5- or 7-8 passes the end is known only once the page file has been read. Cases
        // with an argument 0 are left out as well.
        if (c.exitCode == 2 && !c.arguments.contains("7-8") && !c.arguments.contains("5-") && !c.arguments.contains("0")) {
            EXPECT_TRUE(result.err.contains("Usage:")) << c.name << ": usage goes with a usage error";
        }
        EXPECT_TRUE(result.out.isEmpty()) << c.name;
    }
    // The failing cases share the names x.rpf and x.pdf, so one look at the end shows that none of
    // them left a file.
    EXPECT_FALSE(QFile::exists(path("x.rpf")));
    EXPECT_FALSE(QFile::exists(path("x.pdf")));
    EXPECT_TRUE(QDir(tempFolder()).isEmpty());
}

// The text pdftotext reads from a PDF, or "<no pdftotext>" when it is not installed.
std::string pdfText(const QString& file)
{
    // The program is looked for on the PATH, so a test can either skip or see the placeholder text
    // when it is missing.
    const QString program = QStandardPaths::findExecutable("pdftotext");
    if (program.isEmpty())
        return "<no pdftotext>";
    QProcess process;
    // The last argument "-" sends the text to standard output instead of a file beside the PDF.
    process.start(program, {"-enc", "UTF-8", file, "-"});
    process.waitForFinished(60000);
    return process.readAllStandardOutput().toStdString();
}

// The numbers n of the "page n" texts in a document, in order.
std::vector<int> pageTexts(const QString& file)
{
    // Finds each "page " and reads the digits behind it: "page 2", a form feed and "page 3" give 2
    // and 3. It expects a number after each find, since stoi throws without one.
    std::vector<int> pages;
    const std::string text = pdfText(file);
    for (std::size_t at = text.find("page "); at != std::string::npos; at = text.find("page ", at + 1))
        pages.push_back(std::stoi(text.substr(at + 5)));
    return pages;
}

TEST_F(ExportToolTest, WritesPdfOverAnyPageRange)
{
    // Skipped, not failed, where either program is missing: one reads the texts and the other
    // checks the structure.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty() || QStandardPaths::findExecutable("qpdf").isEmpty())
        GTEST_SKIP() << "pdftotext and qpdf are needed; scripts/setup.sh installs them";
    struct Case {
        const char* name;
        QStringList arguments;
        std::vector<int> pages;
    };
    // Both ends of a range are fitted to the document: 2-99 gives pages 2 to 4, and 0-1 gives page
    // 1.
    const Case cases[] = {
        {"every page", {}, {1, 2, 3, 4}},
        {"two to three", {"-p", "2-3"}, {2, 3}},
        {"three to the end", {"-p", "3-"}, {3, 4}},
        {"one page", {"-p", "4"}, {4}},
        {"clamped to the last", {"-p", "2-99"}, {2, 3, 4}},
        {"from zero", {"-p", "0-1"}, {1}},
    };
    for (const Case& c : cases) {
        const ToolRun result = run(QStringList{"--from", path("lista.rpf")} << c.arguments << path("out.pdf"));
        ASSERT_EQ(result.exitCode, 0) << c.name << ": " << result.err.toStdString();
        EXPECT_EQ(result.out, wrotePages(c.pages.size(), path("out.pdf"))) << c.name;
        EXPECT_TRUE(result.err.isEmpty()) << c.name << ": no progress when stderr is no terminal";
        // The texts prove which pages were written and in which order, where the closing line
        // proves only their number.
        EXPECT_EQ(pageTexts(path("out.pdf")), c.pages) << c.name << ": " << pdfText(path("out.pdf"));
        QProcess qpdf;
        // qpdf --check reads through the file's structure and exits with 0 only when it finds
        // neither errors nor warnings.
        qpdf.start(QStandardPaths::findExecutable("qpdf"), {"--check", path("out.pdf")});
        qpdf.waitForFinished(60000);
        EXPECT_EQ(qpdf.exitCode(), 0) << c.name << ": " << qpdf.readAll().toStdString();
    }
}

// Pages like the price list's: a heading and sixty product lines with
// right-aligned prices.
void writePriceListPages(const QString& name, int pages)
{
    // Makes enough repeated text for compression to show its effect. The 60 lines start at 60 and
    // are 16 apart, so the last one begins at 60 + 59 * 16 = 1004 and still fits the page height
    // of 1123.
    auto storage = TRLGraphicStorage::Create();
    for (int i = 0; i < pages; ++i) {
        auto page = std::make_shared<TRLGraphicSurface>();
        page->SetWidth(794);
        page->SetHeight(1123);
        // The text is in single-byte Latin-1, where \xE7 is ç.
        page->TextRectEx({40, 20, 700, 40}, 40, 20, "Lista de Pre\xE7os", 3, 1, 5);
        for (int line = 0; line < 60; ++line) {
            const int y = 60 + line * 16;
            // Numbers run on across the pages: three pages hold products 0 to 179.
            const int product = i * 60 + line;
            page->TextRectEx({40, y, 500, y + 14}, 40, y, "Produto " + std::to_string(product) + " de limpeza", 1, 1,
                             4);
            // A price that varies with the product and has at most three digits before the comma:
            // product 179 gives 1253 % 1000, so "253,90".
            page->TextRectEx({600, y, 750, y + 14}, 600, y, std::to_string(product * 7 % 1000) + ",90", 2, 1, 4);
        }
        storage->Add(page);
    }
    storage->SaveToFile(name);
}

TEST_F(ExportToolTest, CompressedPdfKeepsItsTextInAMuchSmallerFile)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty() || QStandardPaths::findExecutable("qpdf").isEmpty())
        GTEST_SKIP() << "pdftotext and qpdf are needed; scripts/setup.sh installs them";
    writePriceListPages(path("precos.rpf"), 3);
    // The same pages without the option are the measure for both the text and the size.
    const ToolRun plain = run({"--from", path("precos.rpf"), path("plain.pdf")});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    const ToolRun compressed = run({"--compress", "--from", path("precos.rpf"), path("compressed.pdf")});
    ASSERT_EQ(compressed.exitCode, 0) << compressed.err.toStdString();
    EXPECT_EQ(compressed.out, QStringLiteral("Wrote 3 pages to %1\n").arg(path("compressed.pdf")));

    QProcess qpdf;
    qpdf.start(QStandardPaths::findExecutable("qpdf"), {"--check", path("compressed.pdf")});
    qpdf.waitForFinished(60000);
    const QByteArray verdict = qpdf.readAll();
    EXPECT_EQ(qpdf.exitCode(), 0) << verdict.toStdString();
    // Looks for warnings in the report as well, so that a failure names them.
    EXPECT_FALSE(verdict.contains("WARNING")) << verdict.toStdString();
    const std::string text = pdfText(path("compressed.pdf"));
    // Compression may change how the text is stored but not what a reader extracts.
    EXPECT_EQ(text, pdfText(path("plain.pdf")));
    // Product 179 is the last line of the third page, so the text was compared to its end and not
    // as two empty strings.
    EXPECT_NE(text.find("Produto 179 de limpeza"), std::string::npos) << text;
    // The compressed file must be less than a third of the plain one.
    EXPECT_LT(contents(path("compressed.pdf")).size() * 3, contents(path("plain.pdf")).size());
    EXPECT_TRUE(run({"--help"}).out.contains("--compress"));

    struct Case {
        const char* name;
        QStringList arguments;
        const char* message;
    };
    // The option is refused for outputs that are no PDF, and for printing, before anything is
    // written.
    const Case refused[] = {
        {"workbook", {"--compress", "--from", path("precos.rpf"), path("lista.xls")}, "--compress is for PDF"},
        {"page file", {"--compress", "--from", path("precos.rpf"), path("lista.rpf")}, "--compress is for PDF"},
        {"printing", {"--compress", "--print", "--from", path("precos.rpf")}, "--compress is for PDF"},
    };
    for (const Case& c : refused) {
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.name;
        EXPECT_TRUE(result.err.contains(c.message)) << c.name << ": " << result.err.toStdString();
    }
}

// A font measured from outlines that are no TrueType (URW Bookman's CFF
// file, the only one of its family fontconfig is shown here) stays named in
// the PDF for sending, with one warning; the run succeeds and the TrueType
// font beside it is embedded. (Fonts named directly: this configuration has
// none of the system's aliases, such as Arial for Liberation Sans.)
TEST_F(ExportToolTest, AFontThatCannotBeEmbeddedStaysNamedWithOneWarning)
{
    // Fixed folders, handed to fontconfig below so that the tool sees these fonts and not those
    // the machine happens to have.
    const QString cffFonts = "/usr/share/fonts/opentype/urw-base35"; // fonts-urw-base35
    const QString trueTypeFonts = "/usr/share/fonts/truetype/liberation";
    if (!QFile::exists(cffFonts + "/URWBookman-Light.otf") || QStandardPaths::findExecutable("pdffonts").isEmpty())
        GTEST_SKIP() << "fonts-urw-base35 and poppler-utils are needed; scripts/setup.sh installs them";
    // The font cache goes to the test's folder too, so the run neither reads nor changes the
    // user's cache.
    writeFile(path("fonts.conf"), QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig><dir>%1</dir><dir>%2</dir>"
                                                 "<cachedir>%3</cachedir></fontconfig>\n")
                                      .arg(cffFonts, trueTypeFonts, path("font-cache"))
                                      .toUtf8());
    {
        auto storage = TRLGraphicStorage::Create();
        auto page = std::make_shared<TRLGraphicSurface>();
        page->SetWidth(794);
        page->SetHeight(1123);
        // One text for each font, so that the PDF has to name both.
        for (const char* font : {"URW Bookman", "Liberation Sans"}) {
            CanvasFont canvasFont;
            canvasFont.name = font;
            canvasFont.setSize(12);
            page->SetFont(canvasFont);
            // The two texts are set at 40 and 100 and are 30 high, so they do not overlap.
            const int top = font[0] == 'U' ? 40 : 100;
            page->TextRectEx({40, top, 400, top + 30}, 40, top, "Pre\xE7o", MetaTextAlignmentLeft, MetaTextLayoutTop,
                             TextFlagsDefault);
        }
        storage->Add(page);
        storage->SaveToFile(path("fontes.rpf"));
    }
    // start() copies the test's environment, so the variable is set here only for the one run. It
    // is restored before the assertions, which could leave the test early.
    const QByteArray previousConfig = qgetenv("FONTCONFIG_FILE");
    qputenv("FONTCONFIG_FILE", path("fonts.conf").toLocal8Bit());
    const ToolRun result = run({"-q", "--compress", "--embed-fonts", "--from", path("fontes.rpf"), path("envio.pdf")});
    // A null value means that the variable was not set at all; it is then removed, as an empty
    // value would not be the same.
    if (previousConfig.isNull())
        qunsetenv("FONTCONFIG_FILE");
    else
        qputenv("FONTCONFIG_FILE", previousConfig);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // One line end means one message, although the font is asked for both by the page and by the
    // embedding.
    EXPECT_EQ(result.err.count('\n'), 1) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("font \"URW Bookman\" is not embedded: the font has no TrueType outlines"))
        << result.err.toStdString();

    QProcess pdffonts;
    pdffonts.start(QStandardPaths::findExecutable("pdffonts"), {path("envio.pdf")});
    ASSERT_TRUE(pdffonts.waitForFinished(60000));
    // pdffonts prints a heading and a line of dashes first; mid(2) drops them and leaves one line
    // for each font.
    const QStringList lines = QString::fromUtf8(pdffonts.readAll()).split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    for (const QString& line : lines) {
        const QStringList columns = line.split(' ', Qt::SkipEmptyParts);
        const bool named = columns[0] == "URWBookman";
        // The column is counted from the end because the font type may contain spaces. The last
        // five fields are emb, sub, uni and the two numbers of the object ID, so emb is the fifth
        // from the end.
        EXPECT_EQ(columns[columns.size() - 5], named ? "no" : "yes") << line.toStdString();
    }
    QProcess qpdf;
    qpdf.start(QStandardPaths::findExecutable("qpdf"), {"--check", path("envio.pdf")});
    ASSERT_TRUE(qpdf.waitForFinished(60000));
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAll().toStdString();
}

TEST_F(ExportToolTest, TheExtensionDecidesTheFormatAndFormatOptionFillsIn)
{
    // -f applies to a name without extension ...
    const ToolRun named = run({"-q", "-f", ".PDF", "--from", path("lista.rpf"), path("liste")});
    ASSERT_EQ(named.exitCode, 0) << named.err.toStdString();
    EXPECT_TRUE(named.out.isEmpty() && named.err.isEmpty());
    // The output keeps its name without an extension, so its first bytes are what tells the
    // format.
    EXPECT_TRUE(contents(path("liste")).startsWith("%PDF-1.2\r\n"));

    // ... but not against the extension, which wins as in the save dialog.
    const ToolRun overruled = run({"-f", "rpf", "--from", path("lista.rpf"), path("lista.PDF")});
    ASSERT_EQ(overruled.exitCode, 0) << overruled.err.toStdString();
    EXPECT_TRUE(contents(path("lista.PDF")).startsWith("%PDF-1.2\r\n"));
    // Without -q the tool says that it did not use -f; the quiet run below must leave out this
    // notice too.
    EXPECT_TRUE(overruled.err.contains("-f rpf is not used")) << overruled.err.toStdString();
    const ToolRun quiet = run({"-q", "-f", "rpf", "--from", path("lista.rpf"), path("lista.pdf")}, false);
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_TRUE(quiet.err.isEmpty()) << "quiet means quiet, even without a desktop session: "
                                     << quiet.err.toStdString();
}

TEST_F(ExportToolTest, AFailedPdfLeavesTheOldFileAlone)
{
    QFile old(path("old.pdf"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // These bytes must still be there after both failed runs.
    old.write("old contents");
    old.close();
    // A page whose picture is damaged cannot be written.
    auto storage = TRLGraphicStorage::Create();
    auto page = std::make_shared<TRLGraphicSurface>();
    page->SetWidth(794);
    page->SetHeight(1123);
    // Ten bytes that begin like a bitmap but are shorter than its 14-byte file header, so no
    // picture can be read from them.
    page->Draw(0, 0, "BMPdamaged", 10, 10, false);
    storage->Add(page);
    storage->SaveToFile(path("damaged.rpf"));

    // A damaged picture is a fault of the input, named by page and object.
    for (const QString& output : {QString("old.pdf"), QString("old.png")}) {
        // The PDF and the page images are made in different ways, but both must blame the input,
        // with status 1.
        const ToolRun result = run({"--from", path("damaged.rpf"), path(output)});
        EXPECT_EQ(result.exitCode, 1) << output.toStdString();
        EXPECT_TRUE(result.err.startsWith("listaprecos-export: ")) << result.err.toStdString();
        // The two messages differ in the capital of "page", hence the pattern.
        EXPECT_TRUE(result.err.contains(QRegularExpression("[Pp]age 1")) && result.err.contains("object 1"))
            << result.err.toStdString();
    }
    EXPECT_EQ(contents(path("old.pdf")), "old contents");
    // The full listing shows that no partial file, hidden file or first page image was left beside
    // the old PDF.
    EXPECT_EQ(entries(), (QStringList{"damaged.rpf", "lista.rpf", "old.pdf", "runtime", "tmp"}));
    EXPECT_TRUE(QDir(tempFolder()).isEmpty());
}

// Page files of a few kilobytes that would make hundreds of megabytes (run-
// length-encoded pictures, a shape as large as the coordinates go, a long
// value named many times) are faults of the input: status 1 naming the page
// and the object, and the old file stays.
TEST_F(ExportToolTest, TinyPageFilesThatWouldFloodTheOutputAreRefusedAsInput)
{
    // Saves a page file with one page that the callback fills, and returns its path. The callback
    // gets the storage as well, because the macro case has to set a property there.
    const auto pageFile = [this](const char* name, const std::function<void(TRLGraphicStorage&, TRLGraphicSurface&)>& fill) {
        auto storage = TRLGraphicStorage::Create();
        auto page = std::make_shared<TRLGraphicSurface>();
        page->SetWidth(794);
        page->SetHeight(1123);
        fill(*storage, *page);
        storage->Add(page);
        storage->SaveToFile(path(name));
        return path(name);
    };
    const QString pictures = pageFile("pictures.rpf", [](TRLGraphicStorage&, TRLGraphicSurface& page) {
        // The heights 5000, 4999, 4998 and 4997 make four different pictures, so none can be taken
        // as a repeat of another. Each has about 25 million pixels and takes some 75 megabytes at
        // three bytes a pixel.
        for (int i = 0; i < 4; ++i)
            page.Draw(0, 0, testing::runLengthBitmap(5000, 5000 - i), 794, 1123, false);
    });
    const QString shape = pageFile("shape.rpf", [](TRLGraphicStorage&, TRLGraphicSurface& page) {
        // A shape has no picture data in the file at all, yet drawing it at this size would take
        // 400 million pixels.
        TRLEllipseObject::Create(page).BoundsRect = {0, 0, 20000, 20000};
    });
    const QString macros = pageFile("macros.rpf", [](TRLGraphicStorage& storage, TRLGraphicSurface& page) {
        // The property is stored once and named a hundred times. Expanded, the text would have
        // 6,553,600 characters. Sixteen uses come to exactly 1,048,576 and the seventeenth passes
        // the limit.
        storage.SetProperty("Long", std::string(65536, 'x'));
        std::string text;
        for (int i = 0; i < 100; ++i)
            text += "{Long}";
        page.TextRectEx({0, 0, 100, 10}, 0, 0, text, 1, 1, 5);
    });
    // The expected text names the object and the page, so that the user can find the cause in the
    // page file.
    struct Case {
        const char* name;
        QStringList arguments;
        QString output;
        QString expected;
    };
    const Case cases[] = {
        {"pictures to a PDF", {"--from", pictures}, "old.pdf", "the picture of object 1 on page 1 has 5000 x 5000 pixels"},
        {"pictures to a compressed PDF", {"--compress", "--from", pictures}, "old.pdf", "the picture of object 1 on page 1"},
        {"pictures to a web page", {"--from", pictures}, "old.htm", "the picture of object 1 on page 1"},
        {"a shape to a web page", {"--from", shape}, "old.htm", "the shape of object 1 on page 1 would need a picture of 20000 x 20000 pixels"},
        {"macros to a PDF", {"--from", macros}, "old.pdf", "page 1: the macros of its texts come to more than 1048576 characters (by object 1)"},
        {"macros to a workbook", {"--from", macros}, "old.xls", "page 1: the macros of its texts"},
    };
    for (const Case& c : cases) {
        // Written anew for each case, so that the check of the old contents does not depend on the
        // case before.
        QFile old(path(c.output));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
        old.close();
        const ToolRun result = run(QStringList(c.arguments) << path(c.output));
        EXPECT_EQ(result.exitCode, 1) << c.name << ": " << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(c.expected)) << c.name << ": " << result.err.toStdString();
        EXPECT_EQ(contents(path(c.output)), "old contents") << c.name;
        QFile::remove(path(c.output));
    }
    EXPECT_TRUE(QDir(tempFolder()).isEmpty());
}

// A full disk, as a file-size limit on the tool: the message gives the
// system's reason, the old page images stay as they were and no new one appears.
TEST_F(ExportToolTest, AFullDiskLeavesEveryOldPageImage)
{
    writeFile(path("pg-1.png"), "old image 1");
    writeFile(path("pg-2.png"), "old image 2");
    // The limit stands for a full disk, as a write past it fails in the same orderly way. The
    // signal has to be ignored first, since by default SIGXFSZ ends the process. Both settings
    // survive exec.
    const ToolRun result = run({"-q", "--from", path("lista.rpf"), path("pg.png")}, true, [] {
        std::signal(SIGXFSZ, SIG_IGN);
        // The soft and the hard limit are both 3000 bytes, so the tool cannot raise it again.
        const rlimit limit{3000, 3000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(result.exitCode, 3) << result.err.toStdString();
    // The system's text for EFBIG, in English because start() sets LC_ALL to C.UTF-8.
    EXPECT_TRUE(result.err.contains("File too large")) << result.err.toStdString();
    EXPECT_EQ(contents(path("pg-1.png")), "old image 1");
    EXPECT_EQ(contents(path("pg-2.png")), "old image 2");
    // Four pages were asked for, so the listing would also show a new pg-3.png or pg-4.png.
    EXPECT_EQ(entries(), (QStringList{"lista.rpf", "pg-1.png", "pg-2.png", "runtime", "tmp"}));
    EXPECT_TRUE(QDir(tempFolder()).isEmpty());
}

// SIGKILL in the middle of writing page images: the old images stay, nothing
// is left in the temporary folder, and the hidden folder of the killed set is
// removed by the next run that writes a set there.
TEST_F(ExportToolTest, AKilledRunLeavesNothingBehind)
{
    writeFile(path("big-1.png"), "old image");
    // Taken before the run and with the old image in it: the state to which the folder must
    // return.
    const QStringList before = entries();
    QProcess process;
    // At 400% each page has 3176 x 4492 pixels, so that writing takes long enough to be caught in
    // the middle.
    start(process, {"-q", "--zoom", "400", "--from", path("lista.rpf"), path("big.png")});
    ASSERT_TRUE(process.waitForStarted());
    // Wait until the tool holds an output file in the folder, then kill it.
    const QString fds = QStringLiteral("/proc/%1/fd").arg(process.processId());
    // On Linux /proc/PID/fd holds a link for each open file of the process, which shows what the
    // tool is writing without its help.
    bool writing = false;
    QElapsedTimer waited;
    waited.start();
    // Ends as well when the tool exits or after two minutes, so the test cannot wait for ever.
    while (!writing && waited.elapsed() < 120000 && process.state() == QProcess::Running) {
        for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char target[4096];
            const ssize_t length = ::readlink(QFile::encodeName(fds + '/' + fd).constData(), target, sizeof target);
            // readlink adds no terminating zero, so the length counts. It is -1 when the
            // descriptor was closed in the meantime, which becomes an empty name that matches
            // nothing.
            const QString file = QFile::decodeName(QByteArray(target, static_cast<int>(std::max<ssize_t>(length, 0))));
            // An unnamed temporary file shows as "/#" and a number in its folder; "/.big" matches
            // a hidden entry named after the output. Either one means that writing has begun.
            writing = writing || file.startsWith(folder.path() + "/#") || file.startsWith(folder.path() + "/.big");
        }
        if (!writing)
            QThread::msleep(5);
    }
    ASSERT_TRUE(writing) << "the tool ended before it could be killed";
    ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
    // Waits until the process is really gone, as the checks below look at what it left.
    process.waitForFinished(60000);
    EXPECT_EQ(contents(path("big-1.png")), "old image");
    EXPECT_TRUE(QDir(tempFolder()).isEmpty());
    // A small set of one page under another name: it must clear away the remains of the killed run
    // and still leave the old image.
    const ToolRun next = run({"-q", "-p", "1", "--zoom", "10", "--from", path("lista.rpf"), path("next.png")});
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    QStringList expected = before;
    expected << "next-1.png";
    expected.sort();
    EXPECT_EQ(entries(), expected);
}

// Targets that are not plain files: a FIFO is written into and stays a FIFO,
// a symbolic link is followed and stays a link, "-" is standard output.
TEST_F(ExportToolTest, SpecialTargetsAreWrittenNotReplaced)
{
    const QByteArray fifo = QFile::encodeName(path("fifo.pdf"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    // The reading end is opened first and without blocking, since a blocking open would wait for
    // the tool, which starts later. The flag is then cleared so that reads wait for data.
    const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ::fcntl(reader, F_SETFL, 0);
    QByteArray fromFifo;
    // Tells the reading thread that no more data can come. Without it the thread would go on for
    // ever if the tool ended before writing anything.
    std::atomic<bool> toolEnded{false};
    // The FIFO is read while the tool runs: it holds only a limited amount, and the tool would
    // block once it was full.
    std::thread drain([&] {
        char buffer[4096];
        ssize_t n = 0;
        // Until the tool has opened the FIFO, a read finds no writer and returns 0.
        while ((n = ::read(reader, buffer, sizeof buffer)) >= 0) {
            // A read of 0 is the end only after data has come or the tool has ended; before that
            // it merely means that no writer has opened the FIFO yet.
            if (n == 0 && (!fromFifo.isEmpty() || toolEnded))
                break;
            if (n == 0)
                QThread::msleep(5);
            fromFifo.append(buffer, n);
        }
    });
    const ToolRun toFifo = run({"-q", "--from", path("lista.rpf"), path("fifo.pdf")});
    // Set before join, since the thread may be waiting for just this.
    toolEnded = true;
    drain.join();
    ::close(reader);
    EXPECT_EQ(toFifo.exitCode, 0) << toFifo.err.toStdString();
    EXPECT_TRUE(fromFifo.startsWith("%PDF-1.2")) << fromFifo.left(20).toStdString();
    // Still neither a link nor a plain file, so the tool wrote into the FIFO and did not put a new
    // file in its place.
    EXPECT_TRUE(QFileInfo(path("fifo.pdf")).isSymLink() == false && !QFileInfo(path("fifo.pdf")).isFile());

    writeFile(path("real.pdf"), "old");
    // Owner may read and write, group may read: unlike what a new file commonly gets, so the
    // comparison below notices a replacement with default permissions.
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path("real.pdf"), mode));
    // The link's target is relative, so it has to be resolved from the link's own folder.
    ASSERT_TRUE(QFile::link("real.pdf", path("link.pdf")));
    const ToolRun toLink = run({"-q", "--from", path("lista.rpf"), path("link.pdf")});
    EXPECT_EQ(toLink.exitCode, 0) << toLink.err.toStdString();
    EXPECT_TRUE(QFileInfo(path("link.pdf")).isSymLink());
    EXPECT_TRUE(contents(path("real.pdf")).startsWith("%PDF-1.2"));
    // Qt also reports the rights of the current user in separate flags. They are masked out, as
    // mode names only owner and group.
    EXPECT_EQ(QFile::permissions(path("real.pdf")) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), mode);

    const ToolRun pdf = run({"-f", "pdf", "--from", path("lista.rpf"), "-"});
    EXPECT_EQ(pdf.exitCode, 0) << pdf.err.toStdString();
    EXPECT_TRUE(pdf.rawOut.startsWith("%PDF-1.2")) << "the summary goes to standard error";
    EXPECT_TRUE(pdf.rawOut.trimmed().endsWith("%%EOF"));
    // With neither an extension nor -f, standard output gets a page file, the same bytes as the
    // input.
    const ToolRun pageFile = run({"-q", "--from", path("lista.rpf"), "-"});
    EXPECT_EQ(pageFile.exitCode, 0) << pageFile.err.toStdString();
    EXPECT_EQ(pageFile.rawOut, contents(path("lista.rpf")));
    const ToolRun images = run({"-f", "png", "--from", path("lista.rpf"), "-"});
    EXPECT_EQ(images.exitCode, 2);
    EXPECT_TRUE(images.err.contains("cannot go to standard output")) << images.err.toStdString();
    const ToolRun web = run({"-f", "htm", "--from", path("lista.rpf"), "-"});
    EXPECT_EQ(web.exitCode, 2) << "picture files would have no folder";
    EXPECT_TRUE(web.err.contains("cannot go to standard output")) << web.err.toStdString();
    EXPECT_TRUE(QDir(tempFolder()).isEmpty());
}

// Faults of the output, each with its reason and exit status 3: a file-size
// limit (SIGXFSZ), a reader that closed the pipe (SIGPIPE), standard output
// named as such.
TEST_F(ExportToolTest, WriteFaultsEndWithTheirReasonNotASignal)
{
    // These run in the child through run(), so the limit and the closed reader affect the tool
    // alone.
    const auto fileSizeLimit = [] { testing::LimitFileSize(3000); };
    const auto closedPipe = [] { testing::CloseStandardOutputsReader(); };
    struct Case {
        const char* name;
        QStringList arguments;
        std::function<void()> inChild;
        // The message must hold each of these parts: the name of the output and the system's
        // reason.
        QStringList inMessage;
    };
    const Case cases[] = {
        {"pdf over the file-size limit", {"--from", path("lista.rpf"), path("x.pdf")}, fileSizeLimit,
         {path("x.pdf"), "File too large"}},
        {"page images over the file-size limit", {"--zoom", "300", "--from", path("lista.rpf"), path("x.png")},
         fileSizeLimit, {path("x-"), "File too large"}},
        {"pdf into a closed pipe", {"-f", "pdf", "--from", path("lista.rpf"), "-"}, closedPipe,
         {"standard output", "Broken pipe"}},
        {"page file into a closed pipe", {"--from", path("lista.rpf"), "-"}, closedPipe,
         {"standard output", "Broken pipe"}},
    };
    for (const Case& c : cases) {
        const ToolRun result = run(c.arguments, true, c.inChild);
        // A write past the limit or into a pipe without a reader would by default end the process
        // by a signal, which run() reports as -2. Status 3 shows that the tool got an error and
        // handled it.
        EXPECT_EQ(result.exitCode, 3) << c.name << " (-2: killed by a signal): " << result.err.toStdString();
        for (const QString& part : c.inMessage)
            EXPECT_TRUE(result.err.contains(part)) << c.name << ": " << result.err.toStdString();
        // The output "-" must be named as standard output and not turned into a file called "-" in
        // some folder.
        EXPECT_FALSE(result.err.contains("/-")) << c.name << ": " << result.err.toStdString();
        // Guards the reason: an error code that was lost before the message was made would show up
        // this way.
        EXPECT_FALSE(result.err.contains("Unknown error")) << c.name << ": " << result.err.toStdString();
    }
    EXPECT_EQ(entries(), (QStringList{"lista.rpf", "runtime", "tmp"}));
    EXPECT_TRUE(QDir(tempFolder()).isEmpty());
}
// The page cache fills up while the price list is built (a file-size limit
// standing in for a full temporary folder): a fault of the output like every
// other write, status 3 with the system's reason, whichever output was asked.
// A writer that follows the build has only the pages it fell behind on
// cached, so the limit stops either the cache or its own file first.
TEST_F(ExportToolTest, APageCacheThatCannotBeWrittenIsAnOutputFault)
{
    // The shop must be large enough for its pages to pass the limit of 200000 bytes.
    useDemoShop(3000);
    const auto fileSizeLimit = [] { testing::LimitFileSize(200000); };
    struct Case {
        const char* name;
        QString output;
        // True for the output written after the build. All pages are then in the cache first, so
        // the message must name the cache file.
        bool everyPageCached;
    };
    const Case cases[] = {
        {"page file, written after the build", path("x.rpf"), true},
        {"pdf, written while built", path("x.pdf"), false},
        {"workbook, written while built", path("x.xls"), false},
    };
    for (const Case& c : cases) {
        const ToolRun result = run({"-q", c.output}, true, fileSizeLimit);
        EXPECT_EQ(result.exitCode, 3) << c.name << ": " << result.err.toStdString();
        const bool cacheNamed = result.err.contains("The page cache file");
        // The outputs written during the build may meet the limit in either file, so for them both
        // messages are right. For the page file only the cache is accepted.
        EXPECT_TRUE(cacheNamed || (!c.everyPageCached && result.err.contains("Cannot write " + c.output)))
            << c.name << ": " << result.err.toStdString();
        EXPECT_TRUE(result.err.contains("File too large")) << c.name << ": " << result.err.toStdString();
        // Whichever file hit the limit, no partial output may remain.
        EXPECT_FALSE(QFile::exists(c.output)) << c.name;
    }
    EXPECT_TRUE(QDir(tempFolder()).isEmpty());
}


// A device is written as it is named, never given an extension: /dev/stdout
// into a pipe, with or without -f.
TEST_F(ExportToolTest, DevicesAreWrittenAsNamed)
{
    // Remembered so that the test neither fails over nor deletes a file that was there before it.
    const bool existedBefore = QFileInfo::exists("/dev/stdout.rpf");
    const ToolRun pageFile = run({"-q", "--from", path("lista.rpf"), "/dev/stdout"});
    EXPECT_EQ(pageFile.exitCode, 0) << pageFile.err.toStdString();
    // The pipe receives the bytes of the page file and nothing else, as the run is quiet.
    EXPECT_EQ(pageFile.rawOut, contents(path("lista.rpf")));
    EXPECT_FALSE(!existedBefore && QFileInfo::exists("/dev/stdout.rpf")) << "no invented extension";
    if (!existedBefore)
        QFile::remove("/dev/stdout.rpf");

    // Naming a format must not add an extension to the device either.
    const ToolRun pdf = run({"-q", "-f", "pdf", "--from", path("lista.rpf"), "/dev/stdout"});
    EXPECT_EQ(pdf.exitCode, 0) << pdf.err.toStdString();
    EXPECT_TRUE(pdf.rawOut.startsWith("%PDF-1.2")) << pdf.rawOut.left(40).toStdString();
    EXPECT_TRUE(pdf.rawOut.trimmed().endsWith("%%EOF"));
}

// What a page holds that cannot be drawn (a page too big for an image) is a
// fault of the input: exit status 1, as for a damaged page file.
TEST_F(ExportToolTest, PagesTooBigToDrawAreInputFaults)
{
    auto storage = TRLGraphicStorage::Create();
    auto page = std::make_shared<TRLGraphicSurface>();
    // A page of 81 million pixels at 100%. Its text is ordinary, so that the size is the only
    // reason to refuse it.
    page->SetWidth(9000);
    page->SetHeight(9000);
    page->TextRectEx({10, 10, 200, 30}, 10, 10, "huge", 1, 1, 5);
    storage->Add(page);
    storage->SaveToFile(path("huge.rpf"));
    const ToolRun result = run({"-q", "--from", path("huge.rpf"), path("huge.png")});
    EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
    // The message names the size, which tells the user why the page was refused.
    EXPECT_TRUE(result.err.contains("9000 x 9000")) << result.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("huge-1.png")));
}

// With the print server down, printing says so with the system's reason,
// not that the machine has no printer.
TEST_F(ExportToolTest, PrintingWithTheServerDownSaysWhy)
{
    // A port nobody listens on: taken from the system, then let go.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(probe, 0);
    // The port stays 0, which lets the system choose a free one at bind; getsockname then tells
    // which it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(probe);
    // The port is stored in network byte order and has to be converted before it is printed.
    const QString server = QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port));
    // CUPS reads its server from this variable, so the machine's real print server is not asked.
    extraEnvironment.insert("CUPS_SERVER", server);
    // Once for the default printer and once for a named one; both need the server and must give
    // the same reason.
    for (const QStringList& printing : {QStringList{"--print"}, QStringList{"--printer", "laser-loja"}}) {
        const ToolRun result = run(printing + QStringList{"-q", "--from", path("lista.rpf")});
        EXPECT_EQ(result.exitCode, 3) << printing.join(' ').toStdString() << ": " << result.err.toStdString();
        EXPECT_TRUE(result.err.contains("The print server " + server + " cannot be reached: Connection refused"))
            << printing.join(' ').toStdString() << ": " << result.err.toStdString();
    }
    EXPECT_TRUE(QDir(tempFolder()).isEmpty());
}

// A damaged aliases file with a line of megabytes is quoted, not echoed whole.
// A value that names a file is quoted cut wherever it is named; a file far
// larger than any aliases file is refused before it is read.
TEST_F(ExportToolTest, LongInputLinesAreCutInMessages)
{
    // The text of an aliases file and the part of the message that must quote it cut short.
    struct Case {
        const char* name;
        QByteArray text;
        QString expected;
    };
    // The counts follow from the texts. The database path is a slash and a million characters, so
    // 1000001. The large file has 10 bytes of heading with its line end, 2097152 of x and one more
    // line end, so 2097163.
    const Case cases[] = {
        {"a line of a megabyte", "[LOJASYS]\n" + QByteArray(1000000, 'x') + "\n", "xxxxxxxx... (1000000 characters)"},
        {"a database of a megabyte", "[LOJASYS]\ndriver=sqlite\ndatabase=/" + QByteArray(1000000, 'x') + "\n",
         "xxxxxxxx... (1000001 characters)"},
        {"a file of megabytes", "[LOJASYS]\n" + QByteArray(2 << 20, 'x') + "\n",
         path("aliases.ini") + " holds 2097163 bytes, more than the 1048576 bytes"},
    };
    aliases = path("aliases.ini");
    for (const Case& c : cases) {
        writeFile(aliases, c.text);
        // The two outputs take different ways through the tool, but must report the aliases file
        // alike.
        for (const QString& output : {path("x.pdf"), path("x.xlsx")}) {
            const ToolRun result = run({"-q", output});
            EXPECT_EQ(result.exitCode, 1) << c.name << ": " << result.err.left(300).toStdString();
            EXPECT_TRUE(result.err.contains(c.expected)) << c.name << ": " << result.err.left(300).toStdString();
            // A bound on the whole message, so that the long value cannot appear in full at some
            // other place in it.
            EXPECT_LT(result.err.size(), 1000) << c.name << ": " << result.err.left(300).toStdString();
        }
    }
}

// Nothing of any run is left in the temporary folder, also without a
// desktop session (no XDG_RUNTIME_DIR, as from cron or ssh), where Qt would
// make a runtime folder there and keep it.
TEST_F(ExportToolTest, NothingIsLeftInTheTemporaryFolder)
{
    for (const char* output : {"x.rpf", "x.pdf", "x.xls", "x.htm", "x.png"}) {
        // The last argument leaves out the runtime folder, the case in which Qt would make one in
        // TMPDIR.
        const ToolRun result = run({"-q", "-p", "1-2", "--from", path("lista.rpf"), path(output)}, false);
        EXPECT_EQ(result.exitCode, 0) << output << ": " << result.err.toStdString();
        EXPECT_TRUE(QDir(tempFolder()).isEmpty())
            << output << ": " << QDir(tempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
    }
}

// Sets of any size fit under the open-file limit: every file of the set is
// written whole and closed before the next is made.
TEST_F(ExportToolTest, SetsOfAnySizeFitUnderTheOpenFileLimit)
{
    writePageFile(path("long.rpf"), 150);
    // The child may hold 64 files open, fewer than half of the 150 that each set needs, so a tool
    // that kept them open would fail on the way.
    const auto fewDescriptors = [] {
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    };
    struct Case {
        QStringList arguments;
        QString lastFile;
    };
    // Web pages count from the second file on, so the last of 150 is lista149.htm. Images carry
    // the page number, so the last is p-150.png.
    const Case cases[] = {
        {{"--html-pages", path("web/lista.htm")}, path("web/lista149.htm")},
        {{"--zoom", "5", path("img/p.png")}, path("img/p-150.png")},
    };
    // The tool does not make folders for its output, as the tests of a missing folder show, so
    // they are made here.
    ASSERT_TRUE(QDir(folder.path()).mkpath("web"));
    ASSERT_TRUE(QDir(folder.path()).mkpath("img"));
    for (const Case& c : cases) {
        const ToolRun result = run(QStringList{"-q", "--from", path("long.rpf")} + c.arguments, true, fewDescriptors);
        EXPECT_EQ(result.exitCode, 0) << c.lastFile.toStdString() << ": " << result.err.toStdString();
        EXPECT_TRUE(QFileInfo::exists(c.lastFile)) << c.lastFile.toStdString();
    }
    // Exactly 150 entries, hidden ones included: the set is complete and no working file is left.
    EXPECT_EQ(QDir(path("web")).entryList(QDir::Files | QDir::Hidden).size(), 150);
    EXPECT_EQ(QDir(path("img")).entryList(QDir::Files | QDir::Hidden).size(), 150);
}

TEST_F(ExportToolTest, WritesWebPagesInOneFileOrOnePerPage)
{
    // The files that must be in the folder after the run, and the number of pages that the closing
    // line must give.
    struct Case {
        const char* name;
        QStringList arguments;
        QString output;
        QStringList files;
        int pages;
    };
    // With --html-pages the first file has the output's name and the next ones a number from 1.
    // The numbers follow the set and not the source, so pages 3 and 4 become pagina.htm and
    // pagina1.htm.
    const Case cases[] = {
        {"one file", {}, "lista.htm", {"lista.htm"}, 4},
        {"one file, .html", {"-p", "2-3"}, "lista.html", {"lista.html"}, 2},
        {"named by -f", {"-f", "htm"}, "lista", {"lista"}, 4},
        {"one per page", {"--html-pages", "-p", "3-"}, "pagina.htm", {"pagina.htm", "pagina1.htm"}, 2},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty folder, as the listing below must show only its own
        // files.
        QDir(path("web")).removeRecursively();
        ASSERT_TRUE(QDir(folder.path()).mkdir("web"));
        const QString output = path("web/" + c.output);
        const ToolRun result = run(QStringList{"--from", path("lista.rpf")} << c.arguments << output);
        ASSERT_EQ(result.exitCode, 0) << c.name << ": " << result.err.toStdString();
        EXPECT_EQ(result.out, QStringLiteral("Wrote %1 pages to %2\n").arg(c.pages).arg(output)) << c.name;
        EXPECT_EQ(QDir(path("web")).entryList(QDir::Files | QDir::Hidden, QDir::Name), c.files) << c.name;
        const QByteArray first = contents(output);
        EXPECT_TRUE(first.startsWith("<html>\r\n")) << c.name;
        EXPECT_TRUE(first.contains("<title>Lista</title>")) << c.name;
        // One file holds its pages with a break between each two, so four pages have three. Files
        // of one page have none.
        const int breaks = static_cast<int>(first.count("page-break-after:always"));
        EXPECT_EQ(breaks, c.files.size() == 1 ? c.pages - 1 : 0) << c.name;
    }
    const ToolRun wrong = run({"--html-pages", "--from", path("lista.rpf"), path("web/lista.pdf")});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.err.contains("--html-pages is for web pages")) << wrong.err.toStdString();
}

TEST_F(ExportToolTest, WritesWorkbooksOverAnyPageRange)
{
    if (testing::xlrdMissing())
        GTEST_SKIP() << "python3-xlrd is needed; scripts/setup.sh installs it";
    struct Case {
        const char* name;
        QStringList arguments;
        QString output;
        std::vector<int> pages;
    };
    // The extension is recognised in capitals too, and a name without one is written as it stands
    // when -f gives the format.
    const Case cases[] = {
        {"every page", {}, "out.xls", {1, 2, 3, 4}},
        {"two to three", {"-p", "2-3"}, "out.XLS", {2, 3}},
        {"named by -f", {"-f", "xls", "-p", "4"}, "planilha", {4}},
    };
    for (const Case& c : cases) {
        const ToolRun result = run(QStringList{"--from", path("lista.rpf")} << c.arguments << path(c.output));
        ASSERT_EQ(result.exitCode, 0) << c.name << ": " << result.err.toStdString();
        EXPECT_EQ(result.out, wrotePages(c.pages.size(), path(c.output))) << c.name;
        const testing::XlrdReading reading = testing::readWithXlrd(path(c.output));
        ASSERT_EQ(reading.error, "") << c.name;
        std::vector<int> pages;
        // Each page becomes a sheet, so the order of the sheets gives the order of the pages.
        for (const QJsonValue& sheet : reading.sheets) {
            // A cell is read back as an array with its value at index 3. The number left after
            // "page " is removed identifies the page; a text without one gives 0 and fails the
            // comparison.
            const QJsonArray cell = sheet.toObject()["cells"].toArray().at(0).toArray();
            pages.push_back(cell.at(3).toString().remove("page ").toInt());
        }
        EXPECT_EQ(pages, c.pages) << c.name;
    }
}

// More columns than a worksheet has is the page's fault, not the disk's.
TEST_F(ExportToolTest, AWorkbookPagePastTheGridIsAnInputFault)
{
    auto storage = TRLGraphicStorage::Create();
    auto page = std::make_shared<TRLGraphicSurface>();
    // Wide enough for 300 texts side by side: they are 12 apart and 11 wide, so the last ends at
    // 3599. As each begins at its own position, each needs its own column, and the xls format has
    // 256.
    page->SetWidth(4000);
    page->SetHeight(1123);
    for (int c = 0; c < 300; ++c)
        page->TextRectEx({12 * c, 10, 12 * c + 11, 20}, 12 * c, 10, "c", 1, 1, 5);
    storage->Add(page);
    storage->SaveToFile(path("wide.rpf"));
    const ToolRun result = run({"--from", path("wide.rpf"), path("wide.xls")});
    EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("page 1 ")) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("300 columns")) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("256")) << result.err.toStdString();
    // Refused without leaving a partial workbook behind.
    EXPECT_FALSE(QFile::exists(path("wide.xls")));
    EXPECT_TRUE(QDir(tempFolder()).isEmpty());
}

TEST_F(ExportToolTest, XlsNumbersMakesNumberCellsOfNumberTexts)
{
    if (testing::xlrdMissing())
        GTEST_SKIP() << "python3-xlrd is needed; scripts/setup.sh installs it";
    auto storage = TRLGraphicStorage::Create();
    auto page = std::make_shared<TRLGraphicSurface>();
    page->SetWidth(794);
    page->SetHeight(1123);
    // Two texts that look like numbers: one with leading zeros, which a number cannot keep, and
    // one with a decimal point.
    page->TextRectEx({10, 10, 200, 30}, 10, 10, "000123", 1, 1, 5);
    page->TextRectEx({300, 10, 400, 30}, 300, 10, "12.5", 1, 1, 5);
    storage->Add(page);
    storage->SaveToFile(path("numeros.rpf"));
    // The same page file is converted without and with the option, the second run replacing the
    // first workbook.
    for (const bool numbers : {false, true}) {
        QStringList arguments{"-q", "--from", path("numeros.rpf"), path("numeros.xls")};
        if (numbers)
            arguments.prepend("--xls-numbers");
        const ToolRun result = run(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        const testing::XlrdReading reading = testing::readWithXlrd(path("numeros.xls"));
        ASSERT_EQ(reading.error, "");
        const QJsonArray cells = reading.sheets.at(0).toObject()["cells"].toArray();
        ASSERT_EQ(cells.size(), 2);
        // The tool runs under the C locale here, whose decimal separator is the point.
        EXPECT_EQ(cells[0].toArray().at(2).toString(), numbers ? "number" : "text");
        // As text the cell keeps "000123"; as a number it is 123 and the zeros are gone.
        EXPECT_EQ(cells[0].toArray().at(3).toVariant(), numbers ? QVariant(123.0) : QVariant("000123"));
        EXPECT_EQ(cells[1].toArray().at(3).toVariant(), numbers ? QVariant(12.5) : QVariant("12.5"));
    }
}

// Written while the list is built, every output is the one a save of the
// built pages gives; a writer that fails still fails clearly.
TEST_F(ExportToolTest, ThePriceListWrittenWhileBuiltIsTheSavedOne)
{
    useDemoShop(3000);
    // The whole list saved as a page file is the reference: its conversions are compared below
    // with the outputs written during the build.
    const ToolRun built = run({"-q", path("built.rpf")});
    ASSERT_EQ(built.exitCode, 0) << built.err.toStdString();
    // The PDF's creation time is the one line that may differ between runs.
    const auto withoutCreationDate = [&](const QString& name) {
        // Latin-1 maps each byte to one character and loses none, so the comparison is still one
        // of bytes. Only the creation date is taken out.
        QByteArray bytes = contents(name);
        static const QRegularExpression creation(QStringLiteral("/CreationDate\\(D:\\d+\\)"));
        return QString::fromLatin1(bytes).remove(creation);
    };
    // Same names in two folders: a web page names its picture files after itself.
    ASSERT_TRUE(QDir(folder.path()).mkdir("direct") && QDir(folder.path()).mkdir("saved"));
    for (const char* format : {"pdf", "xls", "htm"}) {
        const QString whileBuilt = path(QStringLiteral("direct/lista.") + format);
        const QString saved = path(QStringLiteral("saved/lista.") + format);
        // Not quiet, because the closing line is needed for the number of pages.
        const ToolRun direct = run({whileBuilt});
        ASSERT_EQ(direct.exitCode, 0) << format << ": " << direct.err.toStdString();
        EXPECT_TRUE(direct.out.endsWith(QStringLiteral("pages to %1\n").arg(whileBuilt))) << direct.out.toStdString();
        ASSERT_EQ(run({"-q", "--from", path("built.rpf"), saved}).exitCode, 0) << format;
        if (QByteArray(format) == "pdf")
            EXPECT_EQ(withoutCreationDate(whileBuilt), withoutCreationDate(saved));
        else
            EXPECT_EQ(contents(whileBuilt), contents(saved)) << format;
        const QRegularExpression count(QStringLiteral("Wrote (\\d+) pages"));
        // More than 20 pages, so that the writers really had to follow a longer build. If the line
        // did not match, the captured text would be empty, count as 0 and fail.
        EXPECT_GT(count.match(direct.out).captured(1).toInt(), 20) << direct.out.toStdString();
    }
    // The writer fails as soon as its folder is missing, while the list is still to be built; the
    // tool must report that and not some later error.
    const ToolRun failed = run({"-q", path("no/lista.pdf")});
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_TRUE(failed.err.contains(path("no/lista.pdf"))) << failed.err.toStdString();
}

TEST_F(ExportToolTest, HelpGoesToStandardOutput)
{
    const ToolRun result = run({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out.contains("--from <PAGEFILE>"));
    EXPECT_TRUE(result.out.contains("--xls-numbers")) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains("(xls, pdf, htm, rpf, png, xlsx, phone)")) << result.out.toStdString();
}

TEST_F(ExportToolTest, VersionGoesToStandardOutput)
{
    const ToolRun result = run({"--version"});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The output is decoded as UTF-8, so the ç in the title is compared as a character.
    EXPECT_EQ(result.out, QStringLiteral("listaprecos-export (Lista de Preços) ") + ProgramVersion() + u'\n');
}

TEST_F(ExportToolTest, ThePhonePageHoldsTheDemoShopsProductsUnderAnyNameAndOnStandardOutput)
{
    useDemoShop(300);
    const ToolRun result = run({"-f", "phone", path("celular")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QByteArray page = contents(path("celular.html"));
    EXPECT_TRUE(page.startsWith("<!DOCTYPE html>\n<html lang=")) << "a name without extension gets .html";
    // Counts the product rows by how they begin, to compare them with the number in the closing
    // line.
    const int rows = static_cast<int>(page.count("<tr><td>"));
    // Below 300 because the list leaves out inactive products.
    EXPECT_GT(rows, 250) << "the active products of the demo shop";
    EXPECT_EQ(result.out, QStringLiteral("Wrote %1 products to %2\n").arg(rows).arg(path("celular.html")));

    const ToolRun piped = run({"-q", "-f", "phone", "-"});
    ASSERT_EQ(piped.exitCode, 0) << piped.err.toStdString();
    // Standard output gets the same page as the file, with no line of the tool mixed in.
    EXPECT_EQ(piped.rawOut, page);

    // Unlike the other formats, phone is not overruled by the extension: the file lista.pdf holds
    // the web page.
    const ToolRun anyName = run({"-q", "-f", "phone", path("lista.pdf")});
    ASSERT_EQ(anyName.exitCode, 0) << anyName.err.toStdString();
    EXPECT_EQ(contents(path("lista.pdf")), page);
}

TEST_F(ExportToolTest, ThePhonePageFailsLikeEveryOutput)
{
    // No database: the start-up error, status 1, nothing written.
    const ToolRun noData = run({"-f", "phone", path("celular.html")});
    EXPECT_EQ(noData.exitCode, 1);
    // The alias that could not be found is named, so the user knows which entry to add.
    EXPECT_TRUE(noData.err.contains("LOJASYS")) << noData.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("celular.html")));

    // A folder that is not there: status 3, the file named.
    useDemoShop(20);
    // Taken after useDemoShop, which itself adds the database and the aliases file.
    const QStringList before = entries();
    const ToolRun noFolder = run({"-f", "phone", path("nao-existe/celular.html")});
    EXPECT_EQ(noFolder.exitCode, 3);
    EXPECT_TRUE(noFolder.err.contains(path("nao-existe/celular.html"))) << noFolder.err.toStdString();
    EXPECT_EQ(entries(), before);
}

// What a file says to its reader: a workbook as xlrd reads its cells (its
// sheets are named in the user's language, "Página1"), anything else its
// bytes but the PDF's creation date, which is the moment of the run.
QByteArray whatTheReaderSees(const QString& file)
{
    // A file that cannot be opened gives no bytes, which the calling test refuses.
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    // The date is replaced by an empty one of the same form, so that two runs at different moments
    // compare equal.
    if (!file.endsWith(".xls"))
        return QString::fromLatin1(in.readAll())
            .replace(QRegularExpression(QStringLiteral("/CreationDate\\(D:\\d+\\)")), "/CreationDate(D:)")
            .toLatin1();
    const testing::XlrdReading reading = testing::readWithXlrd(file);
    // A workbook that cannot be read gives the reader's message in place of its cells, so a failed
    // comparison is explained.
    if (!reading.error.empty())
        return QByteArray("xlrd: ") + reading.error.c_str();
    QJsonArray sheets;
    for (const QJsonValue& sheet : reading.sheets) {
        QJsonObject unnamed = sheet.toObject();
        // Only the name depends on the language; the cells and the rest of the sheet stay in the
        // comparison.
        unnamed.remove("name");
        sheets.append(unnamed);
    }
    return QJsonDocument(sheets).toJson();
}

// The tool where the users are: the same page file gives the same file in
// every format under pt_BR and es_ES as under C (the C library's locale
// changes no number of a file), and the tool says what it did in the user's
// language.
TEST_F(ExportToolTest, EveryPageOutputIsTheSameInTheUsersLocale)
{
    // The files are named apart from the output, because page images add a number to it.
    struct Case {
        const char* name;
        QStringList arguments; // the output last
        QStringList files;     // more than one: page images
    };
    const Case cases[] = {
        {"PDF", {"lista.pdf"}, {"lista.pdf"}},
        {"compressed PDF", {"--compress", "lista.pdf"}, {"lista.pdf"}},
        {"XLS", {"lista.xls"}, {"lista.xls"}},
        {"HTML", {"lista.htm"}, {"lista.htm"}},
        {"page file", {"lista-copia.rpf"}, {"lista-copia.rpf"}},
        {"page images", {"-p", "1-2", "lista.png"}, {"lista-1.png", "lista-2.png"}},
    };
    struct Locale {
        const char* name;
        const char* wrotePages; // %1 the count, %2 the file
        const char* wroteImages;
    };
    // C comes first, since the other locales are compared with the file written there. A new
    // locale belongs after it.
    const Locale locales[] = {
        {"C.UTF-8", "Wrote %1 pages to %2", "Wrote %1 page images to %2"},
        {"pt_BR.UTF-8", "%1 páginas gravadas em %2", "%1 imagens de página gravadas em %2"},
        {"es_ES.UTF-8", "%1 páginas escritas en %2", "%1 imágenes de página escritas en %2"},
    };
    for (const Case& c : cases) {
        const bool images = c.files.size() > 1;
        // The output is listed last in the arguments; it is taken off there and given back with
        // its full path.
        const QString output = path(c.arguments.last());
        QByteArray inC;
        for (const Locale& locale : locales) {
            // Without this check a missing locale would fall back to C and the comparison would
            // prove nothing.
            ASSERT_TRUE(test::requireInstalledLocale(locale.name));
            extraEnvironment["LC_ALL"] = locale.name;
            const ToolRun result =
                run(QStringList{"--from", path("lista.rpf")} + c.arguments.mid(0, c.arguments.size() - 1) << output);
            ASSERT_EQ(result.exitCode, 0) << c.name << " under " << locale.name << ": " << result.err.toStdString();
            // For images the line gives the pattern and not a single file: lista.png without its
            // four last characters and with "-N.png" becomes lista-N.png.
            const QString wrote = QString::fromUtf8(images ? locale.wroteImages : locale.wrotePages)
                                      .arg(images ? c.files.size() : 4)
                                      .arg(images ? output.chopped(4) + QStringLiteral("-N.png") : output);
            EXPECT_EQ(result.out.trimmed().toStdString(), wrote.toStdString()) << c.name << " under " << locale.name;
            QByteArray seen;
            for (const QString& file : c.files) {
                seen += whatTheReaderSees(path(file));
                // Removed after reading, so that the next locale cannot pass with a file left by
                // this one.
                QFile::remove(path(file));
            }
            ASSERT_FALSE(seen.isEmpty()) << c.name << " under " << locale.name;
            // The first round fills the reference and the later ones are compared with it. The
            // assertion above makes sure that it is not empty.
            if (inC.isEmpty())
                inC = seen;
            else
                EXPECT_TRUE(seen == inC) << c.name << " under " << locale.name << " differs from the file written in C";
        }
    }
}

// A locale the machine does not have (LANG=xx_YY.UTF-8) runs the tool as C
// does: English texts, prices with a point, and files that readers take; the
// user's own locale gives Portuguese and the comma on the pages, while the
// workbook keeps its numbers whole in both.
TEST_F(ExportToolTest, AnUninstalledLocaleGivesEnglishAndCFormatsAndValidFiles)
{
    useDemoShop(200);
    const std::vector<ProductRow> products = testing::productRowsFromSqlite(path("loja.db"));
    // Looks for a price that shows the decimal sign and nothing else: below 1000, so without a
    // thousands separator, and not a whole amount.
    const auto priced = std::find_if(products.begin(), products.end(), [](const ProductRow& row) {
        return row.price && *row.price < 1000 && std::fmod(*row.price, 1) > 0.001;
    });
    ASSERT_NE(priced, products.end());
    struct Case {
        const char* lang;
        bool installed;
        const char* wrotePages;
        QChar decimalPoint;
    };
    // The first locale must be missing on the machine and the second present. The pair differs in
    // the closing line and in the decimal sign on the pages.
    const Case cases[] = {
        {"xx_YY.UTF-8", false, "Wrote %1 pages to %2", u'.'},
        {"pt_BR.UTF-8", true, "%1 páginas gravadas em %2", u','},
    };
    for (const Case& c : cases) {
        if (c.installed)
            ASSERT_TRUE(test::requireInstalledLocale(c.lang));
        // start() sets LC_ALL, which would win over LANG. An empty value counts as not set, so
        // LANG decides here as it does for a user.
        extraEnvironment["LC_ALL"] = "";
        extraEnvironment["LC_MESSAGES"] = "";
        extraEnvironment["LC_NUMERIC"] = "";
        extraEnvironment["LANG"] = c.lang;

        const ToolRun pdf = run({path("lista.pdf")});
        ASSERT_EQ(pdf.exitCode, 0) << c.lang << ": " << pdf.err.toStdString();
        const QStringList said = pdf.out.trimmed().split(u'\n');
        // The expected line is escaped first, which turns %1 into \%1; the place markers are then
        // replaced by patterns for the count and the file.
        const QRegularExpression wrote(
            "^" + QRegularExpression::escape(QString::fromUtf8(c.wrotePages)).replace("\\%1", "[0-9]+").replace("\\%2", ".*") + "$");
        // Only the last line is matched, as the tool may say other things before it.
        EXPECT_TRUE(said.last().contains(wrote)) << c.lang << ": " << pdf.out.toStdString();
        const testing::PdfInspector inspector(contents(path("lista.pdf")).toStdString());
        EXPECT_EQ(inspector.problem(), "") << c.lang;
        // The price with two decimals and the sign of the locale: 12.5 would be sought as "12.50"
        // or "12,50".
        const QString price = QString::number(*priced->price, 'f', 2).replace(u'.', c.decimalPoint);
        // The price must stand alone between spaces or line ends, so that 2.50 is not found inside
        // 12.50.
        const QRegularExpression shown("(^|\\s)" + QRegularExpression::escape(price) + "(\\s|$)");
        EXPECT_TRUE(QString::fromStdString(pdfText(path("lista.pdf"))).contains(shown))
            << c.lang << ": the price of " << priced->code.toStdString() << " as " << price.toStdString();

        const ToolRun xlsx = run({"-q", path("lista.xlsx")});
        ASSERT_EQ(xlsx.exitCode, 0) << c.lang << ": " << xlsx.err.toStdString();
        const QJsonArray rows =
            testing::readWorkbookBack(path("lista.xlsx")).value("sheets").toArray().at(0).toObject().value("rows").toArray();
        // One row more than the products, for the heading.
        ASSERT_EQ(rows.size(), static_cast<qsizetype>(products.size() + 1)) << c.lang;
        for (std::size_t r = 0; r < products.size(); ++r) {
            // A product without a price has no number to compare.
            if (!products[r].price)
                continue;
            // Row r + 1 skips the heading, and index 6 is the price column. The value is compared
            // as a number, so a decimal sign taken from the locale would show at once.
            EXPECT_EQ(rows.at(static_cast<qsizetype>(r) + 1).toArray().at(6).toObject().value("v").toDouble(),
                      *products[r].price)
                << c.lang << ", row " << r + 2;
        }
    }
}

} // namespace
} // namespace relata

namespace relata {
namespace {

// The locale a test runs the tool under, which must be installed: without it
// the tool would quietly speak English and format as C.
::testing::AssertionResult localeInstalled(const char* name)
{
    // newlocale only loads the locale and does not switch the test process to it, so the test's
    // own formats stay as they are. It returns null when the locale is missing; otherwise the
    // object has to be freed.
    locale_t locale = ::newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
    if (!locale)
        return ::testing::AssertionFailure() << "the locale " << name
                                             << " is not installed on this machine (scripts/setup.sh generates it)";
    ::freelocale(locale);
    return ::testing::AssertionSuccess();
}

// Languages differ in more than the noun: in Portuguese, Spanish and French the participle changes
// with the number too, so whole lines are compared.
TEST_F(ExportToolTest, ClosingLinesCountInTheSingularForOnePageInEachLanguage)
{
    struct Case {
        const char* locale;
        QStringList arguments; // the output's name last
        const char* line;      // %1: the output as the line names it
    };
    const QString pages = path("lista.rpf");
    // Page images have a sentence of their own, so they are tried in both numbers beside the lines
    // for files of pages. A range of one page counts as one, whichever page it is.
    const Case cases[] = {
        {"pt_BR.UTF-8", {"--from", pages, "-p", "1", path("uma.pdf")}, "1 página gravada em %1"},
        {"pt_BR.UTF-8", {"--from", pages, "-p", "1-2", path("duas.pdf")}, "2 páginas gravadas em %1"},
        {"es_ES.UTF-8", {"--from", pages, "-p", "2", path("una.xls")}, "1 página escrita en %1"},
        {"fr_FR.UTF-8", {"--from", pages, "-p", "4", path("une.htm")}, "1 page écrite dans %1"},
        {"en_US.UTF-8", {"--from", pages, "-p", "3", path("one.pdf")}, "Wrote 1 page to %1"},
        {"pt_BR.UTF-8", {"--from", pages, "-p", "3", path("imagem.png")}, "1 imagem de página gravada em %1"},
        {"fr_FR.UTF-8", {"--from", pages, "-p", "2-3", path("images.png")}, "2 images de page écrites dans %1"},
        {"es_ES.UTF-8", {"--from", pages, "-p", "1", path("imagen.png")}, "1 imagen de página escrita en %1"},
    };
    for (const Case& c : cases) {
        // The arguments already hold the full path, so the output can be taken from the end of the
        // list.
        const QString output = c.arguments.last();
        SCOPED_TRACE(std::string(c.locale) + " " + output.toStdString());
        ASSERT_TRUE(localeInstalled(c.locale));
        extraEnvironment["LANG"] = QString::fromLatin1(c.locale);
        // Replaces the C.UTF-8 that start() puts in; LANG alone would have no effect against it.
        extraEnvironment["LC_ALL"] = QString::fromLatin1(c.locale);
        const ToolRun result = run(c.arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        // Images are named by their pattern, so imagem.png appears as imagem-N.png even when there
        // is only one.
        const QString named = output.endsWith(".png") ? output.chopped(4) + "-N.png" : output;
        EXPECT_EQ(result.out.toStdString(), QString::fromUtf8(c.line).arg(named).toStdString() + "\n");
    }
}

} // namespace
} // namespace relata
