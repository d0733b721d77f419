// The document's structure: head, pages, tail.

#include "filters/pdf/PDFFilter.h"

#include "filters/BufferedOutput.h"
#include "filters/WriterOptions.h"
#include "filters/pdf/PDFDeflate.h"
#include "filters/pdf/PDFFormat.h"
#include "filters/pdf/PDFObjectWriter.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "core/LocaleTexts.h"
#include "core/ProgramMessages.h"
#include "core/SafeFileWriter.h"
#include "platform/Bitmap.h"
#include "core/Exception.h"

#include <QFileInfo>

#include <cstdio>

namespace relata {
namespace {

// A cross-reference entry holds ten digits.
constexpr std::int64_t kLargestOffset = 9'999'999'999;

} // namespace

TRLPDFFilter::TRLPDFFilter(std::string name)
    : TRLCustomSaveFilter(std::move(name)), DocumentInfo(DefaultPdfDocumentInfo())
{
    setUp();
}

TRLPDFFilter::TRLPDFFilter(const WriterOptions& options)
    : TRLCustomSaveFilter(options), DocumentInfo(DefaultPdfDocumentInfo())
{
    setUp();
    CompressContentStreams = options.compress;
    EmbedFonts = options.embedFonts;
    FlushEachPage = options.flushEachPage;
}

void TRLPDFFilter::setUp()
{
    WriteOutput(QStringLiteral("pdf"));
    SetDisplayName(LocalePdfDocument());
}

// Defined here, where BufferedOutput and PDFObjectWriter are complete types; the header only
// declares them, and unique_ptr needs the full type to delete its object.
TRLPDFFilter::~TRLPDFFilter() = default;

// Object numbers, fonts and images belong to one file. Any left from the document before would
// make the new one refer to objects it does not hold.
void TRLPDFFilter::resetDocument()
{
    ViewerOptions = {voRegular};
    PageMode = pmRegular;
    FullPageMode = pmRegular;
    PageLayout = plRegular;
    ForceASCII = false;
    FontEncoding = feWinAnsiEncoding;
    const auto& storage = Storage();
    // Without a storage the size is 0 by 0, which DrawPage takes as the sign to use the first
    // page's size.
    pageSize_ = storage ? PageSize{storage->OrientedPixelWidth(), storage->OrientedPixelHeight()} : PageSize{};
    infoNumber_ = catalogNumber_ = pagesNumber_ = resourcesNumber_ = 0;
    pageObjects_.clear();
    fontTable_.Clear();
    fontMeasures_.clear();
    fontCodes_.clear();
    imageObjects_.clear();
    imageCache_.Clear();
}

void TRLPDFFilter::releaseOutput()
{
    // The object writer was built on output_, so it goes first.
    pdf_.reset();
    output_.reset();
}

std::string TRLPDFFilter::fileLabel() const
{
    return OutputLabel(FileName);
}

// An offset past ten digits cannot stand in the cross-reference table.
void TRLPDFFilter::checkAddressable(std::int64_t offset) const
{
    if (offset > kLargestOffset)
        throw FileError(Message(MessageKey::MsgPdfTooLarge, {fileLabel()}));
}

// Writes the head and fixes the first four object numbers: information 1, catalog 2, page tree 3,
// resources 4. The last two are only reserved here, since pages refer to them but their contents
// are known at the end.
void TRLPDFFilter::BeginDocument()
{
    resetDocument();
    releaseOutput();
    QIODevice& device = CreateOutput();
    try {
        output_ = std::make_unique<BufferedOutput>(device, fileLabel());
        pdf_ = std::make_unique<PDFObjectWriter>(*output_);
        writeHeader();
        writeInfoDictionary();
        writeCatalog();
        resourcesNumber_ = pdf_->NewObjectNumber();
    } catch (...) {
        // No EndDocument follows a BeginDocument that failed.
        releaseOutput();
        DiscardOutput();
        throw;
    }
}

void TRLPDFFilter::DrawPage(TRLGraphicSurface& page)
{
    // Stops at the start of a page once the file has outgrown the table, instead of writing on
    // until writeXrefTable finds out.
    checkAddressable(pdf_->WritePosition());
    // Pages from a storage that names no paper size would all be flipped
    // off the sheet; they take the size of the first page instead.
    if (pageSize_.width <= 0)
        pageSize_.width = page.Width();
    if (pageSize_.height <= 0)
        pageSize_.height = page.Height();
    // Pictures are written first because an object cannot begin inside another, and the content
    // stream needs their numbers.
    const std::vector<int> imageNumbers = writeImageObjects(page);
    const int pageNumber = writePageObject(page);
    const int lengthNumber = pdf_->NewObjectNumber();
    // pageNumber + 1 is the number writePageObject reserved for the contents straight after the
    // page's own. In a file without pictures the first page is 5, its contents 6 and the length 7.
    // Reserving another number between the two would break this.
    writeContentStream(page, pageNumber + 1, lengthNumber, imageNumbers);
    if (FlushEachPage)
        output_->Flush();
}

void TRLPDFFilter::EndDocument()
{
    // No document is open, for instance after a BeginDocument that failed.
    if (!pdf_)
        return;
    if (DiscardingOutput()) {
        // The run ends through an error or a cancel: the file will not
        // replace the user's, so completing its form would be wasted work.
        releaseOutput();
        CloseOutput();
        return;
    }
    try {
        // The order matters: the resources list the fonts' object numbers, and the cross-reference
        // table needs the offset of every object, so it follows them all. Its own offset goes into
        // the trailer.
        writeFontObjects();
        writeResources();
        writePageTree();
        writeTrailer(writeXrefTable());
        output_->Flush();
    } catch (...) {
        // The writers are let go before the output they write to is discarded, and likewise before
        // it is closed below.
        releaseOutput();
        DiscardOutput();
        throw;
    }
    releaseOutput();
    CloseOutput();
}

// --- document head -------------------------------------------------------

void TRLPDFFilter::writeHeader()
{
    pdf_->WriteLine("%PDF-1.2");
}

// The keys passed on include the opening parenthesis; writeInfoEntry adds the closing one and
// leaves out empty entries.
void TRLPDFFilter::writeInfoDictionary()
{
    infoNumber_ = pdf_->BeginObject();
    const QDateTime moment = Clock ? Clock() : QDateTime::currentDateTime();
    pdf_->WriteLine("/CreationDate(" + PdfCreationDate(moment) + ")");
    writeInfoEntry("/Title(", DocumentInfo.Title);
    writeInfoEntry("/Subject(", DocumentInfo.Subject);
    writeInfoEntry("/Author(", DocumentInfo.Author);
    writeInfoEntry("/Keywords(", DocumentInfo.KeyWords);
    writeInfoEntry("/Creator(", DocumentInfo.Creator);
    writeInfoEntry("/Producer(", DocumentInfo.Producer);
    pdf_->EndObject();
}

// The texts are meant to be in literal-string syntax already and are written
// as they stand; one that is not (an unbalanced parenthesis, a lone "\" at the
// end) would break the file, so it is escaped as plain text instead.
void TRLPDFFilter::writeInfoEntry(const char* key, const std::string& text)
{
    if (text.empty())
        return;
    pdf_->WriteLine(key + (IsPdfLiteralText(text) ? text : EscapePdfText(text)) + ")");
}

void TRLPDFFilter::writeCatalog()
{
    catalogNumber_ = pdf_->BeginObject();
    pdf_->WriteLine("/Type/Catalog");
    pagesNumber_ = pdf_->NewObjectNumber();
    pdf_->WriteLine("/Pages " + PDFObjectWriter::Reference(pagesNumber_));
    pdf_->EndObject();
}

// --- pages -----------------------------------------------------------------

int TRLPDFFilter::writePageObject(const TRLGraphicSurface& page)
{
    const int number = pdf_->BeginObject();
    // The order of this list is the order of the pages in the document.
    pageObjects_.push_back(number);
    pdf_->WriteLine("/Type/Page");
    pdf_->WriteLine("/Parent " + PDFObjectWriter::Reference(pagesNumber_));
    pdf_->WriteLine("/Resources " + PDFObjectWriter::Reference(resourcesNumber_));
    line_ = "/MediaBox [ 0 0 ";
    AppendReal(line_, PixelsToPoints(page.Width()));
    line_ += ' ';
    AppendReal(line_, PixelsToPoints(page.Height()));
    line_ += " ]";
    pdf_->WriteLine(line_);
    const int contentsNumber = pdf_->NewObjectNumber();
    pdf_->WriteLine("/Contents " + PDFObjectWriter::Reference(contentsNumber));
    pdf_->EndObject();
    return number;
}

void TRLPDFFilter::writeContentStream(const TRLGraphicSurface& page, int contentsNumber, int lengthNumber,
                                      const std::vector<int>& imageNumbers)
{
    pdf_->BeginObject(contentsNumber);
    // The dictionary goes out before the stream's size is known, so it names the object that will
    // hold the length.
    pdf_->WriteLine("/Length " + PDFObjectWriter::Reference(lengthNumber));
    if (CompressContentStreams)
        pdf_->WriteLine("/Filter /FlateDecode");
    const std::int64_t start = pdf_->BeginStream();
    // The stream is put together in memory and handed over whole.
    content_.Clear();
    pageFonts_.clear();
    // imageNumbers needs an entry for every page object, pictures or not, as it is indexed by the
    // object's position without a check.
    for (int i = 0; i < page.ObjectCount(); ++i)
        writeObjectContent(page.Objects(i), imageNumbers[static_cast<std::size_t>(i)]);
    std::int64_t end = 0;
    if (CompressContentStreams) {
        DeflateInto(content_.View(), deflated_);
        pdf_->WriteText(deflated_.View());
        // Binary data ends anywhere in a line: a line end of its own, not
        // counted in the length, puts "endstream" at the start of a line.
        end = pdf_->WritePosition();
        pdf_->WriteText("\r\n");
        pdf_->EndStream();
    } else {
        pdf_->WriteText(content_.View());
        end = pdf_->EndStream();
    }
    // A stream starting at 1200 and ending at 1650 has length 450; with compression the line end
    // after 1650 is left out.
    writeLengthObject(lengthNumber, end - start);
}

// The object is a bare integer rather than a dictionary, hence the separate begin and end calls.
void TRLPDFFilter::writeLengthObject(int number, std::int64_t length)
{
    pdf_->BeginValueObject(number);
    line_.clear();
    AppendInteger(line_, length);
    pdf_->WriteLine(line_);
    pdf_->EndValueObject();
}

// --- document tail -----------------------------------------------------------

void TRLPDFFilter::writeResources()
{
    // All pages share this one dictionary, so it lists the fonts and images of the whole document.
    pdf_->BeginObject(resourcesNumber_);
    pdf_->WriteLine("/ProcSet [ /PDF/Text/ImageB ]");
    pdf_->WriteLine("/Font <<");
    const auto& fonts = fontTable_.Entries();
    // Names count from one and the vector from zero: /F1 is fonts[0]. The content streams already
    // written use these names, so the numbering must match theirs.
    for (std::size_t k = 1; k <= fonts.size(); ++k)
        pdf_->WriteLine("/F" + std::to_string(k) + " " + PDFObjectWriter::Reference(fonts[k - 1].ObjectNumber));
    pdf_->WriteLine(">>");
    pdf_->WriteLine("/XObject <<");
    for (std::size_t k = 1; k <= imageObjects_.size(); ++k)
        pdf_->WriteLine("/Image" + std::to_string(k) + " " + PDFObjectWriter::Reference(imageObjects_[k - 1]));
    pdf_->WriteLine(">>");
    pdf_->EndObject();
}

void TRLPDFFilter::writePageTree()
{
    pdf_->BeginObject(pagesNumber_);
    pdf_->WriteLine("/Type/Pages");
    pdf_->WriteLine("/Count " + std::to_string(pageObjects_.size()));
    // A default for the pages below; the box in each page object takes precedence over it.
    line_ = "/MediaBox [ 0 0 ";
    AppendReal(line_, PixelsToPoints(pageSize_.width));
    line_ += ' ';
    AppendReal(line_, PixelsToPoints(pageSize_.height));
    line_ += " ]";
    pdf_->WriteLine(line_);
    // Pages 5 and 8 give "/Kids [ 5 0 R 8 0 R ]".
    line_ = "/Kids [ ";
    for (const int page : pageObjects_) {
        AppendInteger(line_, page);
        line_ += " 0 R ";
    }
    line_ += ']';
    pdf_->WriteLine(line_);
    pdf_->EndObject();
}

std::int64_t TRLPDFFilter::writeXrefTable()
{
    // Taken before "xref" is written, as startxref has to point at that word.
    const std::int64_t offset = pdf_->WritePosition();
    const int count = pdf_->ObjectCount();
    pdf_->WriteLine("xref");
    // One more than the objects, because entry 0 heads the list of free numbers: 12 objects give
    // "0 13".
    pdf_->WriteLine("0 " + std::to_string(count + 1));
    pdf_->WriteLine("0000000000 65535 f");
    char entry[32];
    for (int number = 1; number <= count; ++number) {
        const std::int64_t objectOffset = pdf_->ObjectOffset(number);
        // A negative offset marks a number that was handed out without its object being written.
        // The exception makes EndDocument discard the file, since a reference to that number would
        // lead nowhere.
        if (objectOffset < 0)
            throw Exception("PDF writer: object " + std::to_string(number) + " was reserved but never written.");
        checkAddressable(objectOffset);
        // Offset 1234 becomes "0000001234 00000 n". Readers find entries by position, so their
        // length must not vary; %010lld pads but does not shorten, which is why the offset is
        // checked first.
        std::snprintf(entry, sizeof entry, "%010lld 00000 n", static_cast<long long>(objectOffset));
        pdf_->WriteLine(entry);
    }
    return offset;
}

void TRLPDFFilter::writeTrailer(std::int64_t xrefOffset)
{
    // Must agree with the count in the table's heading, entry 0 included.
    const int size = pdf_->ObjectCount() + 1;
    pdf_->WriteLine("trailer");
    pdf_->WriteLine("<<");
    pdf_->WriteLine("/Size " + std::to_string(size));
    pdf_->WriteLine("/Root " + PDFObjectWriter::Reference(catalogNumber_));
    pdf_->WriteLine("/Info " + PDFObjectWriter::Reference(infoNumber_));
    pdf_->WriteLine(">>");
    pdf_->WriteLine("startxref");
    line_.clear();
    AppendInteger(line_, xrefOffset);
    pdf_->WriteLine(line_);
    pdf_->WriteLine("%%EOF");
}

} // namespace relata
