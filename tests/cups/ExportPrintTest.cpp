// listaprecos-export printing on the private CUPS server, as a user or a
// script would run it.

#include "tests/cups/CupsTestSupport.h"

#include "platform/PrinterWrapper.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cups/cups.h>

#include <csignal>
#include <cstring>

namespace relata::testing {
namespace {

// What a finished run leaves for the checks: its exit status and both output streams, decoded as
// UTF-8 so that accented text compares as written.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The states of the jobs on the test queue numbered above after.
std::vector<ipp_jstate_t> statesOfJobsAfter(int after)
{
    cups_job_t* jobs = nullptr;
    // The 0 asks for the jobs of every user, and CUPS_WHICHJOBS_ALL takes in the finished and
    // cancelled ones, without which a cancelled job would not be listed. A failed call returns -1,
    // so the loop is skipped and the result stays empty.
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, cupsPrinter().toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    std::vector<ipp_jstate_t> states;
    for (int i = 0; i < count; ++i) {
        // The bound is exclusive: with after at 12, job 12 is left out and 13 is the first one
        // taken. Jobs of earlier prints on the same queue stay out of the result this way.
        if (jobs[i].id > after)
            states.push_back(jobs[i].state);
    }
    // The array belongs to libcups, so the states are copied out before it is released here.
    cupsFreeJobs(count, jobs);
    return states;
}

// Gives each test a folder of its own with a demo database and an alias file that names it, and
// starts the tool as a separate process. Exit status, messages and printed pages are therefore
// seen from outside, as a script sees them.
class ExportPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        QProcess shop;
        shop.start(QStringLiteral(LISTAPRECOS_DEMOSHOP), {folder.filePath(QStringLiteral("loja.db"))});
        // The exit code means something once the process has ended, hence the wait first; the wait
        // is false for a timeout and also for a program that could not start. A fatal failure in
        // SetUp keeps the test body from running without a shop.
        ASSERT_TRUE(shop.waitForFinished(60000) && shop.exitCode() == 0) << shop.readAllStandardError().toStdString();
        // The file is closed, and so flushed, when aliases leaves scope at the end of SetUp,
        // before a test starts the tool that needs it.
        QFile aliases(folder.filePath(QStringLiteral("aliases.ini")));
        ASSERT_TRUE(aliases.open(QIODevice::WriteOnly));
        aliases.write("[LOJASYS]\ndriver=sqlite\ndatabase=loja.db\n");
    }

    // Must be called before the process starts, since a running process keeps the environment it
    // was given. It stands apart from run for the signal test, which has to hold on to the process
    // while it works.
    void prepare(QProcess& process) const
    {
        // Starts from the surrounding environment, so that settings made outside, such as which
        // CUPS server to use, reach the tool too.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("RELATA_ALIASES"), folder.filePath(QStringLiteral("aliases.ini")));
        // Temporary files land in the test's folder and go away with it.
        environment.insert(QStringLiteral("TMPDIR"), folder.path());
        process.setProcessEnvironment(environment);
    }

