// The objects pages share: pictures, written once as image objects when first
// met (hex-encoded, or deflated with the content streams), and fonts,
// described at the end of the document.

#include "filters/pdf/PDFFilter.h"

#include "filters/pdf/PDFDeflate.h"
#include "filters/pdf/PDFFontSubset.h"
#include "filters/pdf/PDFFormat.h"
#include "filters/pdf/PDFObjectWriter.h"
#include "pagemodel/GraphicObjects.h"
#include "pagemodel/GraphicSurface.h"
#include "pagemodel/PictureLimits.h"
#include "core/ProgramMessages.h"
#include "core/TextUtils.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "core/Cp1252.h"
#include "platform/FontMetrics.h"
#include "platform/Graphic.h"

#include <algorithm>
#include <iostream>

namespace relata {
namespace {

constexpr int kHexLineBreakAt = 80; // a line ends after the pixel that reaches this many digits
constexpr std::size_t kWidthsPerLine = 18;

} // namespace

// --- pictures --------------------------------------------------------------

// Image numbers by object index; 0 for an object that is no picture or holds none.
std::vector<int> TRLPDFFilter::writeImageObjects(const TRLGraphicSurface& page)
{
    std::vector<int> numbers(static_cast<std::size_t>(page.ObjectCount()), 0);
    for (int i = 0; i < page.ObjectCount(); ++i) {
        const TRLGraphicObject& object = page.Objects(i);
        if (object.Kind() != ObjectKind::Image)
            continue;
        const auto& image = static_cast<const TRLImageObject&>(object);
        const TRLImageFile file{0, Crc16(image.Data), PDFImageCache::FingerprintOf(image.Data)};
        int k = imageCache_.Find(file.Checksum, file.Fingerprint);
        if (k == 0) {
            std::unique_ptr<Graphic> graphic;
            try {
                graphic = DecodeGraphic(image.Data);
            } catch (const GraphicError& error) {
                throw GraphicError(Message(MessageKey::MsgPdfPictureUnreadable,
                                           {fileLabel(), std::to_string(i + 1), std::to_string(page.PageIndex() + 1),
                                            error.what()}));
            }
            if (graphic && !PictureFitsPage(page, graphic->width(), graphic->height())) {
                throw GraphicError(Message(MessageKey::MsgPictureTooLarge,
                                           {fileLabel(), std::to_string(i + 1), std::to_string(page.PageIndex() + 1),
                                            std::to_string(graphic->width()), std::to_string(graphic->height()),
                                            std::to_string(MostPicturePixels(page))}));
            }
            if (graphic && !graphic->isEmpty())
                k = writeImageObject(*graphic, file);
        }
        numbers[static_cast<std::size_t>(i)] = k;
    }
    return numbers;
}

int TRLPDFFilter::writeImageObject(const Graphic& graphic, TRLImageFile file)
{
    // Bitmaps and icons alike are read through a plain RGB bitmap, on which
    // an icon's transparent parts come out white.
    Bitmap bitmap(graphic.width(), graphic.height());
    bitmap.canvas().StretchDraw(Rect{0, 0, graphic.width(), graphic.height()}, graphic);

    const int lengthNumber = pdf_->NewObjectNumber();
    const int k = static_cast<int>(imageObjects_.size()) + 1;
    imageObjects_.push_back(pdf_->BeginObject());
    pdf_->WriteLine("/Type/XObject");
    pdf_->WriteLine("/Subtype/Image");
    pdf_->WriteLine("/Width " + std::to_string(bitmap.width()));
    pdf_->WriteLine("/Height " + std::to_string(bitmap.height()));
    pdf_->WriteLine("/ColorSpace/DeviceRGB");
    pdf_->WriteLine("/BitsPerComponent 8");
    pdf_->WriteLine("/Length " + PDFObjectWriter::Reference(lengthNumber));
    std::int64_t start = 0;
    std::int64_t end = 0;
    if (CompressContentStreams) {
        pdf_->WriteLine("/Filter /FlateDecode");
        start = pdf_->BeginStream();
        writeDeflatedPixels(bitmap);
        end = pdf_->WritePosition();
        pdf_->WriteText("\r\n"); // as for the font programs: binary data ends anywhere in a line
        pdf_->EndStream();
    } else {
        pdf_->WriteLine("/Filter [/ASCIIHexDecode]");
        start = pdf_->BeginStream();
        writeImagePixels(bitmap);
        end = pdf_->EndStream();
    }
    writeLengthObject(lengthNumber, end - start);
    file.ImageNumber = k;
    imageCache_.Add(file);
    return k;
}

// Six digits a pixel, rows top to bottom, 14 pixels to a line across row
// boundaries, then the end-of-data marker ">".
void TRLPDFFilter::writeImagePixels(const Bitmap& bitmap)
{
    line_.clear();
    int digitsOnLine = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            const Color pixel = bitmap.Pixel(x, y);
            line_ += ByteToHex(static_cast<std::uint8_t>(pixel));
            line_ += ByteToHex(static_cast<std::uint8_t>(pixel >> 8));
            line_ += ByteToHex(static_cast<std::uint8_t>(pixel >> 16));
            digitsOnLine += 6;
            if (digitsOnLine >= kHexLineBreakAt) {
                pdf_->WriteLine(line_);
                line_.clear();
                digitsOnLine = 0;
            }
        }
    }
    line_ += '>';
    pdf_->WriteLine(line_);
}

