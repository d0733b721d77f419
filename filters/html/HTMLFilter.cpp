// The document's structure: the working file while pages are drawn, then the
// page files with their head, page foot and tail.

#include "filters/html/HTMLFilter.h"

#include "filters/BufferedOutput.h"
#include "filters/WriterOptions.h"
#include "filters/html/HTMLFormat.h"
#include "pagemodel/GraphicStorage.h"
#include "core/LocaleTexts.h"
#include "core/SafeFileSet.h"
#include "core/TempFiles.h"
#include "platform/Bitmap.h"
#include "core/Exception.h"

#include <QFile>
#include <QFileInfo>

namespace relata {
namespace {

constexpr std::string_view kPageStart = "<HTMLFilter.Page>";
constexpr std::string_view kPageEnd = "</HTMLFilter.Page>";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kCopyBlock = 256 * 1024;

// A font name inside the style sheet's quoted family: characters that could
// end the string or the style element are left out.
std::string cssFontName(const std::string& name)
{
    std::string safe;
    for (const char c : name) {
        if (c != '"' && c != '\\' && c != '<' && c != '>' && static_cast<unsigned char>(c) >= 0x20)
            safe += c;
    }
    return safe;
}

// The title is written as stored, entities and all, except that a "<" could
// close the title element and open markup of its own.
std::string titleText(const std::string& title)
{
    std::string text;
    for (const char c : title) {
        if (c == '<')
            text += "&lt;";
        else if (c != '\r' && c != '\n')
            text += c;
    }
    return text;
}

} // namespace

// The temporary file holding the pages between markers; it has no name in
// the folder, so nothing is left of it whatever way the run ends.
struct TRLHTMLFilter::WorkingFile {
    std::unique_ptr<QFile> file = CreateTempFile();
    std::unique_ptr<BufferedOutput> output
        = std::make_unique<BufferedOutput>(*file, file->fileName().toStdString());

