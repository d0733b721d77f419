#pragma once
// The preview window's keys: for each toolbar command, the keys that do it
// besides its button, and how its tooltip names them ("Próxima página
// (PgDn)"). Paging keys belong to the page view (TRLPreview::HandleKey) and
// Esc to the dialog; the others are the window's shortcuts, which press the
// command's button, so that a key does nothing while its button is disabled,
// as a click would. Buttons with a caption also have their access letter,
// per language (AccessLetters.h), and the page and zoom boxes theirs.

#include <QKeySequence>
#include <QList>
#include <QString>

#include <vector>

namespace relata {

struct PreviewCommandKeys {
    const char* control = ""; // the toolbar button's object name
    QList<QKeySequence> keys; // the first is the one shown first
    // False for keys the window takes already (the page view's paging keys,
    // the dialog's Esc): no shortcut is made for them.
    bool windowShortcut = true;
};

// Every toolbar button that has keys, in toolbar order.
const std::vector<PreviewCommandKeys>& PreviewKeys();

// A key as tooltips and the README name it: "PgDn", "Ctrl++", "Alt+I".
QString KeyName(const QKeySequence& key);

// "hint (key, key)", or the hint alone without keys.
QString HintWithKeys(const QString& hint, const QList<QKeySequence>& keys);

} // namespace relata
