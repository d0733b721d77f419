#include "tables/ProductPhonePage.h"

#include "core/DeviceWrite.h"
#include "core/Exception.h"
#include "core/NumberFormat.h"

#include <QByteArray>
#include <QIODevice>

#include <cmath>
#include <utility>

namespace relata {
namespace {

// The price list's own price format; the separators are the locale's.
const QString kPricePattern = QStringLiteral("###,##0.00");

// Bytes gathered before they go to the output: large enough that writing is
// cheap, small enough that a million rows need no more memory than ten.
constexpr qsizetype kFlushSize = 64 * 1024;

enum Column { Code, Description, Barcode, Unit, Reference, Price, ColumnCount };

// The page's own few words, in the heading's language.
struct PageWords {
    const char* search;      // the search box's hint
    const char* searchLabel; // what the box is for, for screen readers
    const char* noMatch;     // shown when no product matches, or there are none
};

PageWords pageWords(const QString& language)
{
    if (language == QLatin1String("pt"))
        return {"Procurar produto", "Procurar produto pelo nome, código ou referência", "Nenhum produto encontrado."};
    if (language == QLatin1String("es"))
        return {"Buscar producto", "Buscar producto por nombre, código o referencia", "Ningún producto encontrado."};
    if (language == QLatin1String("fr"))
        return {"Rechercher un produit", "Rechercher un produit par nom, code ou référence", "Aucun produit trouvé."};
    return {"Search products", "Search products by name, code or reference", "No product found."};
}

// What HTML cannot hold as text: controls (a parse error, and invisible) and
// the code points Unicode keeps out of text.
bool unfitForText(char32_t c)
{
    return (c < 0x20) || (c >= 0x7F && c <= 0x9F) || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// text as HTML text or the value of a quoted attribute: markup characters as
// references, controls and noncharacters as spaces, a lone surrogate as the
// replacement character.
void appendText(QByteArray& out, const QString& text)
{
    bool plain = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == '&' || u == '<' || u == '>' || u == '"' || (u >= 0x7F && u <= 0x9F) || u >= 0xD800) {
            plain = false;
            break;
        }
    }
    if (plain) {
        out += text.toUtf8();
        return;
    }
    QString clean;
    clean.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
            if (unfitForText(code)) {
                clean += QLatin1Char(' ');
            } else {
                clean += c;
                clean += text.at(i + 1);
            }
            ++i;
            continue;
        }
        if (c.isSurrogate())
            clean += QChar(QChar::ReplacementCharacter);
        else if (code == '&')
            clean += QLatin1String("&amp;");
        else if (code == '<')
            clean += QLatin1String("&lt;");
        else if (code == '>')
            clean += QLatin1String("&gt;");
        else if (code == '"')
            clean += QLatin1String("&quot;");
        else if (unfitForText(code))
            clean += QLatin1Char(' ');
        else
            clean += c;
    }
    out += clean.toUtf8();
}

// text inside a double-quoted CSS string within the style element: escapes
// keep it from ending the string or the element.
void appendCssString(QByteArray& out, const QString& text)
{
    out += '"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '"' || u == '\\' || u == '<' || u == '>' || u == '&' || u < 0x20 || (u >= 0x7F && u <= 0x9F))
            out += QByteArray("\\") + QByteArray::number(unsigned(u < 0x20 || (u >= 0x7F && u <= 0x9F) ? 0x20 : u), 16)
                + ' ';
        else
            out += QString(c).toUtf8();
    }
    out += '"';
}

