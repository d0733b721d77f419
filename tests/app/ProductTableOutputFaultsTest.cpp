// The product tables (-f xlsx, -f phone) where their output or the temporary
// folder fails them, run as processes on a demo shop: a failure is exit
// status 3 with the system's reason, the old file as it was and nothing
// behind; a device or FIFO is written into as it is named.

#include "app/DemoShop.h"

#include "tests/support/InstalledLocale.h"
#include "tests/support/SmallFolder.h"
#include "tests/support/WorkbookReadBack.h"
#include "tests/support/ChildOutputFaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace relata {
namespace {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
    QByteArray rawOut;
};

// How a run is started: in a folder of limited size, or with a change made
// in the child before the tool starts (a limit, a closed pipe).
struct RunSetting {
    const test::SmallFolder* small = nullptr;
    std::function<void()> inChild;
    QString tempFolder; // TMPDIR; the fixture's own when empty
    QString locale = QStringLiteral("C.UTF-8"); // C: the system's reasons in English
};

class ProductTableOutputFaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkdir("tmp"));
        ASSERT_TRUE(QDir(folder.path()).mkdir("runtime"));
        QFile::setPermissions(path("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    void useDemoShop(std::int64_t products)
    {
        DemoShopOptions options;
        options.products = products;
        DemoShop(options).write(path("loja.db"), DemoShopFormat::Sqlite, true);
        QFile aliases(path("aliases.ini"));
        ASSERT_TRUE(aliases.open(QIODevice::WriteOnly));
        aliases.write("[LOJASYS]\ndriver=sqlite\ndatabase=" + path("loja.db").toUtf8() + "\n");
    }

    ToolRun run(const QStringList& arguments, const RunSetting& setting = {}) const
    {
        ToolRun result;
        // a locale the machine lacks would run the tool in C without a word
        if (!test::requireInstalledLocale(setting.locale.toStdString()))
            return result;
        QProcess process;
        if (setting.inChild)
            process.setChildProcessModifier(setting.inChild);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("TMPDIR", setting.tempFolder.isEmpty() ? path("tmp") : setting.tempFolder);
        environment.insert("RELATA_ALIASES", path("aliases.ini"));
        environment.insert("LC_ALL", setting.locale);
        environment.insert("XDG_RUNTIME_DIR", path("runtime"));
        process.setProcessEnvironment(environment);
        const QString tool = QStringLiteral(LISTAPRECOS_EXPORT);
        if (setting.small)
            process.start(setting.small->program(), setting.small->arguments(tool, arguments));
        else
            process.start(tool, arguments);
        if (!process.waitForFinished(120000))
            return result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        result.rawOut = process.readAllStandardOutput();
        result.out = QString::fromUtf8(result.rawOut);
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

    static void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir folder;
};

// Reads a FIFO on a thread of its own while the tool writes into it.
class FifoReader {
public:
    explicit FifoReader(const QString& name)
    {
        const QByteArray encoded = QFile::encodeName(name);
        if (::mkfifo(encoded.constData(), 0600) != 0)
            return;
        descriptor_ = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK);
        if (descriptor_ < 0)
            return;
        ::fcntl(descriptor_, F_SETFL, 0);
        reader_ = std::thread([this] {
            char buffer[4096];
            ssize_t n = 0;
            // Until the tool has opened the FIFO, a read finds no writer and returns 0.
            while ((n = ::read(descriptor_, buffer, sizeof buffer)) >= 0) {
                if (n == 0 && (!read_.isEmpty() || ended_))
                    break;
                if (n == 0)
                    QThread::msleep(5);
                read_.append(buffer, n);
            }
        });
    }
    ~FifoReader() { finish(); }

    bool ready() const { return descriptor_ >= 0; }

    // What came through, once the writer is done.
    QByteArray finish()
    {
        ended_ = true;
        if (reader_.joinable())
            reader_.join();
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = -1;
        return read_;
    }

private:
    int descriptor_ = -1;
    std::thread reader_;
    std::atomic<bool> ended_{false};
    QByteArray read_;
};

// -f phone follows the rule of every output: a device or a FIFO is written
// into as it is named and never gets ".html" beside it.
TEST_F(ProductTableOutputFaultsTest, ThePhonePageGoesIntoDevicesAndFifosAsNamed)
{
    useDemoShop(200);
    struct Case {
        const char* device;
        int exitCode;
        const char* inMessage; // empty: the page comes out of standard output
    };
    const Case cases[] = {
        {"/dev/full", 3, "No space left on device"},
        {"/dev/stdout", 0, ""}, // a pipe to the test
    };
    for (const Case& c : cases) {
        const QString invented = QString::fromUtf8(c.device) + ".html";
        const bool existedBefore = QFileInfo::exists(invented);
        // the users' regional formats change the page's prices, not where it goes
        const ToolRun result = run({"-q", "-f", "phone", c.device}, {.locale = *c.inMessage ? "C.UTF-8" : "pt_BR.UTF-8"});
        EXPECT_EQ(result.exitCode, c.exitCode) << c.device << ": " << result.err.toStdString();
        EXPECT_FALSE(!existedBefore && QFileInfo::exists(invented)) << c.device << ": no invented extension";
        if (!existedBefore)
            QFile::remove(invented);
        if (*c.inMessage) {
            EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.device) + ": ")) << result.err.toStdString();
            EXPECT_TRUE(result.err.contains(c.inMessage)) << c.device << ": " << result.err.toStdString();
            continue;
        }
        EXPECT_TRUE(result.rawOut.startsWith("<!DOCTYPE html>")) << c.device << ": " << result.rawOut.left(40).toStdString();
        EXPECT_TRUE(result.rawOut.endsWith("</html>\n")) << c.device;
    }

    FifoReader reader(path("vitrine"));
    ASSERT_TRUE(reader.ready());
    const ToolRun toFifo = run({"-q", "-f", "phone", path("vitrine")}, {.locale = "fr_FR.UTF-8"});
    const QByteArray page = reader.finish();
    EXPECT_EQ(toFifo.exitCode, 0) << toFifo.err.toStdString();
    EXPECT_TRUE(page.startsWith("<!DOCTYPE html>")) << page.left(40).toStdString();
    EXPECT_TRUE(page.endsWith("</html>\n"));
    EXPECT_EQ(entries(), (QStringList{"aliases.ini", "loja.db", "runtime", "tmp", "vitrine"}));
}

