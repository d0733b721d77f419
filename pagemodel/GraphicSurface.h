#pragma once
// One page: a device-independent surface that records every drawing call as a
// graphic object, in page pixels (1/96 inch, y downwards). The report engine
// draws on it; the storage keeps it; the preview, the printer and the writers
// read its objects.
//
// A page belongs to one thread at a time while it is drawn on. Once added to
// a storage it is shared (std::shared_ptr): readers on several threads may
// read its objects at once, but nobody should draw on it any more.

#include "pagemodel/GraphicObjects.h"
#include "pagemodel/NameValueList.h"
#include "platform/CanvasTypes.h"
#include "core/Geometry.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace relata {

class ByteReader;
class ByteWriter;
class Canvas;
class TRLGraphicStorage;

class TRLGraphicSurface {
public:
    TRLGraphicSurface();
    ~TRLGraphicSurface();
    TRLGraphicSurface(const TRLGraphicSurface&) = delete;
    TRLGraphicSurface& operator=(const TRLGraphicSurface&) = delete;

    // The storage whose cache holds this page, or none (also once that
    // storage is gone).
    std::shared_ptr<TRLGraphicStorage> Storage() const { return storage_.lock(); }
    // Attaches the page to storage (or to none). A page that sat in another
    // storage's memory cache is taken out of it, and its PageIndex, which
    // belonged to that storage's page table, goes back to -1.
    void SetStorage(const std::shared_ptr<TRLGraphicStorage>& storage);
    // Index in the storage's page table; -1 until the page is first stored.
    int PageIndex() const { return pageIndex_; }

    int ObjectCount() const { return static_cast<int>(objects_.size()); }
    // Objects in drawing order.
    TRLGraphicObject& Objects(int index) const;

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    void SetWidth(std::int32_t width) { width_ = width; }
    void SetHeight(std::int32_t height) { height_ = height; }

    // The drawing state the next objects are made from. Defaults: black pen,
    // white solid brush, black font.
    const CanvasPen& Pen() const { return pen_; }
    const CanvasBrush& Brush() const { return brush_; }
    const CanvasFont& Font() const { return font_; }
    void SetPen(const CanvasPen& pen) { pen_ = pen; }
    void SetBrush(const CanvasBrush& brush)
    {
        if (brush == brush_)
            return;
        brush_ = brush;
        metaBrush_.reset();
    }
    void SetFont(const CanvasFont& font)
    {
        if (font == font_)
            return;
        font_ = font;
        metaFont_.reset();
    }

    bool Opened() const { return opened_; }
    // Changed since the page was last stored or loaded.
    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

    // Marks the page opened (once): ClipRect becomes the whole page and the
    // clip stack empty. Every drawing operation opens the page first.
    void Open();
    void Close() { opened_ = false; }
    // Frees every object, empties FontNames and Macros; sets Modified.
    void Clear();

    // The page's font-name table: a font's NameIndex indexes it.
    const std::vector<std::string>& FontNames() const { return fontNames_; }
    // Index of name in FontNames (without regard to case), appending it when missing.
    int FontNameIndex(const std::string& name);

    // The page's own name=value values, read by its text macros.
    const NameValueList& Macros() const { return macros_; }
    // Sets one value (an empty value removes it); sets Modified.
    void SetMacro(std::string_view name, std::string_view value);

    // The page's own orientation (1 portrait, 2 landscape; 1 when missing) and
    // paper size in millimetres, kept in Macros in the storage's text forms.
    int Orientation() const;
    void SetOrientation(int orientation);
    double PaperWidth() const;
    void SetPaperWidth(double millimetres);
    double PaperHeight() const;
    void SetPaperHeight(double millimetres);

    // Text size in page pixels with the drawing-state font, as a 96-per-inch
    // screen measures it.
    int TextWidth(std::string_view text) const;
    int TextHeight(std::string_view text) const;

