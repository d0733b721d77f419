/*
 * Checks how pictures are turned into tagged strings and back, and how damaged data is refused.
 * EncodeGraphic puts a three-letter tag before a complete bitmap or icon file, and DecodeGraphic
 * picks its reader by that tag. Helpers build sample images and hand-made files whose headers can
 * contradict their contents, which feed the round-trip and error tests. The last two tests cover
 * run-length coded bitmaps, first through DecodeGraphic and then through ExpandRunLengthPixels
 * directly.
 */
#include "platform/Graphic.h"

#include "core/ByteStream.h"
#include "platform/RunLengthPixels.h"
#include "tests/support/DirtyHeap.h"
#include "tests/support/RunLengthBitmap.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace relata {
namespace {

QImage sampleImage(QImage::Format format, int width, int height)
{
    // Red follows x, green follows y and blue follows both, so a flipped, shifted or
    // channel-swapped copy does not compare equal. Pixel (3, 2), for example, is 120, 140, 125.
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 40 % 256, y * 70 % 256, (x + y) * 25 % 256, 255));
    return image;
}

bool samePixels(const QImage& a, const QImage& b)
{
    // Compares colours and not storage, so images of different depths can match. The sizes are
    // compared first, which keeps the reads inside both images.
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

// A bottom-up 24-bit bitmap file whose header says what the caller wants.
std::string bitmapFile(std::int32_t width, std::int32_t height, std::uint16_t bitsPerPixel, std::size_t pixelBytes)
{
    // Writes a 14-byte file header and a 40-byte info header, which is why the pixels start at 54.
    // The pixel data is pixelBytes long whatever the width and height claim. An honest 2 by 2 file
    // of 24 bits has rows of 6 bytes padded to 8, so 16 bytes.
    ByteWriter writer;
    writer.writeUInt16(0x4D42);
    writer.writeUInt32(static_cast<std::uint32_t>(54 + pixelBytes));
    writer.writeUInt32(0);
    writer.writeUInt32(54);
    writer.writeUInt32(40);
    writer.writeInt32(width);
    writer.writeInt32(height);
    writer.writeUInt16(1);
    writer.writeUInt16(bitsPerPixel);
    writer.writeUInt32(0);
    writer.writeUInt32(0);
    writer.writeInt32(0);
    writer.writeInt32(0);
    writer.writeUInt32(0);
    writer.writeUInt32(0);
    writer.writeBytes(std::string(pixelBytes, '\x7F'));
    return writer.take();
}

// An icon file with one 32-bit image whose header says what the caller wants.
std::string iconFile(std::uint16_t count, std::uint32_t imageOffset, std::int32_t width, std::int32_t height,
                     std::size_t pixelBytes)
{
    // The height is doubled because an icon's image header counts the colour rows and the mask
    // rows below them together. For 16 by 16 that means 16 * 16 * 4 = 1024 bytes of colour and 16
    // mask rows of 4 bytes, 1088 in all.
    ByteWriter image;
    image.writeUInt32(40);
    image.writeInt32(width);
    image.writeInt32(height * 2);
    image.writeUInt16(1);
    image.writeUInt16(32);
    image.writeUInt32(0);
    image.writeUInt32(0);
    image.writeInt32(0);
    image.writeInt32(0);
    image.writeUInt32(0);
    image.writeUInt32(0);
    image.writeBytes(std::string(pixelBytes, '\0'));
    ByteWriter writer;
    writer.writeUInt16(0);
    writer.writeUInt16(1);
    writer.writeUInt16(count);
    // The directory has one byte each for width and height, so a large size is cut here: 100000
    // becomes 160, while the image header keeps the full number. The 6-byte directory and its one
    // 16-byte entry put the image at offset 22.
    writer.writeUInt8(static_cast<std::uint8_t>(width));
    writer.writeUInt8(static_cast<std::uint8_t>(height));
    writer.writeUInt8(0);
    writer.writeUInt8(0);
    writer.writeUInt16(1);
    writer.writeUInt16(32);
    writer.writeUInt32(static_cast<std::uint32_t>(image.position()));
    writer.writeUInt32(imageOffset);
    writer.writeBytes(image.bytes());
    return writer.take();
}

TEST(Graphic, NoPictureIsNil)
{
    EXPECT_EQ(EncodeGraphic(nullptr), "NIL");
    const Graphic empty(Graphic::Kind::Bitmap, QImage());
    EXPECT_EQ(EncodeGraphic(&empty), "NIL");
    // A missing, cut, unknown or lower-case tag means no picture and gives null without an error.
    // Only data behind a known tag can raise one.
    for (const char* data : {"NIL", "", "NI", "XYZ", "PNG\x89PNG", "bmpBM"})
        EXPECT_EQ(DecodeGraphic(data), nullptr) << '"' << data << '"';
}

TEST(Graphic, BitmapRoundTripsAsACompleteBitmapFile)
{
    const Graphic bitmap(Graphic::Kind::Bitmap, sampleImage(QImage::Format_RGB32, 5, 3));
    const std::string data = EncodeGraphic(&bitmap);
    ASSERT_EQ(data.substr(0, 3), "BMP");

    // Reads past the tag, since what follows it has to be a bitmap file that stands on its own,
    // with sizes that do not count the three tag bytes.
    ByteReader file(std::string_view(data).substr(3));
    EXPECT_EQ(file.readUInt16(), 0x4D42);
    EXPECT_EQ(file.readUInt32(), data.size() - 3) << "file size in the file header";
    file.skip(4);
    const std::uint32_t pixelOffset = file.readUInt32();
    EXPECT_EQ(file.readUInt32(), 40u) << "bitmap info header";
    EXPECT_EQ(file.readInt32(), 5);
    EXPECT_EQ(file.readInt32(), 3);
    // Five pixels of 3 bytes are 15, padded to 16, and there are three rows. Offset plus 48 has to
    // reach the very end, so nothing may follow the pixels.
    EXPECT_EQ(pixelOffset + 3 * 16u, data.size() - 3) << "24-bit rows padded to 16 bytes follow the headers";

    const std::unique_ptr<Graphic> decoded = DecodeGraphic(data);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->kind(), Graphic::Kind::Bitmap);
    EXPECT_EQ(decoded->width(), 5);
    EXPECT_EQ(decoded->height(), 3);
    EXPECT_TRUE(samePixels(decoded->image(), bitmap.image()));
    EXPECT_EQ(EncodeGraphic(decoded.get()), data);
}

