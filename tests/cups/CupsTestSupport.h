#pragma once
// The private CUPS server of scripts/cups.sh for the tests that print for
// real: whether it runs, and the PDF files its cups-pdf queue writes.

#include "platform/PrinterWrapper.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace relata::testing {

// Skips the test with the reason when the server is not there; under CI,
// which always starts it, fails instead.
#define REQUIRE_CUPS_SERVER()                                                                                      \
    do {                                                                                                           \
        const QString reason = ::relata::testing::missingCupsServer();                                           \
        if (!reason.isEmpty()) {                                                                                   \
            if (qEnvironmentVariableIsSet("RELATA_CI"))                                                                   \
                FAIL() << reason.toStdString();                                                                    \
            GTEST_SKIP() << reason.toStdString();                                                                  \
        }                                                                                                          \
    } while (false)

inline QString cupsOutputFolder()
{
    return qEnvironmentVariable("RELATA_TEST_CUPS_OUT");
}

inline QString cupsPrinter()
{
    return qEnvironmentVariable("RELATA_TEST_CUPS_PRINTER", QStringLiteral("relata-pdf"));
}

// Empty when the server answers and has the test queue; else why not.
inline QString missingCupsServer()
{
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER") || cupsOutputFolder().isEmpty())
        return QStringLiteral("No CUPS test server: start scripts/cups.sh and source build/cups/env "
                              "(CUPS_SERVER, RELATA_TEST_CUPS_OUT).");
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-p"), cupsPrinter()});
    if (!lpstat.waitForFinished(10000) || lpstat.exitCode() != 0)
        return QStringLiteral("The CUPS test server at %1 does not answer or has no queue %2: start scripts/cups.sh.")
            .arg(qEnvironmentVariable("CUPS_SERVER"), cupsPrinter());
    return {};
}

// The job number in a cups-pdf file name ("...job_12..."), or -1.
inline int jobNumberOf(const QString& fileName)
{
    static const QRegularExpression pattern(QStringLiteral("job_(\\d+)"));
    const auto match = pattern.match(fileName);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The highest job number the server has given so far (0 for none).
inline int lastJobNumber()
{
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o")});
    lpstat.waitForFinished(10000);
    static const QRegularExpression job(QStringLiteral("^\\S+-(\\d+)\\s"), QRegularExpression::MultilineOption);
    int last = 0;
    auto match = job.globalMatch(QString::fromUtf8(lpstat.readAllStandardOutput()));
    while (match.hasNext())
        last = std::max(last, match.next().captured(1).toInt());
    return last;
}

// The PDF files cups-pdf writes for the jobs sent from the moment this is
// made (a job sent earlier may still be turning into its file meanwhile).
class CupsOutput {
public:
    CupsOutput() : before_(files()), lastJob_(lastJobNumber()) {}

    // Waits until count new files are there and their jobs are done; they
    // come in job order. Fewer when the time runs out.
    std::vector<QString> waitForFiles(int count, int timeoutMs = 60000) const
    {
        QElapsedTimer timer;
        timer.start();
        std::vector<QString> found;
        while (timer.elapsed() < timeoutMs) {
            found = newFiles();
            if (static_cast<int>(found.size()) >= count && jobsDone())
                break;
            QThread::msleep(200);
        }
        return found;
    }

    // Waits until no job is waiting or printing, then the new files there are.
    std::vector<QString> filesOnceDone(int timeoutMs = 60000) const
    {
        QElapsedTimer timer;
        timer.start();
        while (!jobsDone() && timer.elapsed() < timeoutMs)
            QThread::msleep(200);
        return newFiles();
    }

private:
    static std::set<QString> files()
    {
        std::set<QString> names;
        for (const QString& name : QDir(cupsOutputFolder()).entryList({QStringLiteral("*.pdf")}, QDir::Files))
            names.insert(name);
        return names;
    }
    std::vector<QString> newFiles() const
    {
        std::vector<QString> result;
        for (const QString& name : files()) {
            if (!before_.count(name) && jobNumberOf(name) > lastJob_)
                result.push_back(QDir(cupsOutputFolder()).filePath(name));
        }
        std::sort(result.begin(), result.end(),
                  [](const QString& a, const QString& b) { return jobNumberOf(a) < jobNumberOf(b); });
        return result;
    }
    // No job is waiting or printing.
    static bool jobsDone()
    {
        QProcess lpstat;
        lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-o")});
        return lpstat.waitForFinished(10000) && lpstat.readAllStandardOutput().trimmed().isEmpty();
    }

    std::set<QString> before_;
    int lastJob_;
};

// The bytes of a document the server is receiving now (the largest, when
// several arrive): it writes a request's document into a file of its spool,
// named by the request's number in hex, while it reads it. -1 when the spool
// is not known (RELATA_TEST_CUPS_SPOOL unset) or no document is arriving.
inline qint64 bytesArriving()
{
    const QString spool = qEnvironmentVariable("RELATA_TEST_CUPS_SPOOL");
    if (spool.isEmpty())
        return -1;
    static const QRegularExpression requestFile(QStringLiteral("^[0-9a-f]{8}$"));
    qint64 largest = -1;
    for (const QFileInfo& file : QDir(spool).entryInfoList(QDir::Files)) {
        if (requestFile.match(file.fileName()).hasMatch())
            largest = std::max(largest, file.size());
    }
    return largest;
}

// The attributes the server keeps for job (its control file in the spool,
// IPP-encoded), once it has written them; empty when they cannot be read.
inline QByteArray jobAttributes(int job, int timeoutMs = 10000)
{
    const QString spool = qEnvironmentVariable("RELATA_TEST_CUPS_SPOOL");
    if (spool.isEmpty())
        return {};
    QFile control(QDir(spool).filePath(QStringLiteral("c%1").arg(job, 5, 10, QLatin1Char('0'))));
    QElapsedTimer timer;
    timer.start();
    while (!control.exists() && timer.elapsed() < timeoutMs)
        QThread::msleep(100);
    return control.open(QIODevice::ReadOnly) ? control.readAll() : QByteArray();
}

// An IPP attribute as it stands in jobAttributes: its name and value, each
// after its two-byte length.
inline QByteArray ippKeyword(const QByteArray& name, const QByteArray& value)
{
    QByteArray bytes;
    bytes += char(name.size() >> 8);
    bytes += char(name.size() & 0xFF);
    bytes += name;
    bytes += char(value.size() >> 8);
    bytes += char(value.size() & 0xFF);
    return bytes + value;
}
inline QByteArray ippInteger(const QByteArray& name, int value)
{
    const char big[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return ippKeyword(name, QByteArray(big, 4));
}

// What pdfinfo and pdftotext tell of a PDF file's pages.
struct PdfPage {
    double width = 0;  // points
    double height = 0;
    QString text;
    bool textAcross = true; // false when the first word runs up or down the sheet
};

// Whether the first word of the page runs across the sheet: a landscape page
// on a portrait sheet has its words turned.
inline bool firstWordRunsAcross(const QString& fileName, int page)
{
    QProcess text;
    const QString number = QString::number(page);
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), number,
                                             QStringLiteral("-l"), number, fileName, QStringLiteral("-")});
    text.waitForFinished(30000);
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)")re"));
    const auto match = word.match(QString::fromUtf8(text.readAllStandardOutput()));
    return !match.hasMatch()
        || match.captured(3).toDouble() - match.captured(1).toDouble()
               > match.captured(4).toDouble() - match.captured(2).toDouble();
}

