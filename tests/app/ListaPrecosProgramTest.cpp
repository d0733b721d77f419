// The program's start-up and end: ShowPreview with its build outcomes, and
// the program itself run as a process on fixture databases.

#include "app/DemoShop.h"
#include "export/ProgramVersion.h"
#include "windows/MessageBoxes.h"
#include "windows/Preview.h"
#include "windows/PreviewForm.h"
#include "report/ReportBuildError.h"
#include "report/ReportDataError.h"
#include "windows/ShowPreview.h"
#include "tests/support/InstalledLocale.h"
#include "tests/support/PreviewTestSupport.h"
#include "tests/support/SqliteFixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>

namespace relata {
namespace {

// The tests work at two levels: ShowPreview is called in this process with a lambda as its
// builder, and the finished program is run as a child process that is judged by its exit status
// and its two output streams. The first fixture puts recording hooks in place of message boxes and
// the preview, so no test waits for a user. The second steers the program through environment
// variables alone, which point its aliases, temporary files and cache into a folder of the test's
// own. A typical program test writes a database, names it in an aliases file, builds the
// environment from that file and then runs the program.
class ShowPreviewTest : public testing::PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        SetMessageInterceptor([this](const QString&, const QString& text, MessageKind) { messages << text; });
        // The pages are counted before the form is closed, and closing it here ends the preview
        // without a user.
        SetPreviewShownHook([this](TRLPreviewForm& form) {
            previewedPages = form.Preview().PageCount();
            form.close();
        });
    }
    // Both hooks capture this, so they are taken out before the fixture goes; one left behind
    // would write into a destroyed object during a later test. The base class is torn down last,
    // the reverse of SetUp.
    void TearDown() override
    {
        SetPreviewShownHook({});
        SetMessageInterceptor({});
        PreviewTest::TearDown();
    }

    QStringList messages;
    // A preview of an empty storage would give 0, so -1 cannot be mistaken for a page count.
    int previewedPages = -1; // -1: no preview was shown
    std::shared_ptr<TRLGraphicStorage> storage = testing::madeUpStorage(4);
};

TEST_F(ShowPreviewTest, AFinishedBuildIsPreviewed)
{
    EXPECT_TRUE(ShowPreview("RLReport5", [this] { return storage; }));
    EXPECT_EQ(previewedPages, 4);
    EXPECT_TRUE(messages.isEmpty());
}

// A null storage is how a builder reports a cancel. It gives false like an error does, but no
// message, and that is the difference checked here.
TEST_F(ShowPreviewTest, ACancelledBuildEndsQuietlyWithoutPreview)
{
    EXPECT_FALSE(ShowPreview("RLReport5", [] { return std::shared_ptr<TRLGraphicStorage>(); }));
    EXPECT_EQ(previewedPages, -1);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ShowPreviewTest, ABuildErrorIsShownWithTheReportNameAndNoPreview)
{
    const QString expected = QString::fromUtf8("RLReport5: Erro durante a preparação do relatório\n"
                                               "Não encontrado: RLDBText33.DataField \"RAZAO_SOCIAL\"");
    // The constructor takes UTF-8 bytes: C3 A3 is the letter a with a tilde, and the hex escape
    // ends there because the o after it is no hex digit.
    const ReportDataError cause("N\xC3\xA3o encontrado: RLDBText33.DataField \"RAZAO_SOCIAL\"");
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void and would not fit the builder's type.
    EXPECT_FALSE(ShowPreview("RLReport5", [&]() -> std::shared_ptr<TRLGraphicStorage> {
        throw ReportBuildError("RLReport5", cause);
    }));
    EXPECT_FALSE(ShowPreview("RLReport5", [&]() -> std::shared_ptr<TRLGraphicStorage> { throw cause; }))
        << "any other error is shown the same way";
    EXPECT_EQ(previewedPages, -1);
    // The whole list is compared, so each of the two calls must have shown exactly one box; a
    // second box for either error would fail here.
    EXPECT_EQ(messages, QStringList({expected, expected}));
}