    ~WorkingFile() { output.reset(); }
};

TRLHTMLFilter::TRLHTMLFilter(std::string name) : TRLCustomSaveFilter(std::move(name))
{
    // Users type ".html" at least as often as ".htm": the entry claims both.
    WriteOutput(QStringLiteral("htm"));
    SetDisplayName(LocaleWebPage());
}

TRLHTMLFilter::TRLHTMLFilter(const WriterOptions& options) : TRLCustomSaveFilter(options)
{
    WriteOutput(QStringLiteral("htm"));
    SetDisplayName(LocaleWebPage());
    DocumentStyle = options.htmlPages ? dsOldStyle : dsCSS2;
}

TRLHTMLFilter::~TRLHTMLFilter() = default;

std::string TRLHTMLFilter::fileLabel() const
{
    return QFileInfo(FileName).absoluteFilePath().toStdString();
}

void TRLHTMLFilter::resetDocument()
{
    const auto& storage = Storage();
    pageSize_ = storage ? PageSize{storage->OrientedPixelWidth(), storage->OrientedPixelHeight()} : PageSize{};
    title_ = storage ? storage->Title() : std::string();
    pageCount_ = 0;
    fileIndex_ = 0;
    pictureCount_ = 0;
    pictures_.clear();
    shapeFiles_.clear();
}

void TRLHTMLFilter::releaseDocument()
{
    output_.reset();
    files_.reset();
    working_.reset();
    measuringBitmap_.reset();
}

void TRLHTMLFilter::BeginDocument()
{
    releaseDocument();
    resetDocument();
    if (FileName.isEmpty())
        throw FileError(DisplayName() + ": no file name was given for the output.");
    try {
        // The first page file is checked now, so that a folder that cannot be
        // written fails the run before any page is drawn; it is made at the
        // end, as each file of the set is written whole and closed.
        files_ = std::make_unique<SafeFileSet>();
        files_->Prepare(FileName);
        working_ = std::make_unique<WorkingFile>();
        writeWorkLine({});
        writeWorkLine(kPageStart);
    } catch (...) {
        // No EndDocument follows a BeginDocument that failed.
        releaseDocument();
        throw;
    }
}

void TRLHTMLFilter::NewPage()
{
    writeWorkLine({});
    writeWorkLine(kPageEnd);
    ++pageCount_;
    writeWorkLine({});
    writeWorkLine(kPageStart);
}

void TRLHTMLFilter::EndDocument()
{
    if (!working_)
        return;
    try {
        if (!DiscardingOutput()) {
            writeWorkLine({});
            writeWorkLine(kPageEnd);
            ++pageCount_;
            working_->output->Flush();
            copyPages();
            files_->Commit();
        }
    } catch (...) {
        releaseDocument();
        throw;
    }
    // After an error or a cancel the new files are thrown away with the set.
    releaseDocument();
}

void TRLHTMLFilter::writeWorkLine(std::string_view line)
{
    BufferedOutput& output = *working_->output;
    output.Write(line);
    output.Write(kLineEnd);
}

// --- the page files ----------------------------------------------------------

void TRLHTMLFilter::copyPages()
{
    QFile& file = *working_->file;
    if (!file.seek(0))
        throw FileError("Cannot read the working file " + file.fileName().toStdString() + ": "
                        + file.errorString().toStdString() + ".");
    std::string pending;
    QByteArray block;
    fileIndex_ = 0;
    while (!(block = file.read(kCopyBlock)).isEmpty()) {
        pending.append(block.constData(), static_cast<std::size_t>(block.size()));
        std::size_t start = 0;
        for (std::size_t end; (end = pending.find(kLineEnd, start)) != std::string::npos; start = end + 2) {
            const std::string_view line(pending.data() + start, end - start);
            if (line == kPageStart) {
                if (DocumentStyle == dsOldStyle || fileIndex_ == 0)
                    beginPageFile();
            } else if (line == kPageEnd) {
                endPageFile();
            } else if (output_) {
                writeLine(line);
            }
        }
        pending.erase(0, start);
    }
    if (file.error() != QFileDevice::NoError)
        throw FileError("Cannot read the working file " + file.fileName().toStdString() + ": "
                        + file.errorString().toStdString() + ".");
}

void TRLHTMLFilter::beginPageFile()
{
    QIODevice& device = files_->Create(HtmlPageFileName(FileName, fileIndex_));
    output_ = std::make_unique<BufferedOutput>(
        device, QFileInfo(HtmlPageFileName(FileName, fileIndex_)).absoluteFilePath().toStdString());
    writeFileHead();
}

void TRLHTMLFilter::endPageFile()
{
    if (output_) {
        writePageFoot();
        if (DocumentStyle == dsOldStyle || fileIndex_ + 1 == pageCount_) {
            writeFileTail();
            output_->Flush();
            output_.reset();
        }
    }
    ++fileIndex_;
}

void TRLHTMLFilter::writeLine(std::string_view line)
{
    output_->Write(line);
    output_->Write(kLineEnd);
}

void TRLHTMLFilter::writeFileHead()
{
    writeLine("<html>");
    writeLine({});
    writeLine("<head>");
    writeLine(R"(<meta http-equiv="Content-Type" content="text/html" charset="iso-8859-1">)");
    writeLine(R"(<meta name="GENERATOR" content="Relata 0.6">)");
    if (!title_.empty())
        writeLine("<title>" + titleText(title_) + "</title>");
    writeLine("<style>");
    if (DocumentStyle == dsCSS2) {
        writeLine("@media print");
        writeLine("{");
        writeLine(".nonprintable {display:none;}");
        writeLine("}");
    }
    for (std::size_t i = 0; i < fontClasses_.size(); ++i)
        writeFontClass(fontClasses_[i], static_cast<int>(i));
    writeLine("</style>");
    writeLine("</head>");
    writeLine({});
    writeLine("<body>");
    writeLine({});
}

// entry is "Name|Size|RRGGBB".
void TRLHTMLFilter::writeFontClass(const std::string& entry, int index)
{
    const std::size_t colorBar = entry.rfind('|');
    const std::size_t sizeBar = entry.rfind('|', colorBar - 1);
    line_ = "font.f";
    AppendHtmlInteger(line_, index);
    line_ += " {font-family:\"";
    line_ += cssFontName(entry.substr(0, sizeBar));
    line_ += "\"; font-size:";
    line_ += entry.substr(sizeBar + 1, colorBar - sizeBar - 1);
    line_ += "pt; color:#";
    line_ += entry.substr(colorBar + 1);
    line_ += '}';
    writeLine(line_);
}

void TRLHTMLFilter::writePageFoot()
{
    if (DocumentStyle == dsOldStyle) {
        writeNavigationBar();
        return;
    }
    if (fileIndex_ < pageCount_ - 1)
        writeLine(R"(<div style="position:relative; page-break-after:always"><br></div>)");
}

void TRLHTMLFilter::writeNavigationBar()
{
    line_ = "<div style=\"width:";
    AppendHtmlInteger(line_, pageSize_.width);
    line_ += "px; height:20px\">";
    writeLine(line_);
    writeLine(R"(<table width="100%" height="100%">)");
    writeLine("<tr>");
    writeLine(R"(<td align="center">)");
    if (fileIndex_ > 0) {
        writeNavigationLink(0, "|<");
        writeNavigationLink(fileIndex_ - 1, "<");
    }
    const NavigationRun run = NavigationPages(fileIndex_, pageCount_);
    for (int index = run.first; index < run.end; ++index) {
        if (index == fileIndex_) {
            line_.clear();
            AppendHtmlInteger(line_, index + 1);
            writeLine(line_);
        } else {
            writeNavigationLink(index, std::to_string(index + 1).c_str());
        }
    }
    if (fileIndex_ < pageCount_ - 1) {
        writeNavigationLink(fileIndex_ + 1, ">");
        writeNavigationLink(pageCount_ - 1, ">|");
    }
    writeLine("</td>");
    writeLine("</tr>");
    writeLine("</table>");
    writeLine("</div>");
}

void TRLHTMLFilter::writeNavigationLink(int index, const char* text)
{
    line_ = "<a href=\"";
    line_ += HtmlLinkTarget(HtmlPageFileName(FileName, index));
    line_ += "\">";
    AppendEscapedHtml(line_, text);
    line_ += "</a>";
    writeLine(line_);
}

void TRLHTMLFilter::writeFileTail()
{
    writeLine("</body>");
    writeLine({});
    writeLine("</html>");
}

} // namespace relata