// Three bytes a pixel, rows top to bottom, deflated as the content streams
// are: a picture of one colour, which hex spells out in full, shrinks to
// almost nothing.
void TRLPDFFilter::writeDeflatedPixels(const Bitmap& bitmap)
{
    std::string pixels;
    pixels.reserve(std::size_t(bitmap.width()) * std::size_t(bitmap.height()) * 3);
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            const Color pixel = bitmap.Pixel(x, y);
            pixels += static_cast<char>(pixel & 0xFF);
            pixels += static_cast<char>((pixel >> 8) & 0xFF);
            pixels += static_cast<char>((pixel >> 16) & 0xFF);
        }
    }
    DeflateInto(pixels, deflated_);
    pdf_->WriteText(deflated_.View());
}

// --- fonts -----------------------------------------------------------------

void TRLPDFFilter::writeFontObjects()
{
    const auto& fonts = fontTable_.Entries();
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        const int k = static_cast<int>(i) + 1;
        std::string baseName = PdfNameText(PdfBaseFontName(fonts[i].Name));
        if (IsStandardPdfFont(baseName))
            writeStandardFont(fonts[i], k, baseName);
        else
            writeTrueTypeFont(fonts[i], k, std::move(baseName));
    }
}

// One of the fonts every reader has; its style is not part of its name.
void TRLPDFFilter::writeStandardFont(const PDFFontTable::Entry& font, int k, const std::string& baseName)
{
    pdf_->BeginObject(font.ObjectNumber);
    pdf_->WriteLine("/Type/Font/Subtype/Type1/Name/F" + std::to_string(k) + "/BaseFont/" + baseName
                    + "/Encoding/WinAnsiEncoding");
    pdf_->EndObject();
}

void TRLPDFFilter::writeTrueTypeFont(const PDFFontTable::Entry& font, int k, std::string baseName)
{
    const TRLMetaFontMetrics* measured = fontMetrics(k);
    if (!measured) {
        // Measure again for the reason, and say which file and font it was.
        try {
            TRLMetaFontMetrics unused;
            GetFontMetrics(font.Name, font.Style, unused);
        } catch (const FontMetricsError& error) {
            throw FontMetricsError(Message(MessageKey::MsgPdfFontUnusable, {fileLabel(), font.Name, error.what()}),
                                   error.fontName());
        }
        throw FontMetricsError("GetOutlineTextMetrics failed", font.Name);
    }
    const TRLMetaFontMetrics& metrics = *measured;
    const bool bold = font.Style & MetaFontStyleBold;
    const bool italic = font.Style & MetaFontStyleItalic;
    if (bold && italic)
        baseName += ",BoldItalic";
    else if (bold)
        baseName += ",Bold";
    else if (italic)
        baseName += ",Italic";
    if (font.Style & MetaFontStyleUnderline)
        baseName += ",Underline";
    if (font.Style & MetaFontStyleStrikeOut)
        baseName += ",StrikeOut";

    const std::optional<PDFFontSubset> subset = EmbedFonts ? fontSubset(font, k) : std::nullopt;
    if (subset)
        baseName = subset->tag() + "+" + baseName;

    const int descriptorNumber = pdf_->NewObjectNumber();
    const int fontFileNumber = subset ? pdf_->NewObjectNumber() : 0;
    pdf_->BeginObject(font.ObjectNumber);
    pdf_->WriteLine("/Type/Font/Subtype/TrueType/Name/F" + std::to_string(k) + "/BaseFont/" + baseName);
    writeFontWidths(metrics);
    pdf_->WriteLine("/FontDescriptor " + PDFObjectWriter::Reference(descriptorNumber));
    pdf_->WriteLine("/Encoding/WinAnsiEncoding");
    pdf_->EndObject();
    writeFontDescriptor(descriptorNumber, baseName, metrics, fontFileNumber);
    if (subset)
        writeFontFile(fontFileNumber, *subset);
}