    // Drawing operations: each opens the page, sets Modified and adds one
    // object made from the drawing state.
    TRLFillRectObject& FillRect(const Rect& rect);
    TRLRectangleObject& Rectangle(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    // Bounds: the points' bounding box widened by 1 on every side.
    TRLPolygonObject& Polygon(const TRLMetaPointArray& points);
    // alignment and layout are codes (MetaTextAlignment, MetaTextLayout).
    TRLTextObject& TextRectEx(const Rect& rect, std::int32_t x, std::int32_t y, std::string text,
                              std::uint8_t alignment, std::uint8_t layout, std::uint16_t flags);
    // An already encoded picture ("NIL", "BMP" + file, "ICO" + file) of the
    // given size in page pixels, at (x, y).
    TRLImageObject& Draw(std::int32_t x, std::int32_t y, std::string data, std::int32_t pictureWidth,
                         std::int32_t pictureHeight, bool integralWidth);
    TRLImageObject& StretchDraw(const Rect& rect, std::string data, bool integralWidth);
    // Adds a set-clip object and makes rect current, keeping the previous one.
    TRLSetClipRectObject& SetClipRect(const Rect& rect);
    // Adds a reset-clip object for the current clip rect and goes back to the previous one.
    TRLResetClipRectObject& ResetClipRect();

    // The current clip rect and the stack of saved ones, while the page is
    // built and again while it is painted.
    Rect ClipRect() const { return clipRect_; }
    void PushClipRect(const Rect& rect) { clipStack_.push_back(rect); }
    // Takes the top rect off the stack; false (rect unchanged) when it is empty.
    bool PopClipRect(Rect& rect);

    // Places the objects of source that meet sourceRect into destRect of this
    // page, scaled from the one to the other, between a set-clip and a
    // reset-clip object for destRect. source is left as it was, so it can be
    // copied again for the next slice. An empty sourceRect copies nothing.
    void CopyRect(const Rect& destRect, const TRLGraphicSurface& source, const Rect& sourceRect);
    // Copies every object of source onto this page, moved by (dx, dy).
    void MergeSurface(std::int32_t dx, std::int32_t dy, const TRLGraphicSurface& source);
    // Moves a horizontal cut at y upwards until it passes through no
    // keep-whole text; true when the cut left is above 0.
    bool FindPageCut(std::int32_t y, std::int32_t& cutY) const;

    // The value of a macro name: the page's Macros first, then the storage's
    // properties; names match without regard to case.
    std::optional<std::string> FindMacro(std::string_view name) const;
    // text with every {name} whose name is found replaced by its value;
    // values are not scanned again, unknown names stay as written. Macros
    // may add at most MostMacroCharacters() to a text, else PageFileError:
    // a few bytes naming a long value many times would otherwise fill the
    // memory and the output.
    std::string ExpandMacros(std::string_view text) const;
    // One character a page pixel: more than that no page can show. Never
    // below kLeastMacroCharacters, nor above the largest page image.
    std::int64_t MostMacroCharacters() const;
    // What ExpandMacros says when a text passes it; objectIndex -1: not known.
    std::string MacroLimitMessage(int objectIndex) const;
    static constexpr std::int64_t kLeastMacroCharacters = std::int64_t(1) << 20;
    static constexpr std::int64_t kMostMacroCharacters = std::int64_t(1) << 26;

    using MacroLookup = std::function<std::optional<std::string>(std::string_view name)>;
    // The size of text with its macros expanded through lookup, appended to
    // result when given; stops counting soon after it passes most, so that
    // a hostile text costs no more than most characters' work.
    static std::int64_t ExpandMacroText(std::string_view text, const MacroLookup& lookup, std::int64_t most,
                                        std::string* result);

    // The page record: header, size, macros, font names, objects.
    void SaveToStream(ByteWriter& writer) const;
    // Clears the page and reads a page record. Throws PageFileError: exactly
    // "File is corrupted!" for a wrong header, else naming the part that is
    // damaged ("object 17 claims 9000 bytes but 120 remain").
    void LoadFromStream(ByteReader& reader);

    // Draws the whole page scaled into rect (device pixels) on canvas.
    void PaintTo(Canvas& canvas, const Rect& rect);

private:
    static constexpr std::size_t kFirstObjectBlock = 4096;

    friend class TRLGraphicObject;
    friend class TRLGraphicStorage;

    // Objects live in memory of their page's own, taken in blocks and given
    // back all at once when the page is cleared or freed: a page of a long
    // list holds about a thousand objects, and an allocation and a free for
    // each was a large part of storing and fetching pages. Freeing one
    // object only destroys it.
    struct ObjectDeleter {
        void operator()(TRLGraphicObject* object) const { std::destroy_at(object); }
    };
    using OwnedObject = std::unique_ptr<TRLGraphicObject, ObjectDeleter>;

    // A new object of kind T, appended.
    template <class T, class Key>
    T& appendNew(Key key)
    {
        std::pmr::polymorphic_allocator<T> allocator(&objectMemory_);
        T* object = allocator.template new_object<T>(key, *this);
        objects_.push_back(OwnedObject(object)); // destroys the object if the list cannot grow
        return *object;
    }
    void startDrawing();
    void loadObjects(ByteReader& reader);
    // The object records of the drawing state's brush and font.
    const TRLMetaBrush& metaBrush();
    const TRLMetaFont& metaFont();

    std::weak_ptr<TRLGraphicStorage> storage_;
    int pageIndex_ = -1;
    std::pmr::monotonic_buffer_resource objectMemory_{kFirstObjectBlock}; // outlives objects_
    std::vector<OwnedObject> objects_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    CanvasPen pen_;
    CanvasBrush brush_;
    CanvasFont font_;
    // Made from brush_ and font_ when an object first needs them: a page's
    // objects mostly share a few, and a font's record looks up its name.
    std::optional<TRLMetaBrush> metaBrush_;
    std::optional<TRLMetaFont> metaFont_;
    bool opened_ = false;
    std::atomic<bool> modified_ = false;
    std::vector<std::string> fontNames_;
    // The name FontNameIndex was last asked for and its index (-1: none).
    std::string lastFontName_;
    int lastFontIndex_ = -1;
    NameValueList macros_;
    Rect clipRect_;
    std::vector<Rect> clipStack_;
};

} // namespace relata
