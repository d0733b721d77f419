#pragma once
// The web page writer: report pages as absolutely positioned HTML. Each page
// is a block of the page's size in which every page object is one element on
// one line: texts with their fonts declared once in the style sheet, lines
// and rectangles as rules and boxes, shapes HTML cannot draw (ellipses,
// polygons, polylines) and pictures as bitmap files beside the page.
//
// dsCSS2 puts every page into one file, with a print page break between
// pages; dsOldStyle gives each page a file of its own (lista.htm, lista1.htm,
// ...) with a navigation bar at its foot. The head of a file lists the font
// classes of the whole document, and a page's bar needs the page count, so
// the pages go first to a working file between page markers and are copied
// into the page files at the end.
//
// Page and picture files are put in place together when the run ends with
// its whole document; after an error or a cancel before the last page none
// of them is, and the files that were there stay.

#include "filters/CustomSaveFilter.h"
#include "pagemodel/MetaRecords.h"
#include "core/Geometry.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QFile;

namespace relata {

class Bitmap;
class BufferedOutput;
class Canvas;
class Graphic;
class SafeFileSet;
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

enum TRLHTMLDocumentStyle { dsCSS2, dsOldStyle };

class TRLHTMLFilter;

// Lets the application store a picture itself: fileName comes in as the
// proposed name and may be changed; saved comes in true and says on return
// whether the page is to show the picture under that name.
using TRLHTMLSaveGraphicEvent =
    std::function<void(TRLHTMLFilter& sender, const Graphic& aGraphic, QString& fileName, bool& saved)>;

class TRLHTMLFilter : public TRLCustomSaveFilter {
public:
    // DocumentStyle dsCSS2, DefaultExtension ".htm", display name the
    // locale's "web page".
    explicit TRLHTMLFilter(std::string name = {});
    // A writer for one run (WriterOptions.h): unlisted, one file per page
    // when options ask for it.
    explicit TRLHTMLFilter(const WriterOptions& options);
    ~TRLHTMLFilter() override;

    TRLHTMLDocumentStyle DocumentStyle = dsCSS2;
    TRLHTMLSaveGraphicEvent OnSaveGraphic;

    void BeginDocument() override;
    void EndDocument() override;
    void NewPage() override;
    void DrawPage(TRLGraphicSurface& page) override;

private:
    struct ImageFile {
        QString FileName;
        std::uint16_t Checksum = 0;
        std::uint64_t Fingerprint = 0;
    };
    struct WorkingFile;

    void resetDocument();
    void releaseDocument();
    std::string fileLabel() const;
    void writeWorkLine(std::string_view line);

    // One page.
    void writeObject(const TRLGraphicObject& object, int index, const TRLGraphicSurface& page);
    void writePixel(const TRLPixelObject& pixel);
    void writeRule(const TRLGraphicObject& object, const TRLMetaColor& color);
    void writeFillRect(const TRLFillRectObject& fillRect);
    void writeText(const TRLTextObject& text);
    void appendTextAnchor(const TRLTextObject& text, const std::string& fontName, const std::string& displayText);
    std::int64_t textTop(const std::string& fontName, const TRLTextObject& text);
    Canvas& measuringCanvas(const std::string& fontName, const TRLTextObject& text);
    int textWidth(const std::string& fontName, const TRLTextObject& text, const std::string& displayText);
    int fontClass(const std::string& fontName, const TRLTextObject& text);
    int findFontClass(const std::string& fontName, const TRLTextObject& text);
    void writeShape(const TRLGraphicObject& object, int index, const TRLGraphicSurface& page);
    std::unique_ptr<Graphic> drawShape(const TRLGraphicObject& object);
    void writeImage(const TRLImageObject& image, int index, const TRLGraphicSurface& page);
    void writePicture(const Graphic& graphic, const Rect& box);
    void writePictureElement(const QString& fileName, const Rect& box);
    bool storePicture(const Graphic& graphic, QString& fileName);

    // EndDocument: the working file into the page files.
    void copyPages();
    void beginPageFile();
    void endPageFile();
    void writeFileHead();
    void writeFontClass(const std::string& entry, int index);
    void writePageFoot();
    void writeNavigationBar();
    void writeNavigationLink(int index, const char* text);
    void writeFileTail();
    void writeLine(std::string_view line);

    struct PageSize {
        std::int32_t width = 0;
        std::int32_t height = 0;
    };

    std::unique_ptr<WorkingFile> working_;
    std::unique_ptr<SafeFileSet> files_;
    std::unique_ptr<BufferedOutput> output_; // the page file being copied into
    int pageCount_ = 0;
    int fileIndex_ = 0;
    int pictureCount_ = 0;
    PageSize pageSize_;
    std::string title_;
    // "Name|Size|RRGGBB" of every font class so far, entry i class f i; kept from document to document.
    std::vector<std::string> fontClasses_;
    std::vector<ImageFile> pictures_;
    Rect clipRect_;
    std::unique_ptr<Bitmap> measuringBitmap_; // while a page is drawn
    std::unordered_map<std::string, QString> shapeFiles_; // shape drawn -> its picture file, this document
    std::unordered_map<std::string, int> fontClassOf_;     // exact font -> its class in fontClasses_
    std::string line_; // the line being put together
};

} // namespace relata
