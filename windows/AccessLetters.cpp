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

} // namespace relata
