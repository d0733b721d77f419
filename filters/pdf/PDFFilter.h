#pragma once
// The PDF writer: report pages as a PDF 1.2 file, written strictly forward.
// Every object is written once; numbers that are needed before their object
// exists are reserved, and the length of each stream follows it as an object
// of its own. Content streams are plain text unless CompressContentStreams
// asks for deflate; pictures are hex-encoded (deflated with the content
// streams) and shared between pages, fonts
// are named, and embedded as subsets only when EmbedFonts asks for it.
//
// File order: header, information dictionary (1), catalog (2); per page its
// new pictures (each followed by its length object), the page object, its
// content stream and the stream's length; then the fonts (a TrueType font
// followed by its descriptor and, when fonts are embedded, its font file and
// the file's length), the resources (4), the page tree (3), the
// cross-reference table and the trailer.

#include "filters/ByteBuffer.h"
#include "filters/CustomSaveFilter.h"
#include "filters/pdf/PDFFilterDocumentInfo.h"
#include "filters/pdf/PDFFilterOptions.h"
#include "filters/pdf/PDFFontTable.h"
#include "filters/pdf/PDFImageCache.h"
#include "pagemodel/MetaRecords.h"
#include "platform/CanvasTypes.h"
#include "platform/FontMetrics.h"

#include <QDateTime>

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace relata {

class Bitmap;
class BufferedOutput;
class Graphic;
class PDFFontSubset;
class PDFObjectWriter;
class TRLEllipseObject;
class TRLFillRectObject;
class TRLGraphicObject;
class TRLImageObject;
class TRLLineObject;
class TRLPixelObject;
class TRLPolygonObject;
class TRLPolylineObject;
class TRLRectangleObject;
class TRLTextObject;

class TRLPDFFilter : public TRLCustomSaveFilter {
public:
    // Starts from the process-wide default document info; DefaultExtension
    // ".pdf", display name the locale's "PDF document".
    explicit TRLPDFFilter(std::string name = {});
    // A writer for one run (WriterOptions.h): unlisted, with options'
    // compression, fonts and flushing.
    explicit TRLPDFFilter(const WriterOptions& options);
    ~TRLPDFFilter() override;

    TRLPDFFilterDocumentInfo DocumentInfo;
    // Reset to these defaults when a document begins; they change nothing in
    // the file.
    TRLPDFFilterViewerOptions ViewerOptions{voRegular};
    TRLPDFFilterPageMode PageMode = pmRegular;
    TRLPDFFilterPageMode FullPageMode = pmRegular;
    TRLPDFFilterPageLayout PageLayout = plRegular;
    TRLPDFFilterFontEncoding FontEncoding = feWinAnsiEncoding;
    bool ForceASCII = false;

    // Content streams and pictures deflated (/FlateDecode) for a much smaller
    // file; off, the file is plain text, pictures in hex. Kept from document
    // to document.
    bool CompressContentStreams = false;
    // Every TrueType font carries a subset of the font program it was
    // measured with, so that the document looks the same on any machine; off,
    // viewers draw the fonts they have under those names. Kept from document
    // to document.
    bool EmbedFonts = false;
    // Each page's bytes go to the output as soon as the page is written, for
    // a reader that takes the document while it grows (a print job). Kept
    // from document to document.
    bool FlushEachPage = false;

    // The moment a document begins, for its creation date: the local clock
    // unless set.
    std::function<QDateTime()> Clock;

    void BeginDocument() override;
    void EndDocument() override;
    void NewPage() override {}
    void DrawPage(TRLGraphicSurface& page) override;

private:
    void setUp();

    struct PageSize {
        std::int32_t width = 0;
        std::int32_t height = 0;
    };

    void resetDocument();
    void releaseOutput();
    // The file for messages: FileName as an absolute path.
    std::string fileLabel() const;
    void checkAddressable(std::int64_t offset) const;

    // Document head.
    void writeHeader();
    void writeInfoDictionary();
    void writeInfoEntry(const char* key, const std::string& text);
    void writeCatalog();

    // One page.
    std::vector<int> writeImageObjects(const TRLGraphicSurface& page);
    int writeImageObject(const Graphic& graphic, TRLImageFile file);
    void writeImagePixels(const Bitmap& bitmap);
    void writeDeflatedPixels(const Bitmap& bitmap);
    int writePageObject(const TRLGraphicSurface& page);
    void writeContentStream(const TRLGraphicSurface& page, int contentsNumber, int lengthNumber,
                            const std::vector<int>& imageNumbers);
    void writeLengthObject(int number, std::int64_t length);

    // Content stream operators, one function per kind of page object.
    void writeObjectContent(const TRLGraphicObject& object, int imageNumber);
    void writePixel(const TRLPixelObject& pixel);
    void writeLineObject(const TRLLineObject& line);
    void writeRectangle(const TRLRectangleObject& rectangle);
    void writeText(const TRLTextObject& text);
    void writeFillRect(const TRLFillRectObject& fillRect);
    void writeEllipse(const TRLEllipseObject& ellipse);
    void writePolygon(const TRLPolygonObject& polygon);
    void writePolyline(const TRLPolylineObject& polyline);
    void writePolygonPoints(const TRLMetaPointArray& points);
    void writeImage(const TRLImageObject& image, int imageNumber);
    void writeSetClipRect(const TRLGraphicObject& clip);
    void writeResetClipRect();
    void writePenSetup(const TRLMetaPen& pen);
    void writeColorLine(const TRLMetaColor& color, std::string_view op);
    void writeRectLine(const Rect& bounds, std::string_view op);
    // The text and CR LF, in the page's content stream; inline, so that a
    // literal's bytes are copied without a call.
    void contentLine(std::string_view text)
    {
        content_.Append(text);
        content_.Append(std::string_view("\r\n", 2));
    }
    struct PageFont {
        std::int32_t nameIndex = 0;
        std::uint8_t style = 0;
        std::string name;
        int resource = 0; // k of "/F" k
    };
    const PageFont& pageFont(const TRLTextObject& text);
    int fontResource(const std::string& fontName, std::uint8_t style);
    // The measurements of font k, taken once; none for a font that cannot be measured.
    const TRLMetaFontMetrics* fontMetrics(int k);
    double textBaseline(const TRLTextObject& text, int k);
    int textWidth(const std::string& fontName, const TRLMetaFont& font, std::string_view text);

    // Document tail.
    void writeFontObjects();
    void writeStandardFont(const PDFFontTable::Entry& font, int k, const std::string& baseName);
    void writeTrueTypeFont(const PDFFontTable::Entry& font, int k, std::string baseName);
    void writeFontWidths(const TRLMetaFontMetrics& metrics);
    void writeFontDescriptor(int number, const std::string& baseName, const TRLMetaFontMetrics& metrics,
                             int fontFileNumber);
    std::optional<PDFFontSubset> fontSubset(const PDFFontTable::Entry& font, int k);
    void writeFontFile(int number, const PDFFontSubset& subset);
    void writeResources();
    void writePageTree();
    std::int64_t writeXrefTable();
    void writeTrailer(std::int64_t xrefOffset);

    // Line pieces, appended to the content stream.
    void appendColor(const TRLMetaColor& color);
    void appendPoint(double x, double y);
    void appendPoint(const Point& point);
    void appendRect(const Rect& bounds);
    void appendPixels(double pixels);
    void appendPixels(std::int64_t pixels);

    std::unique_ptr<BufferedOutput> output_;
    std::unique_ptr<PDFObjectWriter> pdf_;
    PageSize pageSize_;
    int infoNumber_ = 0;
    int catalogNumber_ = 0;
    int pagesNumber_ = 0;
    int resourcesNumber_ = 0;
    std::vector<int> pageObjects_;
    PDFFontTable fontTable_;
    struct FontMeasure {
        bool tried = false;
        std::optional<TRLMetaFontMetrics> metrics;
    };
    std::vector<FontMeasure> fontMeasures_; // of font k at k - 1
    std::vector<std::bitset<256>> fontCodes_; // the character codes drawn in font k, at k - 1, when embedding
    std::vector<int> imageObjects_; // object number of image k at k - 1
    PDFImageCache imageCache_;
    CanvasFont measureFont_; // the font of the text being measured
    std::vector<PageFont> pageFonts_; // of the page being written
    struct SpeltColor {
        TRLMetaColor color;
        std::array<char, 24> text{}; // "0.9176 0.9176 0.9176" at the longest
        std::size_t length = 0;      // 0 for an entry not used yet
    };
    std::array<SpeltColor, 8> speltColors_; // the colours spelt last
    std::size_t nextSpeltColor_ = 0;        // the entry the next new colour takes
    ByteBuffer colorSpelling_;
    ByteBuffer content_;  // the content stream of the page being written
    ByteBuffer deflated_; // content_ compressed
    std::string line_;    // the line being put together
};

} // namespace relata