// Every write failure of a product table says the system's reason, never Qt's
// "Unknown error" of a write the disk took only in part, and ends with
// status 3, nothing left behind.
TEST_F(ProductTableOutputFaultsTest, WriteFaultsGiveTheSystemsReason)
{
    useDemoShop(300);
    const auto fileSizeLimit = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        testing::LimitFileSize(3000);
    };
    const auto closedPipe = [] { testing::CloseStandardOutputsReader(); };
    struct Case {
        const char* name;
        QStringList arguments;
        std::function<void()> inChild;
        QStringList inMessage;
    };
    const Case cases[] = {
        {"phone page over the file-size limit", {"-f", "phone", path("celular.html")}, fileSizeLimit,
         {path("celular.html") + ": ", "File too large"}},
        {"phone page into a closed pipe", {"-f", "phone", "-"}, closedPipe, {"standard output", "Broken pipe"}},
        {"phone page into a full device", {"-f", "phone", "/dev/full"}, {}, {"/dev/full: ", "No space left on device"}},
        {"workbook over the file-size limit", {path("lista.xlsx")}, fileSizeLimit,
         {path("lista.xlsx") + ": ", "File too large"}},
        {"workbook into a closed pipe", {"-f", "xlsx", "-"}, closedPipe, {"standard output: ", "Broken pipe"}},
        {"workbook into a full device", {"-f", "xlsx", "/dev/full"}, {}, {"/dev/full: ", "No space left on device"}},
    };
    for (const Case& c : cases) {
        const ToolRun result = run(c.arguments, {.inChild = c.inChild});
        EXPECT_EQ(result.exitCode, 3) << c.name << " (-2: killed by a signal): " << result.err.toStdString();
        for (const QString& part : c.inMessage)
            EXPECT_TRUE(result.err.contains(part)) << c.name << ": " << result.err.toStdString();
        EXPECT_FALSE(result.err.contains("Unknown error")) << c.name << ": " << result.err.toStdString();
    }
    EXPECT_EQ(entries(), (QStringList{"aliases.ini", "loja.db", "runtime", "tmp"}));
    EXPECT_TRUE(QDir(path("tmp")).isEmpty());
}