    // Blocks for up to five minutes until the tool ends and collects its output after that. A test
    // that must act during the print starts its own QProcess instead.
    ToolRun run(const QStringList& arguments) const
    {
        QProcess process;
        prepare(process);
        process.start(QStringLiteral(LISTAPRECOS_EXPORT), arguments);
        process.waitForFinished(300000);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    QTemporaryDir folder;
};

TEST_F(ExportPrintTest, PrintsPagesTwoToThreeOfTheDemoListOnTheNamedPrinter)
{
    REQUIRE_CUPS_SERVER();
    const CupsOutput output;
    const ToolRun result = run({QStringLiteral("--printer"), cupsPrinter(), QStringLiteral("-p"), QStringLiteral("2-3")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains(QStringLiteral("Printed 2 pages on ") + cupsPrinter())) << result.out.toStdString();

    const std::vector<QString> files = output.waitForFiles(1);
    // Fatal, because files[0] is read next.
    ASSERT_EQ(files.size(), 1u);
    const std::vector<PdfPage> pages = readPdfPages(files[0]);
    ASSERT_EQ(pages.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(isA4(pages[i]) && !isLandscape(pages[i])) << pages[i].width << " x " << pages[i].height;
        EXPECT_TRUE(pages[i].text.contains(QStringLiteral("Lista de Preços"))) << pages[i].text.toStdString();
        // Pages keep the numbers they have in the list: for i = 0 the text must say 2 and for i =
        // 1 it must say 3, not 1 and 2.
        EXPECT_TRUE(pages[i].text.contains(QStringLiteral("Pagina: %1").arg(i + 2))) << pages[i].text.toStdString();
    }
}

// The print queue lists the job as the list and the shop's company; a page
// file, which does not name the company, as the list alone.
TEST_F(ExportPrintTest, TheQueueListsTheJobAsTheListAndTheCompany)
{
    REQUIRE_CUPS_SERVER();
    if (qEnvironmentVariableIsEmpty("RELATA_TEST_CUPS_SPOOL"))
        GTEST_SKIP() << "RELATA_TEST_CUPS_SPOOL is not set: source build/cups/env of scripts/cups.sh";
    const QString pageFile = folder.filePath(QStringLiteral("lista.rpf"));
    // The page file has to be saved before the loop, as the last case prints from it.
    const ToolRun saved = run({QStringLiteral("-q"), pageFile});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    struct Case {
        const char* what;
        QStringList arguments;
        const char* job;
    };
    // The first two cases differ in how the printer is chosen and in whether a page range is
    // given, yet must yield the same job name. The last one has just the saved pages to take a
    // name from.
    const Case cases[] = {
        {"every page while the list is built", {QStringLiteral("--printer"), cupsPrinter(), QStringLiteral("-q")},
         "Lista de Preços - Mercearia São José Ltda."},
        {"one page of the built list", {QStringLiteral("--print"), QStringLiteral("-p"), QStringLiteral("1"),
                                        QStringLiteral("-q")},
         "Lista de Preços - Mercearia São José Ltda."},
        {"a page file", {QStringLiteral("--print"), QStringLiteral("--from"), pageFile, QStringLiteral("-p"),
                         QStringLiteral("1"), QStringLiteral("-q")},
         "Lista de Preços"},
    };
    for (const Case& c : cases) {
        // A new CupsOutput for each round, since each round expects exactly one file.
        const CupsOutput output;
        const ToolRun result = run(c.arguments);
        ASSERT_EQ(result.exitCode, 0) << c.what << ": " << result.err.toStdString();
        const std::vector<QString> files = output.waitForFiles(1);
        ASSERT_EQ(files.size(), 1u) << c.what;
        // The output file leads back to the number of its job, and the number to the attributes
        // the server keeps for it.
        const QByteArray attributes = jobAttributes(jobNumberOf(files[0]));
        EXPECT_TRUE(attributes.contains(ippKeyword("job-name", QByteArray(c.job))))
            << c.what << ": " << attributes.toStdString();
    }
}

TEST_F(ExportPrintTest, CopiesReachTheJob)
{
    REQUIRE_CUPS_SERVER();
    const CupsOutput output;
    const ToolRun result = run({QStringLiteral("--print"), QStringLiteral("--copies"), QStringLiteral("2"),
                                QStringLiteral("-p"), QStringLiteral("1"), QStringLiteral("-q")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // With -q a successful print writes nothing to standard output, unlike the first test, which
    // expects the "Printed 2 pages" line.
    EXPECT_TRUE(result.out.isEmpty());
    const std::vector<QString> files = output.waitForFiles(1);
    ASSERT_EQ(files.size(), 1u);
    // cups-pdf writes what the printer would: each copy of the page.
    const std::vector<PdfPage> pages = readPdfPages(files[0]);
    // Two copies of one page give two pages in the one file.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(pages[0].text.contains(QStringLiteral("Pagina: 1")));
    // Equal texts show the same page twice; a second page of the list would carry another page
    // number.
    EXPECT_EQ(pages[0].text, pages[1].text);
}

TEST_F(ExportPrintTest, APrinterThatRefusesTheJobEndsWithStatus3AndItsMessage)
{
    REQUIRE_CUPS_SERVER();
    const ToolRun result = run({QStringLiteral("--printer"), QStringLiteral("relata-closed"), QStringLiteral("-p"),
                                QStringLiteral("1"), QStringLiteral("-q")});
    // Status 3 stands for a printer or server that fails the print, as opposed to the 2 that the
    // next test expects for arguments refused beforehand.
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_TRUE(result.err.contains(QStringLiteral("relata-closed")) && result.err.contains(QStringLiteral("not accepting jobs")))
        << result.err.toStdString();
}

TEST_F(ExportPrintTest, UnknownPrinterAndWrongPrintingOptionsAreRefused)
{
    // An unknown printer can be told apart only while a server answers, so this part depends on
    // one. The option checks below need no server and run either way.
    if (PrintServerProblem().empty()) {
        const ToolRun unknown = run({QStringLiteral("--printer"), QStringLiteral("no-such-printer")});
        EXPECT_EQ(unknown.exitCode, 2) << unknown.err.toStdString();
        EXPECT_TRUE(unknown.err.contains(QStringLiteral("no printer \"no-such-printer\""))) << unknown.err.toStdString();
    }
    struct Case {
        QStringList arguments;
        const char* message;
    };
    // In turn: an output file given along with printing, two ways of choosing the printer at once,
    // a copy count below one, and copies asked for when a file is written.
    const Case cases[] = {
        {{QStringLiteral("--print"), QStringLiteral("lista.pdf")}, "Printing writes no file"},
        {{QStringLiteral("--print"), QStringLiteral("--printer"), QStringLiteral("x")}, "not both"},
        {{QStringLiteral("--print"), QStringLiteral("--copies"), QStringLiteral("0")}, "number of copies \"0\""},
        {{QStringLiteral("--copies"), QStringLiteral("2"), QStringLiteral("lista.pdf")}, "--copies is for printing"},
    };
    for (const Case& c : cases) {
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.message;
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.message))) << result.err.toStdString();
    }
}

// A termination signal while the list prints cancels the job at the server
// before the tool ends: the document cut short never prints.
TEST_F(ExportPrintTest, ASignalWhileThePagesPrintCancelsTheJobAtTheServer)
{
    REQUIRE_CUPS_SERVER();
    if (qEnvironmentVariableIsEmpty("RELATA_TEST_CUPS_SPOOL"))
        GTEST_SKIP() << "RELATA_TEST_CUPS_SPOOL is not set: source build/cups/env of scripts/cups.sh";
    // A list long enough to be still printing when the signal comes.
    QProcess shop;
    // Replaces the small shop that SetUp made, which is why --force is given; the larger one also
    // gets twice the time to be built.
    shop.start(QStringLiteral(LISTAPRECOS_DEMOSHOP), {QStringLiteral("--force"), QStringLiteral("--products"),
                                                     QStringLiteral("40000"), folder.filePath(QStringLiteral("loja.db"))});
    ASSERT_TRUE(shop.waitForFinished(120000) && shop.exitCode() == 0) << shop.readAllStandardError().toStdString();
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signalNumber));
        // Taken before the tool starts, so that statesOfJobsAfter sees the jobs of this round and
        // not those of the signals before it.
        const int lastJob = lastJobNumber();
        const CupsOutput output;
        QProcess tool;
        prepare(tool);
        // Started directly instead of through run, which would return only after the print was
        // over.
        tool.start(QStringLiteral(LISTAPRECOS_EXPORT), {QStringLiteral("--printer"), cupsPrinter(), QStringLiteral("-q")});
        ASSERT_TRUE(tool.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        // The signal must come when part of the document has reached the server; sent earlier,
        // there might be no job to cancel. The wait gives up after a minute.
        while (bytesArriving() <= 0 && tool.state() == QProcess::Running && waited.elapsed() < 60000)
            QThread::msleep(5);
        ASSERT_EQ(tool.state(), QProcess::Running) << "the print ended before the signal: "
                                                   << tool.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(tool.processId()), signalNumber);
        ASSERT_TRUE(tool.waitForFinished(120000));
        // QProcess reports CrashExit for a process ended by a signal. The tool must therefore
        // cancel its job and then still die of the signal, not return a status of its own.
        EXPECT_EQ(tool.exitStatus(), QProcess::CrashExit) << "ended with status " << tool.exitCode() << ": "
                                                          << tool.readAllStandardError().toStdString();
        EXPECT_TRUE(output.filesOnceDone().empty()) << "the interrupted job printed";
        const std::vector<ipp_jstate_t> states = statesOfJobsAfter(lastJob);
        // Without this check an empty list would let the loop below pass with nothing compared.
        ASSERT_FALSE(states.empty()) << "no job reached the server";
        for (const ipp_jstate_t state : states)
            EXPECT_EQ(state, IPP_JSTATE_CANCELED) << "a job of the interrupted print is in state " << state;
    }
}

// Without a print server no printer can be told unknown: the tool says that
// the server cannot be reached, and why, with status 3.
TEST_F(ExportPrintTest, APrinterNameWithTheServerDownNamesTheServer)
{
    // The reverse of the other tests' condition: this one runs only where no print server answers.
    if (PrintServerProblem().empty())
        GTEST_SKIP() << "a print server answers here";
    // The same arguments give status 2 when a server answers and can deny the name, and 3 here,
    // where nobody can.
    const ToolRun result = run({QStringLiteral("--printer"), QStringLiteral("no-such-printer")});
    EXPECT_EQ(result.exitCode, 3) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("cannot be reached"))) << result.err.toStdString();
}

} // namespace
} // namespace relata::testing
