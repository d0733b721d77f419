/*
 * Reads pictures from files or from tagged data, and writes them back as tagged data. The image
 * format is detected from the content; bitmap and icon files then have their headers checked
 * against the bytes present before Qt decodes them, and other formats go to Qt directly.
 * Run-length bitmaps are first rewritten as uncompressed ones. In the tagged form three letters
 * say what follows: a bitmap file, an icon file or nothing. A picture of another kind is painted
 * on white and stored as a bitmap, so it comes back as a bitmap. Damaged input ends in
 * GraphicError.
 */
#include "platform/Graphic.h"

#include "core/ProgramMessages.h"

#include "core/ByteStream.h"
#include "platform/RunLengthPixels.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <cstdint>

namespace relata {
namespace {

constexpr std::string_view kNilTag = "NIL";
constexpr std::string_view kBitmapTag = "BMP";
constexpr std::string_view kIconTag = "ICO";
constexpr std::size_t kTagLength = 3;

constexpr std::uint16_t kBitmapMagic = 0x4D42; // "BM"
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kFileHeaderSize = 14;
// Places in a bitmap file with an info header (every compressed one has).
constexpr std::size_t kFileSizeAt = 2;
// Counted from the start of the file, the compression field is at byte 30 and the image size at
// byte 34.
constexpr std::size_t kCompressionAt = kFileHeaderSize + 16;
constexpr std::size_t kImageSizeAt = kFileHeaderSize + 20;
constexpr std::uint16_t kIconType = 1;
constexpr std::size_t kIconDirEntrySize = 16;
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

[[noreturn]] void fail(const std::string& what)
{
    throw GraphicError(Message(MessageKey::MsgPictureDamaged, {what}));
}

void checkSize(long long width, long long height, const char* what)
{
    // Sizes arrive as long long, taken from fields of at most 32 bits, so neither a negated height
    // nor the product of the two sides can overflow.
    if (width <= 0 || height <= 0)
        fail(std::string(what) + " has no size (" + std::to_string(width) + " x " + std::to_string(height) + ")");
    if (width > kMaxGraphicSide || height > kMaxGraphicSide || width * height > kMaxGraphicPixels)
        fail(std::string(what) + " claims " + std::to_string(width) + " x " + std::to_string(height)
             + " pixels, more than a picture may have");
}

long long rowBytes(long long width, int bitsPerPixel)
{
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 15 bytes, and (120 + 31) / 32
    // * 4 gives 16.
    return (width * bitsPerPixel + 31) / 32 * 4;
}

struct DibHeader {
    std::uint32_t size = 0;
    // Wider than the file's 32-bit fields so that the lowest possible height, -2147483648, can be
    // negated.
    long long width = 0;
    long long height = 0; // negative for top-down rows
    int bitsPerPixel = 0;
    std::uint32_t compression = kBiRgb;
};

bool isRunLength(const DibHeader& header)
{
    return header.compression == kBiRle8 || header.compression == kBiRle4;
}

// The bitmap info header that bitmap files and icon images share.
DibHeader readDibHeader(ByteReader& reader, const char* what)
{
    DibHeader header;
    header.size = reader.readUInt32();
    // The short core header has unsigned 16-bit sides and no compression field, so compression
    // keeps its default, uncompressed.
    if (header.size == kCoreHeaderSize) {
        header.width = reader.readUInt16();
        header.height = reader.readUInt16();
        reader.skip(2); // planes
        header.bitsPerPixel = reader.readUInt16();
    } else if (header.size >= kInfoHeaderSize && header.size <= 124) {
        header.width = reader.readInt32();
        header.height = reader.readInt32();
        reader.skip(2);
        header.bitsPerPixel = reader.readUInt16();
        header.compression = reader.readUInt32();
    } else {
        fail(std::string(what) + " has an unknown header size of " + std::to_string(header.size) + " bytes");
    }
    switch (header.bitsPerPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: fail(std::string(what) + " has " + std::to_string(header.bitsPerPixel) + " bits per pixel");
    }
    // Each compression is tied to its pixel depth: run-length codes to 8 or 4 bits, bit fields to
    // 16 or 32. Code further on can therefore rely on the pair without testing it again.
    const bool known = header.compression == kBiRgb
        || (header.compression == kBiRle8 && header.bitsPerPixel == 8)
        || (header.compression == kBiRle4 && header.bitsPerPixel == 4)
        || (header.compression == kBiBitfields && (header.bitsPerPixel == 16 || header.bitsPerPixel == 32));
    if (!known)
        fail(std::string(what) + " uses unknown compression " + std::to_string(header.compression)
             + " at " + std::to_string(header.bitsPerPixel) + " bits per pixel");
    return header;
}

struct BitmapLayout {
    std::uint32_t pixelOffset = 0;
    DibHeader header;
    long long rows = 0;
};

// The bitmap file's headers, checked against the file.
BitmapLayout checkBitmapFile(std::string_view bytes)
{
    ByteReader reader(bytes);
    // The length is tested first so that an empty or one-byte file gets this message and not the
    // one for a file that ends too early.
    if (reader.remaining() < 2 || reader.readUInt16() != kBitmapMagic)
        fail("the bitmap file does not start with \"BM\"");
    reader.skip(8); // file size and reserved words; the platform ignores them as well
    BitmapLayout layout;
    layout.pixelOffset = reader.readUInt32();
    layout.header = readDibHeader(reader, "the bitmap");
    const DibHeader& header = layout.header;
    // A negative height marks rows stored from the top down; the count of rows is its absolute
    // value.
    layout.rows = header.height < 0 ? -header.height : header.height;
    checkSize(header.width, layout.rows, "the bitmap");
    // Must come before the subtraction below and before expandedBitmapFile() cuts the bytes at
    // this offset, as both need an offset inside the file.
    if (layout.pixelOffset > bytes.size())
        fail("the bitmap's pixels start at offset " + std::to_string(layout.pixelOffset) + " but the file has only "
             + std::to_string(bytes.size()) + " bytes");
    // The size of uncompressed pixels follows from the header, so it can be compared with what is
    // there. For run-length data the header's sides do not tell how many bytes the codes take.
    if (header.compression == kBiRgb || header.compression == kBiBitfields) {
        const long long needed = rowBytes(header.width, header.bitsPerPixel) * layout.rows;
        const long long available = static_cast<long long>(bytes.size()) - layout.pixelOffset;
        if (needed > available)
            fail("the bitmap's header claims " + std::to_string(needed) + " bytes of pixels but "
                 + std::to_string(available) + " remain");
    }
    // expandedBitmapFile() copies everything before the pixels and then patches header fields in
    // that copy. Pixels starting inside the headers would leave those fields cut off or outside
    // the copy.
    if (isRunLength(header) && layout.pixelOffset < kFileHeaderSize + header.size)
        fail("the bitmap's pixels start at offset " + std::to_string(layout.pixelOffset) + ", inside its "
             + std::to_string(kFileHeaderSize + header.size) + " bytes of headers");
    return layout;
}

// True for an uncompressed 32-bit bitmap, which saves itself as one again.
bool savesAs32Bit(const DibHeader& header)
{
    return header.bitsPerPixel == 32 && header.compression == kBiRgb;
}

// The same bitmap file with its run-length codes expanded into uncompressed
// rows (see ExpandRunLengthPixels for the pixels the codes leave unset): the
// image reader then has a value for every pixel, where its own decoder of the
// codes would leave those pixels as its memory happened to hold them.
std::string expandedBitmapFile(std::string_view bytes, const BitmapLayout& layout)
{
    const DibHeader& header = layout.header;
    // The row count is passed without its sign; the header copied below keeps the original height.
    const std::string pixels = ExpandRunLengthPixels(bytes.substr(layout.pixelOffset), header.width, layout.rows,
                                                     header.bitsPerPixel);
    ByteWriter file;
    // Headers and whatever stands between them and the pixels, such as a palette, are kept byte
    // for byte, so pixelOffset remains right in the new file.
    file.writeBytes(bytes.substr(0, layout.pixelOffset));
    file.writeBytes(pixels);
    const auto fileSize = static_cast<std::int32_t>(file.position());
    // The file size, compression and image size would still describe the run-length data, so all
    // three are set to match the expanded rows. The file size is taken after both writes.
    file.patchInt32(kFileSizeAt, fileSize);
    file.patchInt32(kCompressionAt, static_cast<std::int32_t>(kBiRgb));
    file.patchInt32(kImageSizeAt, static_cast<std::int32_t>(pixels.size()));
    return file.take();
}

void checkIconImage(std::string_view image, int index)
{
    // Messages count images from 1, the loop in checkIconFile() from 0.
    const std::string what = "icon image " + std::to_string(index + 1);
    if (image.substr(0, kPngSignature.size()) == kPngSignature)
        return; // the PNG decoder checks its own chunks and sizes
    ByteReader reader(image);
    const DibHeader header = readDibHeader(reader, what.c_str());
    if (header.compression != kBiRgb && header.compression != kBiBitfields)
        fail(what + " is compressed, which icons never are");
    // The height covers the colour rows and the mask rows together.
    const long long rows = (header.height < 0 ? -header.height : header.height) / 2;
    checkSize(header.width, rows, what.c_str());
    // Colour rows plus a mask of one bit per pixel, each padded on its own: 32 x 32 at 32 bits
    // needs 128 * 32 + 4 * 32 = 4224 bytes.
    const long long needed = rowBytes(header.width, header.bitsPerPixel) * rows + rowBytes(header.width, 1) * rows;
    const long long available = static_cast<long long>(image.size()) - header.size;
    if (needed > available)
        fail(what + " claims " + std::to_string(needed) + " bytes of pixels but " + std::to_string(available)
             + " remain");
}

void checkIconFile(std::string_view bytes)
{
    ByteReader reader(bytes);
    // Six bytes hold the directory's three leading words: reserved, type and count.
    if (reader.remaining() < 6)
        fail("the icon file is only " + std::to_string(bytes.size()) + " bytes long");
    const std::uint16_t reserved = reader.readUInt16();
    const std::uint16_t type = reader.readUInt16();
    const std::uint16_t count = reader.readUInt16();
    if (reserved != 0 || type != kIconType)
        fail("the icon file does not start with an icon directory");
    if (count == 0)
        fail("the icon file holds no image");
    // Tested before the loop, so that a directory cut short is reported with its count instead of
    // failing somewhere among the entries.
    if (count * kIconDirEntrySize > reader.remaining())
        fail("the icon directory lists " + std::to_string(count) + " images but only "
             + std::to_string(reader.remaining()) + " bytes follow");
    for (int index = 0; index < count; ++index) {
        reader.skip(8); // width, height, colours, reserved, planes, bit count
        const std::uint32_t length = reader.readUInt32();
        const std::uint32_t offset = reader.readUInt32();
        // Written as a subtraction because offset + length could wrap around in 32 bits and look
        // small; the first test ensures that bytes.size() - offset does not go below zero.
        if (offset > bytes.size() || length > bytes.size() - offset)
            fail("icon image " + std::to_string(index + 1) + " claims " + std::to_string(length)
                 + " bytes at offset " + std::to_string(offset) + " but the file has only "
                 + std::to_string(bytes.size()) + " bytes");
        // The image is checked against its own slice, so it cannot count bytes of its neighbours
        // as its pixels.
        checkIconImage(bytes.substr(offset, length), index);
    }
}

QImage readImage(std::string_view bytes, const char* format)
{
    // The array refers to the caller's bytes without copying them. That holds here because
    // decoding is finished before the function returns.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The size is asked for before decoding, so that an oversized picture is refused before memory
    // is taken for its pixels. Some formats cannot tell their size in advance, which is why the
    // decoded image is checked again below.
    const QSize size = reader.size();
    if (size.isValid())
        checkSize(size.width(), size.height(), "the picture");
    QImage image = reader.read();
    if (image.isNull())
        fail("the picture cannot be read (" + reader.errorString().toStdString() + ")");
    checkSize(image.width(), image.height(), "the picture");
    return image;
}

std::string writeImage(const QImage& image, const char* format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        throw GraphicError(Message(MessageKey::MsgPictureCannotStore, {format, writer.errorString().toStdString()}));
    return data.toStdString();
}

std::unique_ptr<Graphic> decodeBitmapFile(std::string_view bytes)
{
    BitmapLayout layout;
    try {
        // Reading past the end raises ByteStreamError; it is turned into a GraphicError here, so
        // that callers have one kind of error to handle for damaged files.
        layout = checkBitmapFile(bytes);
    } catch (const ByteStreamError& error) {
        fail(std::string("the bitmap file ends too early (") + error.what() + ")");
    }
    // The layout found by the check is used again for the expansion. A run-length bitmap has 4 or
    // 8 bits per pixel, so the 32-bit flag passed below does not apply to it.
    if (isRunLength(layout.header))
        return std::make_unique<Graphic>(Graphic::Kind::Bitmap, readImage(expandedBitmapFile(bytes, layout), "bmp"));
    return std::make_unique<Graphic>(Graphic::Kind::Bitmap, readImage(bytes, "bmp"), savesAs32Bit(layout.header));
}

std::unique_ptr<Graphic> decodeIconFile(std::string_view bytes)
{
    try {
        checkIconFile(bytes);
    } catch (const ByteStreamError& error) {
        fail(std::string("the icon file ends too early (") + error.what() + ")");
    }
    // The check walks through each image in the directory, but the whole file goes to the reader,
    // which returns one image.
    return std::make_unique<Graphic>(Graphic::Kind::Icon, readImage(bytes, "ico"));
}

// A file header, a 40-byte info header and the pixels as blue, green, red
// and a zero byte, rows bottom-up: what a new 32-bit bitmap saves, whatever
// the image's depth in memory.
std::string write32BitBitmap(const QImage& source)
{
    // Gives each pixel the same four-byte form, so that the loop below can read whole QRgb values;
    // transparency is not carried over.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    // An image of 2 x 3 pixels has 24 bytes of pixels and, with 54 bytes of headers, makes a file
    // of 78. Rows need no padding, as four bytes per pixel already end on a 32-bit boundary.
    const std::uint32_t pixelBytes = std::uint32_t(image.width()) * std::uint32_t(image.height()) * 4;
    constexpr std::uint32_t kPixelOffset = 14 + kInfoHeaderSize;
    ByteWriter writer;
    writer.writeUInt16(kBitmapMagic);
    writer.writeUInt32(kPixelOffset + pixelBytes);
    writer.writeUInt32(0); // reserved
    writer.writeUInt32(kPixelOffset);
    writer.writeUInt32(kInfoHeaderSize);
    writer.writeInt32(image.width());
    writer.writeInt32(image.height());
    writer.writeUInt16(1);  // planes
    writer.writeUInt16(32); // bits per pixel
    writer.writeUInt32(kBiRgb);
    writer.writeUInt32(pixelBytes);
    writer.writeInt32(0); // pixels per metre across and down: none recorded
    writer.writeInt32(0);
    writer.writeUInt32(0); // colours used and important: no palette
    writer.writeUInt32(0);
    // The buffer is reused for each row. Its fourth bytes are zero from the start and the loop
    // does not touch them, which gives the zero byte after red.
    std::string row(std::size_t(image.width()) * 4, '\0');
    // The height is written as a positive number, which means bottom-up rows, so the last scan
    // line goes first.
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            row[std::size_t(x) * 4] = static_cast<char>(qBlue(pixels[x]));
            row[std::size_t(x) * 4 + 1] = static_cast<char>(qGreen(pixels[x]));
            row[std::size_t(x) * 4 + 2] = static_cast<char>(qRed(pixels[x]));
        }
        writer.writeBytes(row);
    }
    return writer.take();
}