// The program run as a process, with the test aid that closes its windows.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // Writes an aliases file that names the given SQLite database and returns its path. The
    // counter gives each call its own file, aliases0.ini, then aliases1.ini, so one test can
    // prepare several. The database itself is not looked at and need not exist.
    QString aliasesFor(const QString& database)
    {
        const QString path = folder.filePath(QStringLiteral("aliases%1.ini").arg(files++));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is flushed and closed when it goes out of scope at the return, before the
        // program is started on it.
        file.write(QStringLiteral("[LOJASYS]\ndriver=sqlite\ndatabase=%1\n").arg(database).toUtf8());
        return path;
    }

    struct Run {
        // -1 stands for a crash; a normal exit on Linux gives 0 to 255, so the two cannot be
        // confused.
        int status = -1;
        QString errors;
        QString output;
    };

    // Runs the program to its end and collects what it wrote. QProcess buffers both streams while
    // it waits, so a long error text cannot block the program on a full pipe. A run past 60
    // seconds is recorded as a failure, and the QProcess destructor kills it.
    Run run(const QProcessEnvironment& environment, const QStringList& arguments = {})
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(LISTAPRECOS), arguments);
        EXPECT_TRUE(process.waitForFinished(60000)) << "the program did not end";
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromLocal8Bit(process.readAllStandardError()),
                QString::fromLocal8Bit(process.readAllStandardOutput())};
    }

    // Starts from the inherited environment and replaces the entries the tests depend on. Callers
    // may still change the result before run, as the locale and display tests do.
    QProcessEnvironment environmentWith(const QString& aliases)
    {
        test::requireInstalledLocale("pt_BR.UTF-8"); // else the program runs in C
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("RELATA_AUTOCLOSE_WINDOWS"), QStringLiteral("1"));
        environment.insert(QStringLiteral("RELATA_ALIASES"), aliases);
        // LC_ALL outranks LANG and the other LC_ variables, so the Portuguese texts expected below
        // do not depend on the machine's settings.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
        // The program's temporary files land in the test's folder, where tests can look for
        // leftovers and plant stale ones without touching those of other programs.
        environment.insert(QStringLiteral("TMPDIR"), folder.path());
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), folder.filePath(QStringLiteral("cache")));
        return environment;
    }

    QTemporaryDir folder;
    int files = 0;
};

TEST_F(ProgramTest, ShowsThePriceListAndEndsWithStatusZero)
{
    const QString shop = folder.filePath(QStringLiteral("loja.db"));
    DemoShopOptions options;
    options.products = 150;
    DemoShop(options).write(shop, DemoShopFormat::Sqlite, false);
    const Run result = run(environmentWith(aliasesFor(shop)));
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    // The status alone is not enough: a build error is shown to the user and still ends with 0.
    EXPECT_FALSE(result.errors.contains(QStringLiteral("Error"))) << result.errors.toStdString();
    EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("~fr*.tmp")}).isEmpty()) << "the page cache is gone";
}

// The measuring aid's line is read by bench/first_page.sh: its seconds keep
// the point in the user's locale.
TEST_F(ProgramTest, TheFirstPageTimeIsWrittenWithAPointInAnyLocale)
{
    const QString shop = folder.filePath(QStringLiteral("loja.db"));
    DemoShopOptions options;
    options.products = 100;
    DemoShop(options).write(shop, DemoShopFormat::Sqlite, false);
    // With the multiline option the anchors match at line ends inside the error stream, so other
    // lines may stand around this one. A time of 0.84 matches, 0,84 does not.
    const QRegularExpression line(QStringLiteral("^listaprecos: first page drawn [0-9]+\\.[0-9]{2} s after start$"),
                                  QRegularExpression::MultilineOption);
    // Both locales write decimals with a comma, so a number formatted by the user's locale would
    // show up.
    for (const char* locale : {"pt_BR.UTF-8", "fr_FR.UTF-8"}) {
        ASSERT_TRUE(test::requireInstalledLocale(locale));
        QProcessEnvironment environment = environmentWith(aliasesFor(shop));
        environment.remove(QStringLiteral("RELATA_AUTOCLOSE_WINDOWS")); // the aid closes the preview itself
        environment.insert(QStringLiteral("RELATA_FIRST_PAGE_TIME"), QStringLiteral("1"));
        environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
        const Run result = run(environment);
        EXPECT_EQ(result.status, 0) << locale << ": " << result.errors.toStdString();
        EXPECT_TRUE(result.errors.contains(line)) << locale << ": " << result.errors.toStdString();
    }
}