// The style sheet. Sizes are CSS pixels: nothing on a phone is smaller than
// 14. Below 760 pixels (phones, small tablets) each product is a small block: the description and
// the price, then (after a line break forced by a full-width flex item) the
// other columns, labelled.
QByteArray styleSheet(const QStringList& headings)
{
    QByteArray css = QByteArrayLiteral(
        "*{box-sizing:border-box}"
        "html{-webkit-text-size-adjust:100%;text-size-adjust:100%}"
        "body{margin:0 auto;max-width:64em;padding:0 12px 24px;font:16px/1.4 system-ui,-apple-system,\"Segoe UI\","
        "Roboto,\"Liberation Sans\",Arial,sans-serif;color:#111;background:#fff}"
        "header{padding:12px 0 4px}"
        "h1{font-size:22px;margin:0}"
        "header p{margin:2px 0 0;color:#444}"
        ".s{position:sticky;top:0;background:#fff;padding:8px 0;z-index:1}"
        "#q{width:100%;font:inherit;font-size:18px;padding:8px 10px;border:1px solid #888;border-radius:6px}"
        "h2{font-size:18px;margin:18px 0 4px;padding:4px 0;border-bottom:2px solid #333;"
        "break-after:avoid;page-break-after:avoid}"
        "table{width:100%;border-collapse:collapse;table-layout:fixed}"
        "th,td{padding:4px 6px;text-align:left;vertical-align:top;overflow-wrap:anywhere}"
        "th{font-size:14px;color:#444;border-bottom:1px solid #999;overflow-wrap:normal}"
        "td{border-bottom:1px solid #ddd}"
        // Wide enough for a 13-digit bar code and a price of millions; the description takes the rest.
        "th:nth-child(1){width:6rem}th:nth-child(3){width:9.5rem}th:nth-child(4){width:4rem}"
        "th:nth-child(5){width:7rem}th:nth-child(6){width:7rem}"
        "td:nth-child(6),th:nth-child(6){text-align:right}td:nth-child(6){white-space:nowrap}"
        "tr{break-inside:avoid;page-break-inside:avoid}"
        "[hidden]{display:none!important}"
        "#n{color:#444}"
        "@media screen and (max-width:759px){"
        "thead{display:none}"
        "table,tbody{display:block}"
        "tr{display:flex;flex-wrap:wrap;align-items:baseline;padding:6px 0;border-bottom:1px solid #ddd}"
        "tr::after{content:\"\";order:2;flex-basis:100%}"
        "td{display:block;border:0;padding:0}"
        "td:empty{display:none}"
        "td:nth-child(2){order:0;flex:1 1 0;min-width:0;padding-right:10px}"
        "td:nth-child(6){order:1;font-weight:bold}"
        "td:nth-child(1),td:nth-child(3),td:nth-child(4),td:nth-child(5){order:3;font-size:14px;color:#555;"
        "margin-right:14px}");
    // The small columns say what they are, in the list's own column titles.
    for (int column : {Code, Barcode, Unit, Reference}) {
        css += "td:nth-child(" + QByteArray::number(column + 1) + ")::before{content:";
        appendCssString(css, headings.value(column) + QStringLiteral(" "));
        css += ";color:#777}";
    }
    css += "}"
           "@page{size:A4;margin:12mm}"
           "@media print{html{font-size:10pt}body{max-width:none;padding:0;font-size:10pt}th{font-size:9pt}"
           ".s{display:none}"
           "thead{display:table-header-group}}";
    return css;
}

// Hides the rows (and the groups) that do not hold every word typed, each
// word within one column or the group's name, without regard to case or
// accents. Only the page's own elements are looked at; no text of the page is
// ever run.
const char* const kScript =
    "(function(){"
    "var q=document.getElementById(\"q\"),n=document.getElementById(\"n\"),"
    "g=[].slice.call(document.querySelectorAll(\"section\")),k=null;"
    "function f(t){return t.normalize(\"NFD\").replace(/[\\u0300-\\u036f]/g,\"\").toLowerCase()}"
    // A group's cells as one text, a tab after each cell: no word typed holds
    // a tab, so none runs from one column into the next. The markup is read
    // because its text alone joins the cells without anything between them;
    // tags go, and the few characters the markup writes as references
    // come back.
    "var E={amp:\"&\",lt:\"<\",gt:\">\",quot:'\"',nbsp:\"\\u00a0\"};"
    "function cells(b){return b.innerHTML.replace(/<\\/td>/g,\"\\t\").replace(/<[^>]*>/g,\"\")"
    ".replace(/&(amp|lt|gt|quot|nbsp);/g,function(m,e){return E[e]})}"
    // Each row ends in a line break (the only one a row holds), so one read
    // and one folding of a group's text give every row's: row by row took
    // seconds on 100,000 products. k[i] is the group's name and its rows as
    // [row, text, hidden].
    "function keys(){return g.map(function(s){var h=s.querySelector(\"h2\"),"
    "b=s.querySelector(\"tbody\"),l=f(cells(b)).split(\"\\n\");"
    "return {n:h?f(h.textContent):\"\",r:[].map.call(b.rows,function(r,i){return [r,l[i],false]})}})}"
    // The page is touched only where a row comes or goes.
    "function run(){var w=f(q.value).split(/\\s+/).filter(Boolean),any=false;if(!k)k=keys();"
    "g.forEach(function(s,i){var v=0,G=k[i].n;k[i].r.forEach(function(p){"
    "var h=!w.every(function(x){return p[1].indexOf(x)>=0||G.indexOf(x)>=0});"
    "if(p[2]!==h){p[2]=h;p[0].hidden=h}if(!h)v++});"
    "if(s.hidden!==!v)s.hidden=!v;if(v)any=true});n.hidden=any}"
    // The texts are read when the box is touched, before the first letter.
    "document.getElementById(\"s\").hidden=false;q.addEventListener(\"focus\",function(){if(!k)k=keys()});"
    "q.addEventListener(\"input\",run);if(q.value)run()"
    "})();";

