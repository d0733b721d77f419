# Reads HTML files as the web page writer makes them and prints every fault
# found: an element closed out of order or never closed, an entity HTML does
# not know, text outside the body. Prints nothing for sound files.
import sys
from html.entities import name2codepoint
from html.parser import HTMLParser

VOID = {"meta", "hr", "br", "img"}


class Checker(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.stack = []
        self.problems = []

    def problem(self, text):
        self.problems.append("line %d: %s" % (self.getpos()[0], text))

    def handle_starttag(self, tag, attrs):
        if not self.stack and tag != "html":
            self.problem("<%s> outside <html>" % tag)
        if tag not in VOID:
            self.stack.append(tag)

    def handle_endtag(self, tag):
        if not self.stack or self.stack[-1] != tag:
            self.problem("</%s> closes %s" % (tag, self.stack[-1] if self.stack else "nothing"))
        else:
            self.stack.pop()

    def handle_entityref(self, name):
        if name not in name2codepoint:
            self.problem("unknown entity &%s;" % name)

    def handle_data(self, data):
        if data.strip() and "body" not in self.stack and "title" not in self.stack and "style" not in self.stack:
            self.problem("text outside the body: %r" % data.strip()[:40])


for name in sys.argv[1:]:
    checker = Checker()
    with open(name, encoding="latin-1", newline="") as file:
        text = file.read()
    if "\n" in text.replace("\r\n", ""):
        checker.problems.append("a line does not end with CR LF")
    checker.feed(text)
    checker.close()
    if checker.stack:
        checker.problems.append("never closed: " + ", ".join(checker.stack))
    for problem in checker.problems:
        print("%s: %s" % (name, problem))
