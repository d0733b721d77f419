/*
 * Records drawing calls as a list of graphic objects on one page and converts that page to a byte
 * record and back. The drawing methods go through startDrawing, which prepares the clip state once
 * and marks the page as changed, and then copy the current pen, brush and font into the new
 * object, so later changes of those do not reach it. Texts refer to fonts by their index in the
 * page's name list and may hold macros, which are looked up on the page first and then in its
 * storage. Writing and loading follow one fixed order of fields, and loading replaces the whole
 * content and checks counts, sizes and font indexes on the way.
 */
#include "pagemodel/GraphicSurface.h"

#include "core/ByteStream.h"
#include "pagemodel/GraphicObjects.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/MetaConversions.h"
#include "pagemodel/PageModelErrors.h"
#include "pagemodel/Units.h"
#include "core/TextUtils.h"
#include "platform/TextMeasurer.h"

#include <algorithm>

namespace relata {
namespace {

// Seventeen characters and the closing 0x1A make 18 bytes. The length is written out, so it has to
// follow a change of the text.
constexpr std::string_view kPageHeader{"RLGraphicSurface3\x1A", 18};
// Two bytes more than the header, so the walk over data without a 0x1A stops soon instead of
// running through the whole record.
constexpr std::size_t kLongestHeaderRead = 20;
constexpr char kHeaderEnd = 0x1A;

// Runs read; a short read becomes a PageFileError that names the part, a
// name made only when it is needed.
template <class Read, class Name>
auto readPart(Read read, Name name)
{
    // Only ByteStreamError is translated; a PageFileError from inside read passes through with its
    // own wording.
    try {
        return read();
    } catch (const ByteStreamError& error) {
        throw PageFileError(name() + " " + error.what());
    }
}

// Takes bytes until the 0x1A that ends the header, 20 bytes, or the end of the
// data, whichever comes first; they must be the header exactly.
void readPageHeader(ByteReader& reader)
{
    // Every intact record starts with the header; taking it whole gives what
    // the byte-by-byte walk below gives, as its last byte is the 0x1A that
    // stops the walk.
    if (reader.remaining() >= kPageHeader.size() && reader.peek(kPageHeader.size()) == kPageHeader) {
        reader.skip(kPageHeader.size());
        return;
    }
    // A record that ends early leaves taken short, which fails the comparison below and gives the
    // same error as a wrong header.
    std::string taken;
    while (taken.size() < kLongestHeaderRead && !reader.atEnd()) {
        const char byte = static_cast<char>(reader.readUInt8());
        taken.push_back(byte);
        if (byte == kHeaderEnd)
            break;
    }
    if (taken != kPageHeader)
        throw PageFileError("File is corrupted!");
}

// Reads an int32 count and then that many strings. Nothing is reserved from the count, which is
// unchecked at this point: a damaged large one ends in an error naming the string at which the
// data ran out.
std::vector<std::string> readCountedStrings(ByteReader& reader, const char* countName, const char* itemName)
{
    const std::int32_t count = readPart([&] { return reader.readInt32(); }, [&] { return std::string(countName); });
    if (count < 0)
        throw PageFileError(std::string(countName) + " is " + std::to_string(count));
    std::vector<std::string> strings;
    for (std::int32_t i = 0; i < count; ++i) {
        strings.push_back(readPart([&] { return reader.readCountedString(); },
                                   [&] { return std::string(itemName) + " " + std::to_string(i + 1); }));
    }
    return strings;
}

// Counterpart of readCountedStrings; the two have to agree on the layout.
void writeCountedStrings(ByteWriter& writer, const std::vector<std::string>& strings)
{
    writer.writeInt32(static_cast<std::int32_t>(strings.size()));
    for (const std::string& text : strings)
        writer.writeCountedString(text);
}

// The body size is known only after the body is written, so a zero holds its place and is patched
// afterwards. The size covers neither itself nor the kind byte: with the size field at 101 and the
// writer ending at 115, it is 115 - 101 - 4 = 10.
void writeObjectEntry(ByteWriter& writer, const TRLGraphicObject& object)
{
    writer.writeUInt8(static_cast<std::uint8_t>(object.Kind()));
    const std::size_t sizeField = writer.position();
    writer.writeInt32(0);
    object.SaveToStream(writer);
    writer.patchInt32(sizeField, static_cast<std::int32_t>(writer.position() - sizeField - 4));
}

// The box starts from the first point rather than from zero, which would pull the page origin into
// it. Points (10, 20) and (30, 5) give {9, 4, 31, 21}; no points give a default Rect.
Rect boundingBoxWidened(const TRLMetaPointArray& points)
{
    if (points.empty())
        return {};
    Rect box{points.front().x, points.front().y, points.front().x, points.front().y};
    for (const Point& point : points) {
        box.left = std::min(box.left, point.x);
        box.top = std::min(box.top, point.y);
        box.right = std::max(box.right, point.x);
        box.bottom = std::max(box.bottom, point.y);
    }
    return {WrappingAdd(box.left, -1), WrappingAdd(box.top, -1), WrappingAdd(box.right, 1),
            WrappingAdd(box.bottom, 1)};
}

} // namespace

TRLGraphicSurface::TRLGraphicSurface() = default;
TRLGraphicSurface::~TRLGraphicSurface() = default;

// Moves the page to another storage, or detaches it when storage is null. Setting the same storage
// again changes nothing, so the page keeps its index there.
void TRLGraphicSurface::SetStorage(const std::shared_ptr<TRLGraphicStorage>& storage)
{
    const std::shared_ptr<TRLGraphicStorage> previous = storage_.lock();
    if (previous && previous == storage)
        return;
    // The old storage is told first, while the page still carries the index it had there.
    if (previous)
        previous->forgetCachedPage(*this);
    storage_ = storage;
    // The index counted pages of the previous storage and means nothing in the new one.
    pageIndex_ = -1;
}

TRLGraphicObject& TRLGraphicSurface::Objects(int index) const
{
    if (index < 0 || index >= ObjectCount())
        throw ListIndexError("List index out of bounds (" + std::to_string(index) + ")");
    return *objects_[static_cast<std::size_t>(index)];
}

// Takes effect once. The clip rectangle is taken from the page size at that moment, so the size
// has to be set before the first drawing call.
void TRLGraphicSurface::Open()
{
    if (opened_)
        return;
    opened_ = true;
    clipRect_ = {0, 0, width_, height_};
    clipStack_.clear();
}

void TRLGraphicSurface::startDrawing()
{
    Open();
    modified_ = true;
}

void TRLGraphicSurface::Clear()
{
    // The objects are destroyed before objectMemory_ is released, so no destructor runs over
    // memory already given back.
    objects_.clear();
    objectMemory_.release();
    fontNames_.clear();
    // This alone disables the remembered name; the text in lastFontName_ may stay, as
    // FontNameIndex tests the index first.
    lastFontIndex_ = -1;
    metaFont_.reset(); // its name index went with the names
    macros_.clear();
    // Emptying counts as a change too; LoadFromStream, which starts with Clear, takes the mark
    // back at its end.
    modified_ = true;
}

// The texts of a page come in runs of one face, so the name asked for last
// is checked first. Names are only appended (Clear drops them all, and the
// remembered one with them), so the first match found for a name stays its
// first match.
int TRLGraphicSurface::FontNameIndex(const std::string& name)
{
    if (lastFontIndex_ >= 0 && name == lastFontName_)
        return lastFontIndex_;
    int index = -1;
    for (std::size_t i = 0; i < fontNames_.size() && index < 0; ++i) {
        if (SameText(fontNames_[i], name))
            index = static_cast<int>(i);
    }
    if (index < 0) {
        fontNames_.push_back(name);
        index = static_cast<int>(fontNames_.size() - 1);
    }
    // The name as asked for is remembered, not the entry it matched, so the same request hits the
    // quick comparison next time even if SameText matched another spelling.
    lastFontName_ = name;
    lastFontIndex_ = index;
    return index;
}

void TRLGraphicSurface::SetMacro(std::string_view name, std::string_view value)
{
    macros_.setValue(name, value);
    modified_ = true;
}

// Orientation and paper size are kept as macros, so they travel in the page record and a text can
// name them, as in {PaperWidth}. Their setters go through SetMacro and so mark the page as
// changed.
int TRLGraphicSurface::Orientation() const
{
    return ReadInteger(macros_.value("Orientation"), MetaOrientationPortrait);
}

void TRLGraphicSurface::SetOrientation(int orientation)
{
    SetMacro("Orientation", std::to_string(orientation));
}

double TRLGraphicSurface::PaperWidth() const
{
    return ReadMillimetres(macros_.value("PaperWidth"));
}

void TRLGraphicSurface::SetPaperWidth(double millimetres)
{
    SetMacro("PaperWidth", FormatMillimetres(millimetres));
}

double TRLGraphicSurface::PaperHeight() const
{
    return ReadMillimetres(macros_.value("PaperHeight"));
}

void TRLGraphicSurface::SetPaperHeight(double millimetres)
{
    SetMacro("PaperHeight", FormatMillimetres(millimetres));
}

// Measures with the font set now, which may differ from the font of texts already on the page.
int TRLGraphicSurface::TextWidth(std::string_view text) const
{
    return MeasureTextWidth(font_, text);
}

int TRLGraphicSurface::TextHeight(std::string_view text) const
{
    return MeasureTextHeight(font_, text);
}

// Converted on first use and then shared by the objects drawn after it. The kept value holds only
// while brush_ stays the same, so code that changes brush_ has to reset metaBrush_.
const TRLMetaBrush& TRLGraphicSurface::metaBrush()
{
    if (!metaBrush_)
        metaBrush_ = FromCanvasBrush(brush_);
    return *metaBrush_;
}

// Works like metaBrush, but the result also carries an index into this page's font names. It
// therefore has to be dropped when that list is emptied, not just when font_ changes.
const TRLMetaFont& TRLGraphicSurface::metaFont()
{
    if (!metaFont_)
        metaFont_ = FromCanvasFont(font_, *this);
    return *metaFont_;
}

TRLFillRectObject& TRLGraphicSurface::FillRect(const Rect& rect)
{
    startDrawing();
    TRLFillRectObject& object = TRLFillRectObject::Create(*this);
    object.BoundsRect = rect;
    object.Brush = metaBrush();
    return object;
}

TRLRectangleObject& TRLGraphicSurface::Rectangle(std::int32_t left, std::int32_t top, std::int32_t right,
                                                 std::int32_t bottom)
{
    startDrawing();
    TRLRectangleObject& object = TRLRectangleObject::Create(*this);
    object.BoundsRect = {left, top, right, bottom};
    object.Pen = FromCanvasPen(pen_);
    object.Brush = metaBrush();
    return object;
}

TRLPolygonObject& TRLGraphicSurface::Polygon(const TRLMetaPointArray& points)
{
    startDrawing();
    TRLPolygonObject& object = TRLPolygonObject::Create(*this);
    // The widening gives a straight line an area: a horizontal one at y 40 gets a box from 39 to
    // 41. CopyRect selects objects by this box.
    object.BoundsRect = boundingBoxWidened(points);
    object.Pen = FromCanvasPen(pen_);
    object.Brush = metaBrush();
    object.Points = points;
    return object;
}

TRLTextObject& TRLGraphicSurface::TextRectEx(const Rect& rect, std::int32_t x, std::int32_t y, std::string text,
                                             std::uint8_t alignment, std::uint8_t layout, std::uint16_t flags)
{
    startDrawing();
    TRLTextObject& object = TRLTextObject::Create(*this);
    object.BoundsRect = rect;
    object.Origin = {x, y};
    // The text is kept as written, macros included; ExpandMacros is a separate step.
    object.Text = std::move(text);
    object.Alignment = alignment;
    object.Layout = layout;
    object.TextFlags = flags;
    object.Brush = metaBrush();
    object.Font = metaFont();
    return object;
}

// Draws at the picture's own size: x 10 and a width of 200 give a right edge of 210.
TRLImageObject& TRLGraphicSurface::Draw(std::int32_t x, std::int32_t y, std::string data, std::int32_t pictureWidth,
                                        std::int32_t pictureHeight, bool integralWidth)
{
    return StretchDraw({x, y, WrappingAdd(x, pictureWidth), WrappingAdd(y, pictureHeight)}, std::move(data),
                       integralWidth);
}

TRLImageObject& TRLGraphicSurface::StretchDraw(const Rect& rect, std::string data, bool integralWidth)
{
    startDrawing();
    TRLImageObject& object = TRLImageObject::Create(*this);
    object.BoundsRect = rect;
    object.Data = std::move(data);
    object.IntegralWidth = integralWidth;
    return object;
}

// Opens a clip level that a later ResetClipRect closes. The object carries the new rectangle,
// while the old one goes onto the stack, which has to happen before clipRect_ is overwritten.
TRLSetClipRectObject& TRLGraphicSurface::SetClipRect(const Rect& rect)
{
    startDrawing();
    TRLSetClipRectObject& object = TRLSetClipRectObject::Create(*this);
    object.BoundsRect = rect;
    PushClipRect(clipRect_);
    clipRect_ = rect;
    return object;
}

TRLResetClipRectObject& TRLGraphicSurface::ResetClipRect()
{
    startDrawing();
    TRLResetClipRectObject& object = TRLResetClipRectObject::Create(*this);
    // The object carries the rectangle whose clipping ends here, so it is copied before the pop
    // brings back the outer one.
    object.BoundsRect = clipRect_;
    PopClipRect(clipRect_);
    return object;
}

// With nothing on the stack, rect stays as it was. ResetClipRect relies on this and ignores the
// result, so a reset without a matching set keeps the current clip.
bool TRLGraphicSurface::PopClipRect(Rect& rect)
{
    if (clipStack_.empty())
        return false;
    rect = clipStack_.back();
    clipStack_.pop_back();
    return true;
}

void TRLGraphicSurface::CopyRect(const Rect& destRect, const TRLGraphicSurface& source, const Rect& sourceRect)
{
    // Besides having nothing to copy, an empty source would make the scales below divide by zero.
    // Leaving before startDrawing also keeps the page unmarked.
    if (sourceRect.isEmpty())
        return;
    startDrawing();
    const double scaleX = static_cast<double>(destRect.width()) / sourceRect.width();
    const double scaleY = static_cast<double>(destRect.height()) / sourceRect.height();
    // Copies are scaled about the page origin and then shifted, so the shift has to undo where
    // scaling puts the source corner. From {100, 50, 300, 150} to {0, 0, 100, 50} both scales are
    // 0.5, the corner lands on (50, 25), and dx and dy are -50 and -25.
    const std::int32_t dx = WrappingAdd(destRect.left, -RoundToInt32(sourceRect.left * scaleX));
    const std::int32_t dy = WrappingAdd(destRect.top, -RoundToInt32(sourceRect.top * scaleY));
    // Objects that merely touch the source rectangle are copied whole; this clip cuts what sticks
    // out of destRect.
    SetClipRect(destRect);
    try {
        // By index and up to the count at the start: source may be this page.
        const int count = source.ObjectCount();
        for (int i = 0; i < count; ++i) {
            const TRLGraphicObject& object = source.Objects(i);
            if (!object.BoundsRect.intersects(sourceRect))
                continue;
            TRLGraphicObject& copy = object.Clone(*this);
            copy.Scale(scaleX, scaleY);
            copy.Offset(dx, dy);
        }
    } catch (...) {
        // The clip is closed on failure as well, so the stack and the recorded objects stay in
        // pairs for whoever goes on drawing.
        ResetClipRect();
        throw;
    }
    ResetClipRect();
}

// Unlike CopyRect, this takes the objects without selecting, scaling or clipping. The count is
// fixed beforehand, so merging a page into itself does not chase its own copies.
void TRLGraphicSurface::MergeSurface(std::int32_t dx, std::int32_t dy, const TRLGraphicSurface& source)
{
    startDrawing();
    const int count = source.ObjectCount();
    for (int i = 0; i < count; ++i)
        source.Objects(i).Clone(*this).Offset(dx, dy);
}

// Moves a cut at y upwards until it crosses no text marked to be kept whole. False means no place
// above 0 was found, and cutY is then not a usable cut.
bool TRLGraphicSurface::FindPageCut(std::int32_t y, std::int32_t& cutY) const
{
    cutY = y;
    bool changed = true;
    // Moving the cut may bring it into a text already passed, hence the repeated passes. With y
    // 1000, a text from 980 to 1020 moves it to 980, and one from 950 to 990 then to 950. The cut
    // strictly decreases with each move, so the loop ends.
    while (changed && cutY > 0) {
        changed = false;
        for (const auto& object : objects_) {
            const auto* text = dynamic_cast<const TRLTextObject*>(object.get());
            if (text == nullptr || (text->TextFlags & TextFlagKeepWhole) == 0)
                continue;
            // Both comparisons are strict: a cut exactly at the top or bottom edge leaves the text
            // whole.
            if (text->BoundsRect.top < cutY && cutY < text->BoundsRect.bottom) {
                cutY = text->BoundsRect.top;
                changed = true;
            }
        }
    }
    return cutY > 0;
}

// The page's own macro wins over a run property of the same name. A page without a living storage
// knows only its own macros.
std::optional<std::string> TRLGraphicSurface::FindMacro(std::string_view name) const
{
    if (auto value = macros_.find(name))
        return value;
    if (const auto storage = Storage())
        return storage->FindProperty(name);
    return std::nullopt;
}

std::string TRLGraphicSurface::ExpandMacros(std::string_view text) const
{
    // The limit is for what macros add, so the text's own length comes on top and a long text
    // without macros passes.
    const std::int64_t most = static_cast<std::int64_t>(text.size()) + MostMacroCharacters();
    std::string result;
    const std::int64_t size = ExpandMacroText(text, [this](std::string_view name) { return FindMacro(name); },
                                              most, &result);
    if (size > most)
        throw PageFileError(MacroLimitMessage(-1));
    return result;
}

// Indexes are 0-based and shown from 1: page index 2 with object index 16 reads "Page 3, object
// 17". A negative objectIndex leaves the object out.
std::string TRLGraphicSurface::MacroLimitMessage(int objectIndex) const
{
    return "Page " + std::to_string(PageIndex() + 1)
        + (objectIndex >= 0 ? ", object " + std::to_string(objectIndex + 1) : std::string())
        + ": the macros of a text come to more than " + std::to_string(MostMacroCharacters())
        + " characters, more than the page can show. The page file is damaged; make it again from the report.";
}

std::int64_t TRLGraphicSurface::MostMacroCharacters() const
{
    // Multiplied in 64 bits, since 50000 by 50000 is already more than an int32 holds. A negative
    // side counts as 0, which leads to the lower bound.
    const std::int64_t area = std::int64_t{std::max(width_, 0)} * std::max(height_, 0);
    return std::clamp<std::int64_t>(area, kLeastMacroCharacters, kMostMacroCharacters);
}

// Returns the expanded length, and with a null result just counts. Work stops once the length
// passes most, so a larger return value means "too long", not the full length, and result is then
// incomplete. Inserted values are not searched for macros again, so a macro naming itself cannot
// loop.
std::int64_t TRLGraphicSurface::ExpandMacroText(std::string_view text, const MacroLookup& lookup, std::int64_t most,
                                                std::string* result)
{
    std::int64_t size = 0;
    const auto append = [&](std::string_view part) {
        size += static_cast<std::int64_t>(part.size());
        if (result && size <= most)
            result->append(part);
    };
    std::size_t position = 0;
    while (position < text.size() && size <= most) {
        const std::size_t open = text.find('{', position);
        const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
        // Covers a missing opening brace too, as close is then npos as well; the rest is plain
        // text.
        if (close == std::string_view::npos) {
            append(text.substr(position));
            break;
        }
        append(text.substr(position, open - position));
        if (const auto value = lookup(text.substr(open + 1, close - open - 1))) {
            append(*value);
            position = close + 1;
        } else {
            // an unknown name stays as written; its closing brace may open nothing
            append(text.substr(open, close - open));
            // With "{a}{b}" and a unknown, "{a" is copied and the search resumes at its "}", which
            // is then copied as plain text before {b} is looked up.
            position = close;
        }
    }
    return size;
}

// The order of fields is the record format, and LoadFromStream reads the same order, so a change
// has to be made in both. The page's changed mark is left alone.
void TRLGraphicSurface::SaveToStream(ByteWriter& writer) const
{
    writer.writeBytes(kPageHeader);
    writer.writeInt32(width_);
    writer.writeInt32(height_);
    writeCountedStrings(writer, macros_.lines());
    writeCountedStrings(writer, fontNames_);
    writer.writeInt32(static_cast<std::int32_t>(objects_.size()));
    for (const auto& object : objects_)
        writeObjectEntry(writer, *object);
}

void TRLGraphicSurface::LoadFromStream(ByteReader& reader)
{
    // The old content goes before the new is checked, so an error further on leaves a partly
    // filled page that is still marked as changed.
    Clear();
    readPageHeader(reader);
    width_ = readPart([&] { return reader.readInt32(); }, [] { return std::string("the page width"); });
    height_ = readPart([&] { return reader.readInt32(); }, [] { return std::string("the page height"); });
    for (std::string& line : readCountedStrings(reader, "the macro count", "macro"))
        macros_.addLine(std::move(line));
    // The font names have to be in place before the objects, whose font indexes are checked
    // against them.
    fontNames_ = readCountedStrings(reader, "the font name count", "font name");
    loadObjects(reader);
    modified_ = false;
}

namespace {

// A text's font is an index into the page's font names; one outside them is
// a damaged page, found here rather than when the page is drawn.
template <class Name>
void checkFontName(const TRLGraphicObject& object, const std::vector<std::string>& fontNames, Name entry)
{
    if (object.Kind() != ObjectKind::Text)
        return;
    const auto& text = static_cast<const TRLTextObject&>(object);
    // With three font names, 0 to 2 are valid. The entry's name is built only when the check
    // fails.
    if (text.Font.NameIndex < 0 || text.Font.NameIndex >= static_cast<int>(fontNames.size()))
        throw PageFileError(entry() + " names font " + std::to_string(text.Font.NameIndex) + " but the page has "
                            + std::to_string(fontNames.size()) + " font names");
}

} // namespace

// Each entry: kind byte, int32 body size, body. The size is checked against
// what remains and bounds the body, so a damaged body cannot take bytes of the
// next entry; kinds this system does not know are stepped over.
void TRLGraphicSurface::loadObjects(ByteReader& reader)
{
    const std::int32_t count =
        readPart([&] { return reader.readInt32(); }, [] { return std::string("the object count"); });
    if (count < 0)
        throw PageFileError("the object count is " + std::to_string(count));
    // Room for the objects at once, but never more than the bytes left can
    // hold (an entry is at least its kind byte and size), whatever a damaged
    // count claims.
    objects_.reserve(std::min(static_cast<std::size_t>(count), reader.remaining() / 5));
    for (std::int32_t i = 0; i < count; ++i) {
        // Stays -1 until the kind byte is read, so an error on that byte names just the object's
        // number, and later errors add the kind.
        int kind = -1;
        const auto entry = [&] {
            std::string name = "object " + std::to_string(i + 1);
            if (kind >= 0)
                name += std::string(" (") + ObjectKindName(static_cast<std::uint8_t>(kind)) + ")";
            return name;
        };
        try {
            kind = reader.readUInt8();
            const std::int32_t size = reader.readInt32();
            // Tested before the conversion to size_t, which would turn a negative size into a huge
            // one and report it wrongly.
            if (size < 0)
                throw PageFileError(entry() + " claims " + std::to_string(size) + " bytes");
            if (static_cast<std::size_t>(size) > reader.remaining())
                throw PageFileError(entry() + " claims " + std::to_string(size) + " bytes but "
                                    + std::to_string(reader.remaining()) + " remain");
            // Taking the body moves the main reader past it, whatever the object then reads. An
            // unknown kind, for which CreateOfKind gives null, thus needs no further step to reach
            // the next entry.
            ByteReader body = reader.subReader(static_cast<std::size_t>(size));
            if (TRLGraphicObject* object = TRLGraphicObject::CreateOfKind(static_cast<std::uint8_t>(kind), *this)) {
                object->LoadFromStream(body);
                checkFontName(*object, fontNames_, entry);
            }
        } catch (const ByteStreamError& error) {
            throw PageFileError(entry() + " " + error.what());
        }
    }
}

} // namespace relata