class PageOutput {
public:
    explicit PageOutput(QIODevice& device) : device_(device) { buffer_.reserve(kFlushSize + 4096); }

    QByteArray& buffer() { return buffer_; }

    void flushWhenFull()
    {
        if (buffer_.size() >= kFlushSize)
            flush();
    }

    void flush()
    {
        if (buffer_.isEmpty())
            return;
        if (const std::string refused = WriteToDevice(device_, buffer_.constData(), buffer_.size()); !refused.empty())
            throw FileError(refused);
        buffer_.clear();
    }

private:
    QIODevice& device_;
    QByteArray buffer_;
};

} // namespace

ProductPhonePage::ProductPhonePage(ProductTableHeading heading, const QLocale& locale)
    : heading_(std::move(heading)), locale_(locale)
{
}

QString ProductPhonePage::priceText(double price) const
{
    return NumberFormat(kPricePattern, locale_).format(price);
}

ProductTableSummary ProductPhonePage::write(ProductRowSource& source, QIODevice& output) const
{
    const NumberFormat prices(kPricePattern, locale_);
    const PageWords words = pageWords(heading_.language);
    PageOutput page(output);
    QByteArray& out = page.buffer();

    QString title = heading_.title;
    if (!heading_.company.isEmpty())
        title += (title.isEmpty() ? QString() : QStringLiteral(" – ")) + heading_.company;

    out += "<!DOCTYPE html>\n<html lang=\"";
    appendText(out, heading_.language.isEmpty() ? QStringLiteral("en") : heading_.language);
    out += "\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta name=\"format-detection\" content=\"telephone=no\">\n<title>";
    appendText(out, title);
    out += "</title>\n<style>";
    out += styleSheet(heading_.columnHeadings);
    out += "</style>\n</head>\n<body>\n<header><h1>";
    appendText(out, heading_.company.isEmpty() ? heading_.title : heading_.company);
    out += "</h1><p>";
    if (!heading_.company.isEmpty() && !heading_.title.isEmpty()) {
        appendText(out, heading_.title);
        if (!heading_.dateText.isEmpty())
            out += " · ";
    }
    appendText(out, heading_.dateText);
    out += "</p></header>\n<div class=\"s\" id=\"s\" hidden><input type=\"search\" id=\"q\" placeholder=\"";
    out += words.search;
    out += "\" aria-label=\"";
    out += words.searchLabel;
    out += "\" autocomplete=\"off\"></div>\n";

    QByteArray tableHead = "<table><thead><tr>";
    for (int column = 0; column < ColumnCount; ++column) {
        tableHead += "<th>";
        appendText(tableHead, heading_.columnHeadings.value(column));
    }
    tableHead += "</thead>\n<tbody>";

    ProductTableSummary summary;
    ProductRow row;
    QString group;
    bool open = false;
    while (source.next(row)) {
        if (!open || row.group != group) {
            if (open)
                out += "</tbody></table></section>\n";
            out += "<section>";
            if (!row.group.isEmpty()) {
                out += "<h2>";
                appendText(out, row.group);
                out += "</h2>";
            }
            out += tableHead;
            group = row.group;
            open = true;
        }
        out += "<tr><td>";
        appendText(out, row.code);
        out += "<td>";
        appendText(out, row.description);
        out += "<td>";
        appendText(out, row.barcode);
        out += "<td>";
        appendText(out, row.unit);
        out += "<td>";
        appendText(out, row.reference);
        out += "<td>";
        if (row.price && IsWritablePrice(*row.price))
            appendText(out, prices.format(*row.price));
        else
            ++summary.missingPrices;
        out += '\n';
        ++summary.rows;
        page.flushWhenFull();
    }
    if (open)
        out += "</tbody></table></section>\n";
    out += summary.rows == 0 ? "<p id=\"n\">" : "<p id=\"n\" hidden>";
    out += words.noMatch;
    out += "</p>\n<script>";
    out += kScript;
    out += "</script>\n</body>\n</html>\n";
    page.flush();
    return summary;
}

} // namespace relata