// A bitmap made new in memory (a page's shape drawn for a web page) saves
// itself as a 32-bit bitmap: blue, green, red and a zero byte a pixel, rows
// bottom-up, whatever depth it has in memory; read back, it saves the same.
TEST(Graphic, ABitmapMadeInMemorySavesItselfAs32BitsAPixel)
{
    struct Case {
        const char* name;
        QImage::Format format;
        int width;
        int height;
    };
    const Case cases[] = {
        {"RGB32, odd width", QImage::Format_RGB32, 5, 3},
        {"RGB888 in memory", QImage::Format_RGB888, 2, 2},
        {"one pixel", QImage::Format_RGB32, 1, 1},
    };
    for (const Case& c : cases) {
        const QImage image = sampleImage(c.format, c.width, c.height);
        // The third argument marks the bitmap as made in memory, and with it the file has 32 bits
        // a pixel; the test above leaves it out and gets 24.
        const Graphic bitmap(Graphic::Kind::Bitmap, image, true);
        const std::string data = EncodeGraphic(&bitmap);
        ASSERT_EQ(data.substr(0, 3), "BMP") << c.name;
        // Four bytes a pixel already end each row on a four-byte boundary, so there is no padding
        // even at an odd width: 5 by 3 gives 60 bytes and a file of 114.
        const std::uint32_t pixelBytes = std::uint32_t(c.width * c.height * 4);
        ByteReader file(std::string_view(data).substr(3));
        EXPECT_EQ(file.readUInt16(), 0x4D42) << c.name;
        EXPECT_EQ(file.readUInt32(), 54 + pixelBytes) << c.name << ": file size";
        EXPECT_EQ(file.readUInt32(), 0u) << c.name;
        EXPECT_EQ(file.readUInt32(), 54u) << c.name << ": pixels right after the two headers";
        EXPECT_EQ(file.readUInt32(), 40u) << c.name << ": bitmap info header";
        EXPECT_EQ(file.readInt32(), c.width) << c.name;
        EXPECT_EQ(file.readInt32(), c.height) << c.name << ": positive, rows bottom-up";
        EXPECT_EQ(file.readUInt16(), 1) << c.name << ": planes";
        EXPECT_EQ(file.readUInt16(), 32) << c.name << ": bits per pixel";
        EXPECT_EQ(file.readUInt32(), 0u) << c.name << ": uncompressed";
        EXPECT_EQ(file.readUInt32(), pixelBytes) << c.name;
        // Skips the two resolutions and the two colour counts, four bytes each, which complete the
        // 40-byte info header.
        file.skip(16);
        ASSERT_EQ(file.remaining(), pixelBytes) << c.name;
        for (int y = c.height - 1; y >= 0; --y) {
            for (int x = 0; x < c.width; ++x) {
                const QRgb expected = image.pixel(x, y);
                EXPECT_EQ(file.readUInt8(), qBlue(expected)) << c.name << " at " << x << ", " << y;
                EXPECT_EQ(file.readUInt8(), qGreen(expected)) << c.name << " at " << x << ", " << y;
                EXPECT_EQ(file.readUInt8(), qRed(expected)) << c.name << " at " << x << ", " << y;
                EXPECT_EQ(file.readUInt8(), 0) << c.name << " at " << x << ", " << y;
            }
        }

        const std::unique_ptr<Graphic> decoded = DecodeGraphic(data);
        ASSERT_NE(decoded, nullptr) << c.name;
        // RGB32 pixels read back with full alpha, so this also fails if the zero fourth byte of
        // each pixel is taken for transparency.
        EXPECT_TRUE(samePixels(decoded->image(), image.convertToFormat(QImage::Format_RGB32))) << c.name;
        // The picture has to remember its depth through decoding; saved with 24 bits it would have
        // different headers and shorter rows.
        EXPECT_EQ(EncodeGraphic(decoded.get()), data) << c.name;
    }
}