// libxlsxwriter builds the sheet in the temporary folder without looking at
// its writes: a folder with room for the rows but not for the sheet made of
// them gave a workbook cut in the middle of a row, reported as written. Such
// a run fails with the system's reason and the room needed, the old file
// kept and nothing behind; with the room it needs, the same run is whole.
TEST_F(ProductTableOutputFaultsTest, AWorkbookTheTemporaryFolderCannotHoldIsAFailure)
{
    const test::SmallFolder small(path("small-tmp"), "12m"); // the rows of 20,000 products take 9 MB, closing 18
    if (!small.usable())
        GTEST_SKIP() << small.whyNot();
    useDemoShop(20000);
    writeFile(path("lista.xlsx"), "old contents");
    const QStringList before = entries();

    const ToolRun result = run({path("lista.xlsx")}, {.small = &small, .tempFolder = path("small-tmp")});
    EXPECT_EQ(result.exitCode, 3) << result.err.toStdString();
    EXPECT_TRUE(result.err.startsWith("listaprecos-export: " + path("lista.xlsx") + ": the workbook could not be "
                                      "written whole: its temporary files in " + path("small-tmp")))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("No space left on device")) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(" MB free there")) << result.err.toStdString();
    EXPECT_FALSE(result.out.contains("Wrote")) << result.out.toStdString();
    EXPECT_EQ(contents(path("lista.xlsx")), "old contents");
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(small.leftovers(), QStringList());

    const test::SmallFolder roomy(path("roomy-tmp"), "24m");
    ASSERT_TRUE(roomy.usable()) << roomy.whyNot();
    const ToolRun whole =
        run({"-q", path("lista.xlsx")}, {.small = &roomy, .tempFolder = path("roomy-tmp"), .locale = "pt_BR.UTF-8"});
    ASSERT_EQ(whole.exitCode, 0) << whole.err.toStdString();
    const QJsonArray rows =
        testing::readWorkbookBack(path("lista.xlsx"))["sheets"].toArray().at(0).toObject()["rows"].toArray();
    EXPECT_GT(rows.size(), 18000) << "every active product of 20,000, and the header";
    EXPECT_EQ(rows.at(1).toArray().at(6).toObject()["t"].toString(), QStringLiteral("n")) << "a price under pt_BR";
    EXPECT_EQ(roomy.leftovers(), QStringList());
}

// An output on a disk that fills up: the phone page and the workbook both
// say "No space left on device" and leave nothing there.
TEST_F(ProductTableOutputFaultsTest, ANearlyFullDiskSaysSo)
{
    const test::SmallFolder small(path("small"), "256k");
    if (!small.usable())
        GTEST_SKIP() << small.whyNot();
    useDemoShop(20000); // a page of 5 MB, a workbook of 0.9
    struct Case {
        const char* name;
        QStringList arguments;
    };
    const Case cases[] = {
        {"phone page", {"-f", "phone", path("small/celular.html")}},
        {"workbook", {path("small/lista.xlsx")}},
    };
    for (const Case& c : cases) {
        const ToolRun result = run(c.arguments, {.small = &small});
        EXPECT_EQ(result.exitCode, 3) << c.name << ": " << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(c.arguments.last() + ": ")) << c.name << ": " << result.err.toStdString();
        EXPECT_TRUE(result.err.contains("No space left on device")) << c.name << ": " << result.err.toStdString();
        EXPECT_FALSE(result.err.contains("Unknown error")) << c.name << ": " << result.err.toStdString();
        EXPECT_EQ(small.leftovers(), QStringList()) << c.name;
    }
    EXPECT_TRUE(QDir(path("tmp")).isEmpty());
}

} // namespace
} // namespace relata
