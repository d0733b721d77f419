# Reads a phone page with html5lib in its strict mode, which stops at the
# first parse error an HTML5 parser reports, and prints what a reader sees as
# JSON: the language, the title, the heading, every element's tag name, and
# the groups with the cells of their rows. Exits 1 with the error otherwise.
import json
import sys

import html5lib

NS = "{http://www.w3.org/1999/xhtml}"


def text(element):
    return "".join(element.itertext())


def main(path):
    with open(path, "rb") as source:
        data = source.read()
    try:
        parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=True)
        document = parser.parse(data, transport_encoding=None)
    except Exception as error:  # html5lib raises ParseError with the position
        print("parse error: %s" % error, file=sys.stderr)
        return 1
    head = document.find(NS + "head")
    body = document.find(NS + "body")
    page = {
        "lang": document.get("lang"),
        "charset": [m.get("charset") for m in head.iter(NS + "meta") if m.get("charset")],
        "viewport": [m.get("content") for m in head.iter(NS + "meta") if m.get("name") == "viewport"],
        "title": text(head.find(NS + "title")),
        "h1": text(body.find(NS + "header").find(NS + "h1")),
        "date": text(body.find(NS + "header").find(NS + "p")),
        "tags": sorted({e.tag.replace(NS, "") for e in document.iter() if isinstance(e.tag, str)}),
        "scripts": [text(s) for s in document.iter(NS + "script")],
        "headings": [text(th) for th in body.iter(NS + "th")][:6],
        "groups": [],
    }
    for section in body.iter(NS + "section"):
        h2 = section.find(NS + "h2")
        rows = []
        for tbody in section.iter(NS + "tbody"):
            for tr in tbody.iter(NS + "tr"):
                # the line break after a row stands in its last cell
                rows.append([text(td).rstrip("\n") for td in tr.iter(NS + "td")])
        page["groups"].append({"name": text(h2) if h2 is not None else None, "rows": rows})
    json.dump(page, sys.stdout, ensure_ascii=False)
    return 0


sys.exit(main(sys.argv[1]))
