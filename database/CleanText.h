#pragma once
// Every text leaves the database layer clean: the characters XML 1.0 forbids
// become U+FFFD (the replacement character), whatever the database. The
// product workbook is XML, and the phone page and the web pages parse as
// HTML: a single such character in a product name would make a workbook that
// spreadsheets read only up to that product. The databases differ in what
// they let through (SQLite's own reading replaces U+FFFE, U+FFFF and encoded
// surrogates but keeps controls and a NUL inside a text; PostgreSQL refuses
// NUL and surrogates but keeps controls, U+FFFE and U+FFFF; Paradox tables
// hold controls in their code pages), so the rule is the database layer's,
// not each writer's or each driver's.
//
// Forbidden: the controls below U+0020 other than tab, line feed and carriage
// return (NUL included), U+FFFE, U+FFFF, and a surrogate that is not half of
// a pair. Everything else is kept, a surrogate pair too.

#include <QString>
#include <QStringView>

namespace relata {

// True when text holds no character that cleanText() replaces.
bool isCleanText(QStringView text);

// Replaces each forbidden character of text by U+FFFD, one for one, so a
// NUL inside a text no longer ends it for the writers that stop at one.
// Leaves text (and its storage) alone when it is clean.
void cleanText(QString& text);

} // namespace relata
