#pragma once
// Access letters for a row of buttons: each caption gets, in order, the first
// letter or digit that no earlier caption took, marked with "&" (any "&"
// already in a caption is doubled so that it shows as itself).

#include <QStringList>

namespace relata {

QStringList WithAccessLetters(const QStringList& captions);

// The access letter a marked caption carries, in upper case; none (a null
// character) when it has none.
QChar AccessLetter(const QString& marked);

} // namespace relata