// What earlier runs left is swept when the program starts: attachments kept
// for the mail program once they are older than a day, and private folders
// in the temporary folder that a killed run could not remove.
TEST_F(ProgramTest, TheStartSweepsStaleAttachmentsAndFoldersOfKilledRuns)
{
    const QString shop = folder.filePath(QStringLiteral("loja.db"));
    DemoShop(DemoShopOptions{}).write(shop, DemoShopFormat::Sqlite, false);
    struct Case {
        const char* what;
        QString file; // its folder is aged with it
        int hoursAgo;
        bool kept;
    };
    // This lies under the XDG_CACHE_HOME that environmentWith sets; the two paths must change
    // together.
    const QString sends = folder.filePath(QStringLiteral("cache/relata/send"));
    // The first two rows lie on either side of the one-day limit, 48 and 2 hours. The third has
    // age 0 and must still go, so its removal cannot depend on age.
    const Case cases[] = {
        {"an attachment two days old", sends + "/send-11/lista-de-precos-2026-12-01.pdf", 48, false},
        {"an attachment of this morning", sends + "/send-12/lista-de-precos-2026-12-03.pdf", 2, true},
        {"a killed run's private folder", folder.filePath(QStringLiteral("~fr31337.d/lista.pdf")), 0, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(c.file).path()));
        QFile made(c.file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly)) << c.what;
        made.close();
        // For 48 hours this is 172800 seconds before now.
        const timespec when{std::time(nullptr) - c.hoursAgo * 3600L, 0};
        const timespec times[2] = {when, when};
        // Creating the file has just renewed its folder's time, so both are set back only now,
        // after the file is closed.
        for (const QString& name : {c.file, QFileInfo(c.file).path()})
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(name).constData(), times, 0), 0) << c.what;
    }
    const Run result = run(environmentWith(aliasesFor(shop)));
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    for (const Case& c : cases) {
        EXPECT_EQ(QFileInfo::exists(c.file), c.kept) << c.what;
        // The folder made for an attachment must go or stay together with it; an empty folder left
        // behind is a failure too.
        EXPECT_EQ(QFileInfo::exists(QFileInfo(c.file).path()), c.kept) << c.what;
    }
}

TEST_F(ProgramTest, StartUpFailuresShowTheApplicationErrorAndEndWithStatusOne)
{
    const QString shop = folder.filePath(QStringLiteral("loja.db"));
    DemoShop(DemoShopOptions{}).write(shop, DemoShopFormat::Sqlite, false);
    const QString noProducts = folder.filePath(QStringLiteral("vazia.db"));
    testing::writeSqliteDatabase(noProducts, {"create table parametr (RAZAO_SOCIAL varchar(60))"});

    struct Case {
        // More than a label: the loop runs its check for English words only on names that contain
        // "alias", so renaming a case can switch that check off.
        const char* name;
        QString aliases;
        const char* errorClass;
        const char* detail; // part of the box's text
    };
    const QString otherAlias = folder.filePath(QStringLiteral("other.ini"));
    {
        QFile file(otherAlias);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[OUTRA]\ndriver=sqlite\ndatabase=/nowhere.db\n");
    }
    // The first three rows run the same aliases file and each looks for a different part of the
    // same message.
    const Case cases[] = {
        // The missing alias reads in the user's language; paths and names stand as they are (the box's
        // line ends come out as blanks here).
        {"no alias LOJASYS", otherAlias, "EDBEngineError",
         "O alias de banco de dados LOJASYS não está definido. Os aliases são lidos do primeiro destes arquivos que "
         "existir:"},
        {"no alias LOJASYS", otherAlias, "EDBEngineError", "other.ini (lido; define OUTRA)"},
        {"no alias LOJASYS", otherAlias, "EDBEngineError",
         "other.ini. Um banco de dados SQLite precisa destas linhas:   [LOJASYS]   driver=sqlite   "
         "database=/caminho/para/loja.db"},
        {"no aliases file at all", folder.filePath(QStringLiteral("missing.ini")), "EDBEngineError",
         "missing.ini, indicado por RELATA_ALIASES, não existe. Crie-o"},
        {"no product table", aliasesFor(noProducts), "EDBEngineError", "acadprod"},
    };
    for (const Case& c : cases) {
        const Run result = run(environmentWith(c.aliases));
        EXPECT_EQ(result.status, 1) << c.name << ": " << result.errors.toStdString();
        EXPECT_TRUE(result.errors.contains(QStringLiteral("Application Error: ") + c.errorClass))
            << c.name << ": " << result.errors.toStdString();
        EXPECT_TRUE(result.errors.contains(QString::fromUtf8(c.detail))) << c.name << ": " << result.errors.toStdString();
        // The name of the report heads every build error, so its absence shows that the program
        // stopped before building.
        EXPECT_FALSE(result.errors.contains(QStringLiteral("RLReport5"))) << c.name << ": no build was tried";
        if (std::string_view(c.name).find("alias") == std::string_view::npos)
            continue;
        // Pieces of the English wording; finding one means that part of the message was not
        // translated.
        for (const char* english : {"not defined", "does not exist", "An SQLite", "/path/to", "Add a section", "read;"})
            EXPECT_FALSE(result.errors.contains(QString::fromLatin1(english))) << c.name << ": " << english;
    }
}

