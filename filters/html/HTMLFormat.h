#pragma once
// The small pieces of the web page format that the HTML writer puts
// together: escaped text, colours, the position and clip of an element's
// box, page file names and link targets, and the page numbers of the
// navigation bar.

#include "pagemodel/MetaRecords.h"
#include "core/Geometry.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

namespace relata {

// Appends text with "&", "<", ">" and each byte from 160 to 255 replaced by
// its HTML 4 entity ("&ccedil;" for 231); every other byte, the double quote
// included, stands as it is. Text is Windows-1252.
void AppendEscapedHtml(std::string& line, std::string_view text);
std::string EscapeHtmlText(std::string_view text);

// Six upper-case hexadecimal digits, red first: "FF0000".
void AppendHtmlColor(std::string& line, const TRLMetaColor& color);

void AppendHtmlInteger(std::string& line, std::int64_t value);

// Nothing when box lies wholly inside clip; otherwise "clip:rect(...)" with
// the part of box inside clip, in pixels from box's top-left corner. A box
// outside clip gets a clip of no area, which hides it.
void AppendClipText(std::string& line, const Rect& box, const Rect& clip);

// "position:absolute;left:Lpx;top:Tpx;width:Wpx;height:Hpx;" and the clip text.
void AppendPositionPart(std::string& line, const Rect& box, const Rect& clip);

// The file of page index (from 0): fileName itself for 0, else fileName with
// index put before its extension ("lista.htm", "lista1.htm", ...).
QString HtmlPageFileName(const QString& fileName, int index);
// fileName without its extension: "/out/lista" for "/out/lista.htm".
QString WithoutExtension(const QString& fileName);

// How a page refers to another file of its set: the name without its folder,
// percent-encoded as a URL path, so the set still works when it is moved or
// put on a web site, whatever characters the name holds.
std::string HtmlLinkTarget(const QString& fileName);

// The page numbers a navigation bar lists: indexes first to end - 1 (from 0),
// at most 20 of them, always including current; none for a single page.
struct NavigationRun {
    int first = 0;
    int end = 0;
    friend bool operator==(const NavigationRun&, const NavigationRun&) = default;
};
NavigationRun NavigationPages(int current, int pageCount);

} // namespace relata
