/*
 * Finds the next text object that contains a typed text. FindPageText walks the pages, findOnPage
 * the objects of one page, and TextContains judges each text. The starting object itself is passed
 * over, so the place of one find can be handed back to get the next. The search ends at the last
 * or first page without wrapping round.
 */
#include "windows/PageTextSearch.h"

#include "pagemodel/GraphicObjects.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "core/Cp1252.h"

#include <algorithm>

namespace relata {
namespace {

// An index outside the text is no word character, so the start and the end of the text count as
// word edges.
bool isWordCharacter(const QString& text, qsizetype index)
{
    return index >= 0 && index < text.size() && text[index].isLetterOrNumber();
}

// The text without its accents ("Acém" -> "Acem", "Pão" -> "Pao"), so that a
// word typed on a keyboard without dead keys finds the accented one. Letters
// stay letters, so word edges are where they were.
QString withoutAccents(const QString& text)
{
    // Form D splits an accented letter into its base and a combining mark ("ã" into "a" and a
    // tilde); dropping the marks leaves the base.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            bare += c;
    }
    return bare;
}

// The first matching text object of page from start on, stepping by step.
std::optional<FoundText> findOnPage(const TRLGraphicSurface& page, int pageIndex, int start, int step,
                                    const QString& needle, const FindOptions& options)
{
    for (int i = start; i >= 0 && i < page.ObjectCount(); i += step) {
        const auto* text = dynamic_cast<const TRLTextObject*>(&page.Objects(i));
        if (text && TextContains(fromCp1252(text->DisplayText()), needle, options))
            return FoundText{{pageIndex, i}, text->GroupId};
    }
    return std::nullopt;
}

} // namespace

TextPlace SearchStart(int page, bool down)
{
    // FindPageText adds 1 to the -1, giving object 0, and cuts INT_MAX down to the object count,
    // giving the last object.
    return {page, down ? -1 : INT_MAX};
}

bool TextContains(const QString& shown, const QString& typed, const FindOptions& options)
{
    const QString text = withoutAccents(shown);
    const QString needle = withoutAccents(typed);
    // Tested after stripping, since a needle of combining marks alone is empty only now.
    if (needle.isEmpty())
        return false;
    const Qt::CaseSensitivity sensitivity = options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Moves on by one character, not by the needle's length, so overlapping places are tried. For
    // whole words, "a a" in "ba a a" fails at 1, after the "b", but fits at 3.
    for (qsizetype at = text.indexOf(needle, 0, sensitivity); at >= 0; at = text.indexOf(needle, at + 1, sensitivity)) {
        if (!options.wholeWords)
            return true;
        if (!isWordCharacter(text, at - 1) && !isWordCharacter(text, at + needle.size()))
            return true;
    }
    return false;
}

std::optional<FoundText> FindPageText(TRLGraphicStorage& storage, const QString& needle, const FindOptions& options,
                                      TextPlace from)
{
    const int count = storage.PageCount();
    if (needle.isEmpty() || count == 0 || (options.down && from.page >= count) || (!options.down && from.page < 0))
        return std::nullopt;
    const int step = options.down ? 1 : -1;
    for (int pageIndex = std::clamp(from.page, 0, count - 1); pageIndex >= 0 && pageIndex < count; pageIndex += step) {
        const std::shared_ptr<TRLGraphicSurface> page = storage.GetPage(pageIndex);
        if (!page)
            continue;
        int start = options.down ? 0 : page->ObjectCount() - 1;
        // Only the starting page begins in its middle: from object 4, the search starts at 5 going
        // down and at 3 going up.
        if (pageIndex == from.page)
            start = options.down ? std::max(from.object + 1, 0) : std::min(from.object, page->ObjectCount()) - 1;
        if (auto found = findOnPage(*page, pageIndex, start, step, needle, options))
            return found;
    }
    return std::nullopt;
}

} // namespace relata