inline std::vector<PdfPage> readPdfPages(const QString& fileName)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                           QStringLiteral("9999"), fileName});
    info.waitForFinished(30000);
    std::vector<PdfPage> pages;
    static const QRegularExpression sizeLine(QStringLiteral("^Page\\s+(\\d+) size:\\s+([\\d.]+) x ([\\d.]+)"),
                                             QRegularExpression::MultilineOption);
    auto match = sizeLine.globalMatch(QString::fromUtf8(info.readAllStandardOutput()));
    while (match.hasNext()) {
        const auto line = match.next();
        pages.push_back({line.captured(2).toDouble(), line.captured(3).toDouble(), {}});
    }
    for (std::size_t i = 0; i < pages.size(); ++i) {
        QProcess text;
        const QString number = QString::number(i + 1);
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), number, QStringLiteral("-l"), number,
                                                 fileName, QStringLiteral("-")});
        text.waitForFinished(30000);
        pages[i].text = QString::fromUtf8(text.readAllStandardOutput());
        pages[i].textAcross = firstWordRunsAcross(fileName, static_cast<int>(i) + 1);
    }
    return pages;
}

// The pages of the one job printed since output was made; none, with a
// failure, when there is not exactly one.
inline std::vector<PdfPage> pagesOfOneJob(const CupsOutput& output)
{
    const std::vector<QString> files = output.waitForFiles(1);
    if (files.size() != 1) {
        ADD_FAILURE() << files.size() << " jobs printed, not one";
        return {};
    }
    return readPdfPages(files[0]);
}

// An A4 sheet in points, either way round.
inline bool isA4(const PdfPage& page)
{
    const double shorter = std::min(page.width, page.height);
    const double longer = std::max(page.width, page.height);
    return std::abs(shorter - 595) < 2 && std::abs(longer - 842) < 2;
}
// Printed in landscape: on a sheet lying down, or turned on a standing one.
inline bool isLandscape(const PdfPage& page)
{
    return (page.width > page.height) == page.textAcross;
}

// Makes the test queue the selected printer.
inline void selectTestPrinter()
{
    PrinterWrapper().RefreshPrinters();
    const int index = PrinterWrapper().PrinterIndexOf(cupsPrinter().toStdString());
    ASSERT_GE(index, 0) << "no printer " << cupsPrinter().toStdString();
    PrinterWrapper().SelectPrinter(index);
}

} // namespace relata::testing