QImage onWhiteBitmap(const Graphic& graphic)
{
    QImage bitmap(graphic.width(), graphic.height(), QImage::Format_RGB32);
    // The fill comes before drawing because a new QImage has undefined pixels, and transparent
    // parts of the graphic let the white show through.
    bitmap.fill(Qt::white);
    QPainter painter(&bitmap);
    graphic.Draw(painter, QRect(0, 0, graphic.width(), graphic.height()));
    return bitmap;
}

} // namespace

// The 32-bit flag is dropped for icons and pictures, whatever the caller passes, so savesAs32Bit_
// implies a bitmap.
Graphic::Graphic(Kind kind, const QImage& image, bool savesAs32Bit)
    : kind_(kind), image_(std::make_unique<QImage>(image)), savesAs32Bit_(savesAs32Bit && kind == Kind::Bitmap)
{
}

Graphic::~Graphic() = default;

int Graphic::width() const
{
    return image_->width();
}

int Graphic::height() const
{
    return image_->height();
}

void Graphic::Draw(QPainter& painter, const QRect& target) const
{
    // An empty graphic or a target without area draws nothing and is no error.
    if (isEmpty() || target.width() == 0 || target.height() == 0)
        return;
    painter.drawImage(target, *image_);
}

std::unique_ptr<Graphic> Graphic::LoadFromData(std::string_view bytes)
{
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // The format comes from the data's first bytes, not from a file name, so a file with the wrong
    // extension still loads.
    const QByteArray format = QImageReader::imageFormat(&buffer);
    // Bitmaps and icons take the same checked path as DecodeGraphic() uses; an unknown format gets
    // an error of its own before any decoding.
    if (format == "bmp")
        return decodeBitmapFile(bytes);
    if (format == "ico")
        return decodeIconFile(bytes);
    if (format.isEmpty())
        throw GraphicError(Message(MessageKey::MsgPictureUnknownFormat));
    return std::make_unique<Graphic>(Kind::Picture, readImage(bytes, format.constData()));
}

