/*
 * Gives each caption of a row its own keyboard letter in one pass, and reads that letter back from
 * a marked caption. Both functions rest on the same rule: a lone "&" marks the character after it,
 * while "&&" is text.
 */
#include "windows/AccessLetters.h"

#include <QSet>

namespace relata {

QStringList WithAccessLetters(const QStringList& captions)
{
    QSet<QString> taken;
    QStringList marked;
    for (const QString& caption : captions) {
        QString result;
        bool found = false;
        for (const QChar c : caption) {
            const QString key = QString(c).toUpper();
            // Keys are compared in upper case: "Save", "Send" become "&Save", "S&end". A caption
            // with no free letter stays unmarked.
            if (!found && c.isLetterOrNumber() && !taken.contains(key)) {
                taken.insert(key);
                result += u'&';
                found = true;
            }
            result += c;
            if (c == u'&')
                result += u'&';
        }
        marked << result;
    }
    return marked;
}

QChar AccessLetter(const QString& marked)
{
    for (qsizetype i = 0; i + 1 < marked.size(); ++i) {
        if (marked[i] != u'&')
            continue;
        if (marked[i + 1] != u'&')
            return marked[i + 1].toUpper();
        ++i; // "&&" is the sign itself
    }
    return {};
}

} // namespace relata
