// listaprecos-export printing on print servers that fail it: the tool ends
// with status 3 and says which server did not answer what, and never reports
// done a job the server did not take whole.

#include "tests/cups/FakePrintServer.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace relata::testing {
namespace {

struct ToolRun {
    int exitCode = -1;
    QString err;
};

class PrintServerFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        makeShop(0);
        QFile aliases(folder.filePath(QStringLiteral("aliases.ini")));
        ASSERT_TRUE(aliases.open(QIODevice::WriteOnly));
        aliases.write("[LOJASYS]\ndriver=sqlite\ndatabase=loja.db\n");
    }

    // The demo shop, with products products unless 0.
    void makeShop(int products) const
    {
        QStringList arguments{QStringLiteral("--force"), folder.filePath(QStringLiteral("loja.db"))};
        if (products > 0)
            arguments = QStringList{QStringLiteral("--products"), QString::number(products)} + arguments;
        QProcess shop;
        shop.start(QStringLiteral(LISTAPRECOS_DEMOSHOP), arguments);
        ASSERT_TRUE(shop.waitForFinished(120000) && shop.exitCode() == 0) << shop.readAllStandardError().toStdString();
    }

    // The tool on server, with a time limit of 2 s for each of its calls; a
    // tool that waits for much longer is stopped and fails the case.
    ToolRun run(const QString& server, const QStringList& arguments) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("RELATA_ALIASES"), folder.filePath(QStringLiteral("aliases.ini")));
        environment.insert(QStringLiteral("TMPDIR"), folder.path());
        environment.insert(QStringLiteral("HOME"), folder.path()); // no lpoptions of the user's
        environment.insert(QStringLiteral("CUPS_SERVER"), server);
        environment.insert(QStringLiteral("RELATA_PRINT_TIMEOUT"), QStringLiteral("2"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(LISTAPRECOS_EXPORT), arguments);
        if (!process.waitForFinished(90000)) {
            process.kill();
            process.waitForFinished();
            return {-1, QStringLiteral("still running after 90 s: ") + QString::fromUtf8(process.readAllStandardError())};
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardError())};
    }

    QTemporaryDir folder;
};

// A server that takes the connection and then fails: the tool neither waits
// for the system's minutes nor calls the printer unknown (a usage error).
TEST_F(PrintServerFaultTest, AServerThatNeverAnswersOrClosesAtOnceEndsWithStatus3NamingIt)
{
    struct Case {
        const char* name;
        FakeServerFault fault;
        QStringList arguments;
        const char* says; // after "The print server 127.0.0.1:PORT "
    };
    const QString queue = QString::fromLatin1(FakePrintServer::kQueue);
    const Case cases[] = {
        {"never answers, --printer", FakeServerFault::NeverAnswers, {QStringLiteral("--printer"), queue},
         "did not answer within 2 s while "},
        {"never answers, --print", FakeServerFault::NeverAnswers, {QStringLiteral("--print")},
         "did not answer within 2 s while "},
        {"closes at once, --printer", FakeServerFault::ClosesAtOnce, {QStringLiteral("--printer"), queue},
         "ended the connection"},
        {"closes at once, --print -p 1", FakeServerFault::ClosesAtOnce,
         {QStringLiteral("--print"), QStringLiteral("-p"), QStringLiteral("1")}, "ended the connection"},
    };
    for (const Case& c : cases) {
        const FakePrintServer server(c.fault);
        const ToolRun result = run(server.address(), c.arguments);
        EXPECT_EQ(result.exitCode, 3) << c.name << ": " << result.err.toStdString();
        const QString expected = QStringLiteral("The print server %1 %2").arg(server.address(), QString::fromLatin1(c.says));
        EXPECT_TRUE(result.err.contains(expected)) << c.name << ": " << result.err.toStdString();
    }
}

// A job is done only when the server has its whole document and holds the
// job as one to print: a document the server stops taking, one cut at its
// first byte, or a job left held as incoming is a failure of the printer,
// and the job is cancelled at the server.
TEST_F(PrintServerFaultTest, AJobTheServerDidNotTakeWholeIsAFailureAndIsCancelled)
{
    struct Case {
        const char* name;
        FakeServerFault fault;
        int products; // in the shop; 0 for the demo shop's own
        const char* says;
    };
    const Case cases[] = {
        {"stops reading the document's end", FakeServerFault::StopsReadingDocument, 0,
         "did not answer within 2 s while finishing the job's document"},
        {"cuts the document at its first byte", FakeServerFault::CutsDocumentAtFirstByte, 0, "ended the connection"},
        {"keeps the job held as incoming", FakeServerFault::KeepsJobHeldIncoming, 0, "is held at the print server"},
        // More than the connection's buffers hold: the tool is still writing.
        {"stops reading the document", FakeServerFault::StopsReadingDocument, 100000,
         "did not answer within 2 s while sending the job's document"},
    };
    const QString queue = QString::fromLatin1(FakePrintServer::kQueue);
    for (const Case& c : cases) {
        if (c.products > 0)
            makeShop(c.products);
        const FakePrintServer server(c.fault, 4096);
        const ToolRun result = run(server.address(), {QStringLiteral("--printer"), queue});
        EXPECT_EQ(result.exitCode, 3) << c.name << ": " << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QStringLiteral("The printer %1 did not take the print job").arg(queue)))
            << c.name << ": " << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QString::fromLatin1(c.says))) << c.name << ": " << result.err.toStdString();
        EXPECT_FALSE(result.err.contains(QStringLiteral("successful-ok"))) << c.name << ": " << result.err.toStdString();
        EXPECT_TRUE(server.jobCancelled()) << c.name << ": the job was not cancelled at the server";
    }
}

} // namespace
} // namespace relata::testing
