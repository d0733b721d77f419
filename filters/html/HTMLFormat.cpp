/*
 * Most of these functions append to a line the caller owns, so an element can be put together in
 * one string without temporaries. The clip and position text share one pixel helper, and page
 * names are built by splitting off the extension and putting the index between the parts. Apart
 * from the entity table, built at first use, nothing is kept between calls.
 */
#include "filters/html/HTMLFormat.h"

#include "core/TextUtils.h"

#include <QUrl>

#include <algorithm>
#include <array>
#include <charconv>

namespace relata {
namespace {

constexpr int kNavigationSpan = 20;

// The HTML 4.01 names of the characters 160 to 255 of ISO 8859-1.
constexpr std::array<const char*, 96> kLatin1Entities = {
    "&nbsp;",   "&iexcl;",  "&cent;",   "&pound;",  "&curren;", "&yen;",    "&brvbar;", "&sect;",
    "&uml;",    "&copy;",   "&ordf;",   "&laquo;",  "&not;",    "&shy;",    "&reg;",    "&macr;",
    "&deg;",    "&plusmn;", "&sup2;",   "&sup3;",   "&acute;",  "&micro;",  "&para;",   "&middot;",
    "&cedil;",  "&sup1;",   "&ordm;",   "&raquo;",  "&frac14;", "&frac12;", "&frac34;", "&iquest;",
    "&Agrave;", "&Aacute;", "&Acirc;",  "&Atilde;", "&Auml;",   "&Aring;",  "&AElig;",  "&Ccedil;",
    "&Egrave;", "&Eacute;", "&Ecirc;",  "&Euml;",   "&Igrave;", "&Iacute;", "&Icirc;",  "&Iuml;",
    "&ETH;",    "&Ntilde;", "&Ograve;", "&Oacute;", "&Ocirc;",  "&Otilde;", "&Ouml;",   "&times;",
    "&Oslash;", "&Ugrave;", "&Uacute;", "&Ucirc;",  "&Uuml;",   "&Yacute;", "&THORN;",  "&szlig;",
    "&agrave;", "&aacute;", "&acirc;",  "&atilde;", "&auml;",   "&aring;",  "&aelig;",  "&ccedil;",
    "&egrave;", "&eacute;", "&ecirc;",  "&euml;",   "&igrave;", "&iacute;", "&icirc;",  "&iuml;",
    "&eth;",    "&ntilde;", "&ograve;", "&oacute;", "&ocirc;",  "&otilde;", "&ouml;",   "&divide;",
    "&oslash;", "&ugrave;", "&uacute;", "&ucirc;",  "&uuml;",   "&yacute;", "&thorn;",  "&yuml;",
};

// The entity of each byte, or none when it stands as it is.
const std::array<const char*, 256>& entityTable()
{
    // Entries left null mark bytes that are copied unchanged, among them 128 to 159, which lie
    // outside the Latin-1 names.
    static const std::array<const char*, 256> table = [] {
        std::array<const char*, 256> entities{};
        entities['&'] = "&amp;";
        entities['>'] = "&gt;";
        entities['<'] = "&lt;";
        for (std::size_t i = 0; i < kLatin1Entities.size(); ++i)
            entities[160 + i] = kLatin1Entities[i];
        return entities;
    }();
    return table;
}

void appendPixels(std::string& line, std::int64_t value)
{
    AppendHtmlInteger(line, value);
    line += "px";
}

} // namespace

// Bytes that stand as they are go in runs, one append each.
void AppendEscapedHtml(std::string& line, std::string_view text)
{
    const auto& entities = entityTable();
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cast keeps bytes from 128 up from becoming negative indexes where char is signed.
        // For "a<b", the "<" at 1 flushes "a", appends "&lt;" and moves plain to 2; the append
        // after the loop adds "b".
        if (const char* entity = entities[static_cast<unsigned char>(text[i])]) {
            line.append(text, plain, i - plain);
            line += entity;
            plain = i + 1;
        }
    }
    line.append(text, plain);
}

std::string EscapeHtmlText(std::string_view text)
{
    std::string escaped;
    AppendEscapedHtml(escaped, text);
    return escaped;
}

void AppendHtmlColor(std::string& line, const TRLMetaColor& color)
{
    line += ByteToHex(color.Red);
    line += ByteToHex(color.Green);
    line += ByteToHex(color.Blue);
}

void AppendHtmlInteger(std::string& line, std::int64_t value)
{
    // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
    // of room. to_chars writes no terminating zero, hence the append up to result.ptr.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    line.append(digits, result.ptr);
}

void AppendClipText(std::string& line, const Rect& box, const Rect& clip)
{
    // The intersection of the two, still in page coordinates. A box from (10,10) to (110,60) in a
    // clip from (0,0) to (100,50) gives (10,10) to (100,50), written as "clip:rect(0px 90px 40px
    // 0px)".
    Rect inside{std::max(box.left, clip.left), std::max(box.top, clip.top), std::min(box.right, clip.right),
                std::min(box.bottom, clip.bottom)};
    if (inside == box)
        return;
    // Boxes that do not meet give an inverted rectangle; it is collapsed to a point so that no
    // edge pair is written reversed.
    if (inside.right < inside.left || inside.bottom < inside.top)
        inside.right = inside.left, inside.bottom = inside.top;
    line += "clip:rect(";
    // CSS wants the order top, right, bottom, left. The first operand is widened so that the
    // subtraction is done in 64 bits.
    appendPixels(line, std::int64_t{inside.top} - box.top);
    line += ' ';
    appendPixels(line, std::int64_t{inside.right} - box.left);
    line += ' ';
    appendPixels(line, std::int64_t{inside.bottom} - box.top);
    line += ' ';
    appendPixels(line, std::int64_t{inside.left} - box.left);
    line += ')';
}

void AppendPositionPart(std::string& line, const Rect& box, const Rect& clip)
{
    line += "position:absolute;left:";
    appendPixels(line, box.left);
    line += ";top:";
    appendPixels(line, box.top);
    line += ";width:";
    appendPixels(line, std::int64_t{box.right} - box.left);
    line += ";height:";
    appendPixels(line, std::int64_t{box.bottom} - box.top);
    line += ';';
    AppendClipText(line, box, clip);
}

QString WithoutExtension(const QString& fileName)
{
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder, as in "/out.d/lista", and is no extension.
    // With neither character both positions are -1 and the name is returned whole.
    return dot > slash ? fileName.left(dot) : fileName;
}

QString HtmlPageFileName(const QString& fileName, int index)
{
    if (index == 0)
        return fileName;
    const QString base = WithoutExtension(fileName);
    // What follows base is the extension with its dot, or nothing: "lista.htm" with index 2 gives
    // "lista2.htm", and "lista" gives "lista2".
    return base + QString::number(index) + fileName.mid(base.size());
}

std::string HtmlLinkTarget(const QString& fileName)
{
    // Without a slash lastIndexOf gives -1, so the name is taken from 0, whole.
    const QString name = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    return QUrl::toPercentEncoding(name).toStdString();
}

NavigationRun NavigationPages(int current, int pageCount)
{
    if (pageCount <= 1)
        return {};
    // The run starts 10 pages before current and is pushed back inside the document at both ends.
    // Of 100 pages, current 30 gives 20 to 40 and current 95 gives 80 to 100; with 5 pages the
    // upper bound is 0 and the run is 0 to 5.
    const int first = std::clamp(current - kNavigationSpan / 2, 0, std::max(0, pageCount - kNavigationSpan));
    return {first, std::min(first + kNavigationSpan, pageCount)};
}

} // namespace relata