std::unique_ptr<Graphic> Graphic::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw GraphicError(
            Message(MessageKey::MsgPictureCannotOpen, {fileName.toStdString(), file.errorString().toStdString()}));
    // The array has to live until LoadFromData() returns, as the view passed to it does not own
    // the bytes.
    const QByteArray data = file.readAll();
    try {
        return LoadFromData(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
    } catch (const GraphicError& error) {
        // Adds the file's name to errors about its content. The error for a file that cannot be
        // opened is thrown outside this block, as it names the file already.
        throw GraphicError(fileName.toStdString() + ": " + error.what());
    }
}

std::string EncodeGraphic(const Graphic* graphic)
{
    // No graphic and an empty one are stored alike, as the bare tag, and DecodeGraphic() returns a
    // null pointer for both.
    if (graphic == nullptr || graphic->isEmpty())
        return std::string(kNilTag);
    switch (graphic->kind()) {
    case Graphic::Kind::Bitmap:
        // Bitmaps read from uncompressed 32-bit files are written by hand to keep that depth; the
        // others leave the layout to Qt's writer.
        if (graphic->savesAs32Bit())
            return std::string(kBitmapTag) + write32BitBitmap(graphic->image());
        return std::string(kBitmapTag) + writeImage(graphic->image(), "bmp");
    case Graphic::Kind::Icon:
        return std::string(kIconTag) + writeImage(graphic->image(), "ico");
    case Graphic::Kind::Picture:
        break;
    }
    // The bitmap form stored here is opaque, so transparency is settled against white at this
    // point and cannot be recovered on reading.
    return std::string(kBitmapTag) + writeImage(onWhiteBitmap(*graphic), "bmp");
}

std::unique_ptr<Graphic> DecodeGraphic(std::string_view data)
{
    const std::string_view tag = data.substr(0, kTagLength);
    // The start is limited to the data's length because substr() throws when it begins past the
    // end, as it would for data of fewer than three bytes.
    const std::string_view file = data.substr(std::min(data.size(), kTagLength));
    if (tag == kBitmapTag)
        return decodeBitmapFile(file);
    if (tag == kIconTag)
        return decodeIconFile(file);
    // The tag for nothing, an unknown tag and data too short for a tag all end here; callers must
    // expect a null pointer as well as a GraphicError for a damaged file.
    return nullptr;
}

} // namespace relata