// The glyphs of the codes the document draws in font k, from the program
// the font was measured with; none, with a warning, for a program that
// cannot be read or subset, so that the font is named as it is unembedded.
std::optional<PDFFontSubset> TRLPDFFilter::fontSubset(const PDFFontTable::Entry& font, int k)
{
    const std::bitset<256>& codes = fontCodes_.at(static_cast<std::size_t>(k) - 1);
    std::vector<char32_t> characters;
    for (int code = 0; code < 256; ++code) {
        if (!codes.test(static_cast<std::size_t>(code)))
            continue;
        characters.push_back(cp1252ToUnicode(static_cast<unsigned char>(code)));
        characters.push_back(0xF000 + static_cast<char32_t>(code)); // where symbol fonts keep it
    }
    try {
        return PDFFontSubset(GetFontProgram(font.Name, font.Style), characters);
    } catch (const Exception& error) {
        std::cerr << "warning: " << fileLabel() << ": font \"" << font.Name
                  << "\" is not embedded: " << error.what() << std::endl;
        return std::nullopt;
    }
}

// Widths from FirstChar to LastChar in thousandths of the em, 18 to a line.
void TRLPDFFilter::writeFontWidths(const TRLMetaFontMetrics& metrics)
{
    const int first = std::clamp(metrics.FirstChar, 0, 255);
    const int last = std::clamp(metrics.LastChar, 0, 255);
    pdf_->WriteLine("/FirstChar " + std::to_string(metrics.FirstChar));
    pdf_->WriteLine("/LastChar " + std::to_string(metrics.LastChar));
    pdf_->WriteLine("/Widths [");
    line_.clear();
    std::size_t onLine = 0;
    for (int code = first; code <= last; ++code) {
        line_ += std::to_string(metrics.Widths[static_cast<std::size_t>(code)]);
        line_ += ' ';
        if (++onLine == kWidthsPerLine || code == last) {
            pdf_->WriteLine(line_);
            line_.clear();
            onLine = 0;
        }
    }
    pdf_->WriteLine("]");
}

void TRLPDFFilter::writeFontDescriptor(int number, const std::string& baseName, const TRLMetaFontMetrics& metrics,
                                       int fontFileNumber)
{
    const TRLMetaFontDescriptor& descriptor = metrics.FontDescriptor;
    const auto integer = [this](const char* key, std::int32_t value) {
        pdf_->WriteLine(key + std::to_string(value));
    };
    pdf_->BeginObject(number);
    pdf_->WriteLine("/Type/FontDescriptor");
    pdf_->WriteLine("/FontName/" + baseName);
    integer("/Flags ", descriptor.Flags);
    const Rect& box = descriptor.FontBBox;
    pdf_->WriteLine("/FontBBox [ " + std::to_string(box.left) + " " + std::to_string(box.bottom) + " "
                    + std::to_string(box.right) + " " + std::to_string(box.top) + " ]");
    pdf_->WriteLine("/MissingWidth 0");
    pdf_->WriteLine("/StemV 73");
    pdf_->WriteLine("/StemH 73");
    pdf_->WriteLine("/ItalicAngle " + FormatReal(descriptor.ItalicAngle / 10.0));
    integer("/CapHeight ", descriptor.CapHeight);
    integer("/XHeight ", descriptor.XHeight);
    integer("/Ascent ", descriptor.Ascent);
    integer("/Descent ", -descriptor.Descent);
    integer("/Leading ", descriptor.Leading);
    integer("/MaxWidth ", descriptor.MaxWidth);
    integer("/AvgWidth ", descriptor.AvgWidth);
    if (fontFileNumber != 0)
        pdf_->WriteLine("/FontFile2 " + PDFObjectWriter::Reference(fontFileNumber));
    pdf_->EndObject();
}

// The subset program, deflated as the content streams are; its length
// follows it as an object of its own.
void TRLPDFFilter::writeFontFile(int number, const PDFFontSubset& subset)
{
    const int lengthNumber = pdf_->NewObjectNumber();
    pdf_->BeginObject(number);
    pdf_->WriteLine("/Length " + PDFObjectWriter::Reference(lengthNumber));
    pdf_->WriteLine("/Length1 " + std::to_string(subset.program().size()));
    if (CompressContentStreams)
        pdf_->WriteLine("/Filter /FlateDecode");
    const std::int64_t start = pdf_->BeginStream();
    if (CompressContentStreams) {
        DeflateInto(subset.program(), deflated_);
        pdf_->WriteText(deflated_.View());
    } else {
        pdf_->WriteText(subset.program());
    }
    // Binary data ends anywhere in a line: a line end of its own, not
    // counted in the length, puts "endstream" at the start of a line.
    const std::int64_t end = pdf_->WritePosition();
    pdf_->WriteText("\r\n");
    pdf_->EndStream();
    writeLengthObject(lengthNumber, end - start);
}

} // namespace relata