TEST(Graphic, IconRoundTripsWithItsTransparency)
{
    QImage image = sampleImage(QImage::Format_ARGB32, 16, 16);
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    image.setPixel(15, 15, qRgba(0, 0, 0, 0));
    const Graphic icon(Graphic::Kind::Icon, image);
    const std::string data = EncodeGraphic(&icon);
    // The length is passed because the text contains zero bytes, at which a plain C string would
    // end. After the tag come a zero word, type 1 for icons and a count of 1, each two bytes with
    // the low byte first.
    ASSERT_EQ(data.substr(0, 9), std::string("ICO\0\0\1\0\1\0", 9)) << "icon directory with one image";

    const std::unique_ptr<Graphic> decoded = DecodeGraphic(data);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->kind(), Graphic::Kind::Icon);
    ASSERT_EQ(decoded->width(), 16);
    ASSERT_EQ(decoded->height(), 16);
    EXPECT_EQ(qAlpha(decoded->image().pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(decoded->image().pixel(15, 15)), 0);
    EXPECT_EQ(decoded->image().pixel(3, 5), image.pixel(3, 5));
    EXPECT_EQ(decoded->image().pixel(12, 1), image.pixel(12, 1));
}

TEST(Graphic, OtherPicturesAreStoredAsBitmapsOnWhite)
{
    QImage png(4, 2, QImage::Format_ARGB32);
    png.fill(qRgba(0, 0, 255, 255));
    // This pixel is transparent with black beneath. Dropping the alpha alone would store it as
    // black, so the white expected below shows that the picture is laid on white first.
    png.setPixel(1, 1, qRgba(0, 0, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(png.save(&buffer, "PNG"));

    const std::unique_ptr<Graphic> picture = Graphic::LoadFromData(bytes.toStdString());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->kind(), Graphic::Kind::Picture);
    const std::string data = EncodeGraphic(picture.get());
    ASSERT_EQ(data.substr(0, 5), "BMPBM");
    const std::unique_ptr<Graphic> decoded = DecodeGraphic(data);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->kind(), Graphic::Kind::Bitmap);
    EXPECT_EQ(decoded->image().pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(decoded->image().pixel(1, 1), qRgb(255, 255, 255));

    // Without its tag the data is a plain bitmap file, and LoadFromData recognises it from the
    // contents. Unlike DecodeGraphic with an unknown tag, it raises an error for data that it
    // cannot recognise.
    EXPECT_EQ(Graphic::LoadFromData(data.substr(3))->kind(), Graphic::Kind::Bitmap);
    EXPECT_THROW(Graphic::LoadFromData("not a picture"), GraphicError);
}

TEST(Graphic, MalformedPicturesRaiseAClearError)
{
    struct Case {
        const char* name;
        std::string data;
    };
    // Each entry breaks one rule of the format. The 100 by 100 bitmap needs 300 * 100 = 30000
    // bytes and has 200. The huge one claims 3,000,000 bytes a row for 1,000,000 rows, far beyond
    // 32 bits. The misplaced icon image points to offset 5000 in a file of 1150 bytes, and the
    // directory without entries announces five images but stops after its first 6 bytes.
    const Case cases[] = {
        {"empty bitmap file", "BMP"},
        {"not a bitmap file", "BMPXX" + std::string(60, '\0')},
        {"truncated header", bitmapFile(2, 2, 24, 16).substr(0, 30).insert(0, "BMP")},
        {"truncated pixels", "BMP" + bitmapFile(100, 100, 24, 200)},
        {"huge size", "BMP" + bitmapFile(1000000, 1000000, 24, 16)},
        {"zero width", "BMP" + bitmapFile(0, 4, 24, 16)},
        {"odd bit count", "BMP" + bitmapFile(2, 2, 7, 16)},
        {"empty icon file", "ICO"},
        {"no icon directory", "ICO" + bitmapFile(2, 2, 24, 16)},
        {"icon directory without entries", "ICO" + iconFile(5, 22, 16, 16, 16 * 16 * 4 + 64).substr(0, 6)},
        {"icon image past the end", "ICO" + iconFile(1, 5000, 16, 16, 16 * 16 * 4 + 64)},
        {"truncated icon image", "ICO" + iconFile(1, 22, 16, 16, 40)},
        {"huge icon image", "ICO" + iconFile(1, 22, 100000, 100000, 64)},
    };
    for (const Case& c : cases) {
        // Only GraphicError is caught, so a failed allocation or any other exception from a huge
        // or cut file fails the test as surely as a successful decode.
        try {
            DecodeGraphic(c.data);
            ADD_FAILURE() << c.name << ": decoded";
        } catch (const GraphicError& error) {
            EXPECT_NE(std::string(error.what()).find("damaged"), std::string::npos) << c.name << ": " << error.what();
            EXPECT_STREQ(error.className(), "EInvalidGraphic");
        }
    }
    // The hand-made files themselves are sound when their headers tell the truth.
    EXPECT_NE(DecodeGraphic("BMP" + bitmapFile(2, 2, 24, 16)), nullptr);
    EXPECT_NE(DecodeGraphic("ICO" + iconFile(1, 22, 16, 16, 16 * 16 * 4 + 64)), nullptr);
}

TEST(Graphic, DamagedFilesNeverCrash)
{
    const Graphic bitmap(Graphic::Kind::Bitmap, sampleImage(QImage::Format_RGB32, 6, 4));
    const Graphic icon(Graphic::Kind::Icon, sampleImage(QImage::Format_ARGB32, 8, 8));
    for (const std::string& sound : {EncodeGraphic(&bitmap), EncodeGraphic(&icon)}) {
        // Starts at 3 to keep the tag whole; with a shorter prefix the decoder would return null
        // before reading the file. Cut data may still decode, and the result is ignored: the test
        // accepts a picture or a GraphicError, nothing else.
        for (std::size_t length = 3; length < sound.size(); ++length) {
            try {
                DecodeGraphic(sound.substr(0, length));
            } catch (const GraphicError&) {
            }
        }
        // Every header byte in turn set to 0xFF.
        for (std::size_t at = 3; at < 3 + 62 && at < sound.size(); ++at) {
            // Works on a fresh copy so that one byte is wrong at a time. The 62 bytes after the
            // tag cover an icon's directory of 22 and its image header of 40, or a bitmap's 54
            // header bytes and its first 8 pixel bytes.
            std::string damaged = sound;
            damaged[at] = '\xFF';
            try {
                DecodeGraphic(damaged);
            } catch (const GraphicError&) {
            }
        }
    }
}

// Run-length codes may end before the last pixel, end a row early or jump
// over pixels; every pixel they do not set is the palette's first colour
// (here a blue that is neither white nor black), whatever the memory the
// picture is decoded into held before.
TEST(Graphic, PixelsThatRunLengthCodesSkipAreThePalettesFirstColour)
{
    using testing::RunLengthPicture;
    const std::vector<std::uint32_t> palette{0x00336699, 0x00CC0000, 0x0000AA00};
    struct Case {
        const char* name;
        std::uint16_t bitsPerPixel;
        std::string codes;
        std::vector<std::string> rows; // palette indexes, the codes' first row (the bottom one) first
    };
    using namespace std::string_literals;
    // A nonzero first byte is a run length followed by its pixel value. After a zero byte, 0 ends
    // the line, 1 ends the bitmap, 2 moves right and up by the next two bytes, and 3 or more
    // announces that many literal pixels, padded to an even byte count. In the delta case one
    // pixel of index 1 leaves the position at column 1, the move by 2 and 1 leads to column 3 of
    // the next row, and the run sets index 2 there. The s suffix keeps the zero bytes in the
    // strings.
    const Case cases[] = {
        {"end of bitmap at once", 8, "\x00\x01"s, {"0000", "0000", "0000"}},
        {"end of bitmap after a run", 8, "\x03\x01\x00\x01"s, {"1110", "0000", "0000"}},
        {"codes run out without an end", 8, "\x04\x02"s, {"2222", "0000", "0000"}},
        {"ends of line cut rows short", 8, "\x02\x01\x00\x00\x01\x02\x00\x00\x00\x01"s, {"1100", "2000", "0000"}},
        {"a delta jumps over pixels", 8, "\x01\x01\x00\x02\x02\x01\x01\x02\x00\x01"s, {"1000", "0002", "0000"}},
        {"a delta past the last row", 8, "\x01\x01\x00\x02\x00\x09\x01\x02"s, {"1000", "0000", "0000"}},
        {"absolute pixels with padding", 8, "\x00\x03\x01\x02\x01\x00\x00\x00\x02\x02\x00\x01"s, {"1210", "2200", "0000"}},
        {"a run past the row's end stops there", 8, "\x07\x01\x00\x00\x01\x02\x00\x01"s, {"1111", "2000", "0000"}},
        {"every pixel set", 8, "\x04\x01\x00\x00\x04\x02\x00\x00\x04\x01\x00\x01"s, {"1111", "2222", "1111"}},
        {"RLE4 end of bitmap at once", 4, "\x00\x01"s, {"0000", "0000", "0000"}},
        {"RLE4 run of two pixels taking turns", 4, "\x03\x12\x00\x01"s, {"1210", "0000", "0000"}},
        {"RLE4 absolute pixels", 4, "\x00\x03\x21\x20\x00\x00\x01\x22\x00\x01"s, {"2120", "2000", "0000"}},
        {"RLE4 delta and end of line", 4, "\x00\x02\x01\x00\x02\x11\x00\x00\x00\x02\x03\x00\x01\x22"s,
         {"0110", "0002", "0000"}},
    };
    for (const Case& c : cases) {
        const std::string file = testing::runLengthBitmap(
            RunLengthPicture{.width = 4, .height = 3, .bitsPerPixel = c.bitsPerPixel, .palette = palette, .codes = c.codes});
        // Index 1 everywhere a decoder leaves its memory as it found it.
        testing::dirtyTheHeap(4 * 3, '\x01');
        // Decoding comes straight after the heap is filled, with the file already built, so that
        // other allocations in this loop do not use up the filled memory first. A skipped pixel
        // left as found would then tend to read as index 1, not 0.
        const std::unique_ptr<Graphic> graphic = DecodeGraphic(file);
        ASSERT_NE(graphic, nullptr) << c.name;
        ASSERT_EQ(graphic->width(), 4) << c.name;
        ASSERT_EQ(graphic->height(), 3) << c.name;
        for (int row = 0; row < 3; ++row) {
            std::string indexes;
            for (int x = 0; x < 4; ++x) {
                // The codes start at the bottom row while QImage counts from the top, so coded row
                // 0 is image row 2. The alpha byte is masked off because the palette entries have
                // zero there.
                const QRgb pixel = graphic->image().pixel(x, 2 - row) & 0x00FFFFFF;
                const auto found = std::find(palette.begin(), palette.end(), pixel);
                // A colour outside the palette becomes '?', so the comparison shows where it
                // appeared instead of reading past the palette.
                indexes += found == palette.end() ? '?' : static_cast<char>('0' + (found - palette.begin()));
            }
            EXPECT_EQ(indexes, c.rows[static_cast<std::size_t>(row)]) << c.name << ", row " << row;
        }
    }
}

// Rows come out as an uncompressed bitmap's: four-byte padded, four bits
// a pixel high nibble first for RLE4, padding zero.
TEST(Graphic, RunLengthPixelsExpandToPaddedRows)
{
    using namespace std::string_literals;
    struct Case {
        const char* name;
        long long width;
        long long rows;
        int bitsPerPixel;
        std::string codes;
        std::string pixels;
    };
    // Rows stay in the order of the codes. Nine RLE4 pixels need 36 bits, so 5 bytes, padded to 8:
    // A and B alternate, and the ninth pixel is the high nibble of A0. The output has its full
    // size even without codes, 2 rows of 4 bytes for a width of 3, and a literal run that promises
    // four pixels but holds two leaves the others zero.
    const Case cases[] = {
        {"RLE8, five pixels a row", 5, 2, 8, "\x05\x07\x00\x00\x02\x03\x00\x01"s,
         "\x07\x07\x07\x07\x07\x00\x00\x00\x03\x03\x00\x00\x00\x00\x00\x00"s},
        {"RLE4, nine pixels a row", 9, 1, 4, "\x09\xAB\x00\x01"s, "\xAB\xAB\xAB\xAB\xA0\x00\x00\x00"s},
        {"no codes at all", 3, 2, 8, ""s, std::string(8, '\0')},
        {"an absolute run cut by the codes' end", 4, 1, 8, "\x00\x04\x05\x06"s, "\x05\x06\x00\x00"s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandRunLengthPixels(c.codes, c.width, c.rows, c.bitsPerPixel), c.pixels) << c.name;
}

} // namespace
} // namespace relata
