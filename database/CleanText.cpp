#include "database/CleanText.h"

namespace relata {
namespace {

// Most texts are plain: one test per character sees nearly all of them
// through, and only the rare character below the blank or in the surrogate
// and U+FFFx ranges is looked at closely.
bool mayBeForbidden(char16_t unit)
{
    return unit < 0x20 || unit >= 0xD800;
}

bool isAllowedControl(char16_t unit)
{
    return unit == u'\t' || unit == u'\n' || unit == u'\r';
}

// Whether text[i] is forbidden; pair is set when it begins a surrogate pair,
// whose second half the caller then passes over.
bool isForbiddenAt(QStringView text, qsizetype i, bool& pair)
{
    pair = false;
    const char16_t unit = text[i].unicode();
    if (!mayBeForbidden(unit))
        return false;
    if (unit < 0x20)
        return !isAllowedControl(unit);
    if (unit == 0xFFFE || unit == 0xFFFF)
        return true;
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
        pair = true;
        return false;
    }
    return QChar::isSurrogate(unit);
}

// The index of the first forbidden character at or after from; -1 when none.
qsizetype firstForbidden(QStringView text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        bool pair = false;
        if (isForbiddenAt(text, i, pair))
            return i;
        if (pair)
            ++i;
    }
    return -1;
}

} // namespace

bool isCleanText(QStringView text)
{
    return firstForbidden(text, 0) < 0;
}

void cleanText(QString& text)
{
    qsizetype i = firstForbidden(text, 0);
    while (i >= 0) {
        text[i] = QChar(QChar::ReplacementCharacter);
        i = firstForbidden(text, i + 1);
    }
}

} // namespace relata
