#include "report/CustomText.h"

#include "report/PrintContext.h"
#include "pagemodel/GraphicObjects.h"
#include "pagemodel/GraphicSurface.h"

#include <algorithm>

namespace relata {
namespace {

bool alignedLeft(TextAlignment alignment)
{
    return alignment == taLeftJustify || alignment == taJustify;
}

bool laidOutAtTop(TextLayout layout)
{
    return layout == tlTop || layout == tlJustify;
}

// The text followed by one blank, measured in the page's current font,
// unless it was measured already.
void measure(const TRLGraphicSurface& page, const std::string& text, int& width, int& height)
{
    if (width >= 0)
        return;
    thread_local std::string padded; // one buffer, not a new string per text
    padded.assign(text);
    padded += ' ';
    width = page.TextWidth(padded);
    height = page.TextHeight(padded);
}

// The mark shown instead of a number too wide for its clipped box: as many
// "#" as fit, the way spreadsheets say that a number does not fit its cell.
// A number cut at the box edge would read as another number ("6.789.012,34"
// for 123.456.789.012,34), which on a price list is worse than none.
std::string overflowMark(const TRLGraphicSurface& page, int boxWidth, int blank)
{
    const int hashWidth = std::max(1, page.TextWidth("#"));
    return std::string(static_cast<std::size_t>(std::max(1, (boxWidth - blank) / hashWidth)), '#');
}

} // namespace

PreparedControl TRLCustomText::Prepare(PrintContext& context) const
{
    return PrepareText(context, Text(context));
}

PreparedControl TRLCustomText::PrepareText(PrintContext& context, std::string text) const
{
    PreparedControl prepared = TRLCustomControl::Prepare(context);
    prepared.text = std::move(text);
    if (!AutoSize)
        return prepared;
    TRLGraphicSurface& page = context.page();
    page.SetFont(Font);
    measure(page, prepared.text, prepared.textWidth, prepared.textHeight);
    Rect& box = prepared.box;
    const int width = prepared.textWidth;
    const int height = prepared.textHeight;
    if (alignedLeft(Alignment))
        box.right = box.left + width;
    else if (Alignment == taRightJustify)
        box.left = box.right - width;
    else {
        box.left += (box.width() - width) / 2;
        box.right = box.left + width;
    }
    if (laidOutAtTop(Layout))
        box.bottom = box.top + height;
    else if (Layout == tlBottom)
        box.top = box.bottom - height;
    else {
        box.top += (box.height() - height) / 2;
        box.bottom = box.top + height;
    }
    return prepared;
}

void TRLCustomText::PrintContents(PrintContext& context, PreparedControl& prepared, Point origin) const
{
    TRLGraphicSurface& page = context.page();
    page.SetFont(Font);
    std::string text = std::move(prepared.text);
    int textWidth = prepared.textWidth;
    int textHeight = prepared.textHeight;
    if (!alignedLeft(Alignment) || !laidOutAtTop(Layout) || (prepared.number && !AutoSize))
        measure(page, text, textWidth, textHeight);
    const Rect& box = prepared.box;
    const int blank = context.blankWidth(this);
    // The text's ink runs from half a blank after its start to half a blank
    // before the end of its measure; a number whose ink leaves the box is
    // replaced, every number that fits is left exactly as it is.
    if (prepared.number && !AutoSize && textWidth - blank / 2 > box.width()) {
        text = overflowMark(page, box.width(), blank);
        textWidth = -1;
        measure(page, text, textWidth, textHeight);
    }
    // Divisions truncate towards zero, as the layout has always computed them.
    std::int32_t x = box.left + blank / 2;
    if (Alignment == taRightJustify)
        x = box.right - textWidth + blank / 2;
    else if (Alignment == taCenter)
        x = (box.left + box.right - textWidth) / 2 + blank / 2;
    std::int32_t y = box.top;
    if (Layout == tlBottom)
        y = box.bottom - textHeight;
    else if (Layout == tlCenter)
        y = box.top + (box.height() - textHeight) / 2;

    page.SetBrush({Color, BrushStyle::Clear});
    const std::uint16_t flags = AutoSize ? TextFlagsDefault : TextFlagKeepWhole;
    page.TextRectEx(OffsetRect(box, origin), x + origin.x, y + origin.y, std::move(text), MetaTextAlignment(Alignment),
                    MetaTextLayout(Layout), flags);
}

} // namespace relata
