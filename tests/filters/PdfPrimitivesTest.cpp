/*
 * Drives PDFObjectWriter through a BufferedOutput into a Qt device and checks the bytes, object
 * numbers and offsets that come out. The writer hands out numbers, which may be reserved before
 * their object is begun, and notes the position where an object starts. Positions count bytes
 * accepted by the buffer, not bytes that have reached the device, so tests flush before they look
 * at the device.
 */
#include "filters/BufferedOutput.h"
#include "filters/pdf/PDFObjectWriter.h"
#include "core/Exception.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

namespace relata {
namespace {

// Counts what it is given and keeps nothing: a file of any size in no space.
class NullDevice : public QIODevice {
public:
    // QIODevice refuses writes until it is open, so the device opens itself.
    NullDevice() { open(QIODevice::WriteOnly); }
    qint64 writes = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override
    {
        // Counts calls rather than bytes, which lets a test see how well the buffer gathers small
        // writes.
        ++writes;
        return length;
    }
};

TEST(PdfPrimitives, ObjectsAreNumberedAndTheirOffsetsNoted)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    BufferedOutput output(buffer, "test", 16); // a small buffer also crosses its edges
    PDFObjectWriter pdf(output);

    pdf.WriteLine("%PDF-1.2");
    EXPECT_EQ(pdf.BeginObject(), 1);
    // Reserving a number while object 1 is still open writes nothing, so object 1 can refer
    // forward to object 2.
    const int reserved = pdf.NewObjectNumber();
    EXPECT_EQ(reserved, 2);
    pdf.WriteLine("/Pages " + PDFObjectWriter::Reference(reserved));
    pdf.EndObject();
    // Empty text must not move the position: object 2 still starts at 47, which is 10 + 12 + 14 +
    // 11 bytes with the line ends counted.
    pdf.WriteText("");
    EXPECT_EQ(pdf.BeginObject(reserved), 2);
    EXPECT_EQ(pdf.WritePosition(), 59);
    const std::int64_t start = pdf.BeginStream();
    pdf.WriteLine("0 w");
    // The returned end lies before the endstream line, so the difference is the five bytes of "0
    // w" and its line end.
    const std::int64_t end = pdf.EndStream();
    EXPECT_EQ(end - start, 5);
    EXPECT_EQ(pdf.BeginValueObject(), 3);
    pdf.WriteLine("5");
    pdf.EndValueObject();
    output.Flush();

    const std::string expected = "%PDF-1.2\r\n"
                                 "1 0 obj <<\r\n"
                                 "/Pages 2 0 R\r\n"
                                 ">> endobj\r\n"
                                 "2 0 obj <<\r\n"
                                 ">>\r\n"
                                 "stream\r\n"
                                 "0 w\r\n"
                                 "endstream\r\n"
                                 "endobj\r\n"
                                 "3 0 obj\r\n"
                                 "5\r\n"
                                 "endobj\r\n";
    EXPECT_EQ(buffer.data().toStdString(), expected);
    EXPECT_EQ(pdf.ObjectCount(), 3);
    EXPECT_EQ(pdf.ObjectOffset(1), 10);
    EXPECT_EQ(pdf.ObjectOffset(2), 47);
    EXPECT_EQ(start, 71);
    EXPECT_EQ(pdf.WritePosition(), static_cast<std::int64_t>(expected.size()));
}

TEST(PdfPrimitives, AnObjectIsWrittenOnceAndOnlyWhenReserved)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    BufferedOutput output(buffer, "test");
    PDFObjectWriter pdf(output);
    pdf.BeginObject();
    // Number 1 has already been begun, and 5 was never handed out; both must be rejected.
    EXPECT_THROW(pdf.BeginObject(1), Exception);
    EXPECT_THROW(pdf.BeginObject(5), Exception);
    const int reserved = pdf.NewObjectNumber();
    EXPECT_EQ(pdf.ObjectOffset(reserved), -1);
}

TEST(PdfPrimitives, OffsetsPastTwoGibibytesStayExact)
{
    NullDevice device;
    BufferedOutput output(device, "big.pdf");
    PDFObjectWriter pdf(output);
    const std::string block(64 << 20, ' ');
    // The total is 2684354560, beyond a 32-bit int, so the multiplication is done in 64 bits.
    const std::int64_t total = 40LL * static_cast<std::int64_t>(block.size()); // 2.5 GiB
    for (int i = 0; i < 40; ++i)
        pdf.WriteText(block);
    EXPECT_EQ(pdf.WritePosition(), total);
    EXPECT_EQ(pdf.BeginObject(), 1);
    EXPECT_EQ(pdf.ObjectOffset(1), total);
    EXPECT_GT(pdf.ObjectOffset(1), std::int64_t{1} << 31);
}

TEST(PdfPrimitives, SmallWritesReachTheDeviceInLargeBlocks)
{
    NullDevice device;
    BufferedOutput output(device, "lines.pdf");
    PDFObjectWriter pdf(output);
    for (int i = 0; i < 100000; ++i)
        pdf.WriteLine("0 0 0 rg");
    output.Flush();
    EXPECT_EQ(pdf.WritePosition(), 1000000);
    // A line takes ten bytes with its line end, so five writes for the million bytes mean blocks
    // of 200000 on average.
    EXPECT_LE(device.writes, 5);
}

TEST(PdfPrimitives, AFullDiskIsReportedWithTheFileName)
{
    QFile full("/dev/full");
    if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        GTEST_SKIP() << "/dev/full is not available";
    // The name given here differs from the opened device, which proves that the message uses this
    // argument.
    BufferedOutput output(full, "/tmp/lista.pdf", 8);
    try {
        // With a buffer of eight bytes the error may surface in Write or in Flush, so both stand
        // inside the try block.
        output.Write(std::string(100, 'x'));
        output.Flush();
        FAIL() << "a full disk went unnoticed";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find("Cannot write /tmp/lista.pdf"), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace relata