// A damaged aliases file whose database= line runs to a megabyte: the error
// box quotes it cut, a box of a few lines that the window system can draw.
TEST_F(ProgramTest, AHugeSettingMakesAShortErrorBox)
{
    const QString aliases = folder.filePath(QStringLiteral("huge.ini"));
    QFile file(aliases);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The value is the slash and a million x, hence the 1000001 characters the box must report.
    file.write("[LOJASYS]\ndriver=sqlite\ndatabase=/" + QByteArray(1000000, 'x') + "\n");
    file.close();
    const Run result = run(environmentWith(aliases));
    // Failure texts are cut to 300 characters, so that a box quoted in full would not flood the
    // test log.
    EXPECT_EQ(result.status, 1) << result.errors.left(300).toStdString();
    EXPECT_TRUE(result.errors.contains(QStringLiteral("Application Error: EDBEngineError"))) << result.errors.left(300).toStdString();
    EXPECT_TRUE(result.errors.contains(QStringLiteral("xxxx... (1000001 characters)"))) << result.errors.left(300).toStdString();
    EXPECT_LT(result.errors.size(), 2000) << result.errors.left(300).toStdString();
}

// Unlike a start-up failure, an error during the build is shown as a message and the program still
// ends with 0.
TEST_F(ProgramTest, ABuildErrorIsShownAndEndsWithStatusZero)
{
    // Everything opens, but the parameters table has no company name for the page heading.
    const QString shop = folder.filePath(QStringLiteral("sem-razao.db"));
    testing::writeSqliteDatabase(shop, {
        "create table acadprod (codigo varchar(20), nome varchar(60), referencia varchar(15), unidade varchar(3), "
        "ncm varchar(20), preco_vend double precision, grupo integer, cod_forn varchar(20), ativo varchar(10))",
        "create table acadgprd (codigo integer, descricao varchar(30))",
        "create table parametr (CNPJ varchar(18))",
        "insert into acadprod values ('1', 'Prego', 'R1', 'UN', '', 1.5, null, null, 'Ativo')",
    });
    const Run result = run(environmentWith(aliasesFor(shop)));
    EXPECT_EQ(result.status, 0) << result.errors.toStdString();
    EXPECT_TRUE(result.errors.contains(QString::fromUtf8("RLReport5: Erro durante a preparação do relatório")))
        << result.errors.toStdString();
    EXPECT_TRUE(result.errors.contains(QStringLiteral("RAZAO_SOCIAL"))) << result.errors.toStdString();
}

TEST_F(ProgramTest, WithoutADisplayItSaysSoInOneLineAndEndsWithStatusOne)
{
    QProcessEnvironment environment = environmentWith(aliasesFor(QStringLiteral("/nowhere.db")));
    // The offscreen platform set by environmentWith needs no display, so it has to be removed as
    // well as the two display variables.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    const Run result = run(environment);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors.count(u'\n'), 1) << result.errors.toStdString();
    EXPECT_TRUE(result.errors.contains(QStringLiteral("listaprecos-export"))) << result.errors.toStdString();
}

TEST_F(ProgramTest, HelpAndVersionAnswerWithoutADisplayOrTheDatabase)
{
    // This file is never created, so neither answer can depend on reading it.
    const QString aliases = folder.filePath(QStringLiteral("mine.ini"));
    QProcessEnvironment environment = environmentWith(aliases);
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));

    const Run help = run(environment, {QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0) << help.errors.toStdString();
    EXPECT_TRUE(help.errors.isEmpty()) << help.errors.toStdString();
    EXPECT_TRUE(help.output.contains(QStringLiteral("takes no arguments"))) << help.output.toStdString();
    const qsizetype mine = help.output.indexOf(aliases);
    const qsizetype system = help.output.indexOf(QStringLiteral("/etc/relata/aliases.ini"));
    // indexOf gives -1 for a missing text, so a system path beyond a found first path proves that
    // both are listed.
    EXPECT_TRUE(mine >= 0 && system > mine) << "the aliases files in the order they are read:\n"
                                            << help.output.toStdString();

    const Run version = run(environment, {QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0) << version.errors.toStdString();
    // Equality, not contains: scripts may read this line, so nothing else may stand on the output.
    EXPECT_EQ(version.output, QStringLiteral("listaprecos (Lista de Preços) ") + ProgramVersion() + u'\n');
}

} // namespace
} // namespace relata
