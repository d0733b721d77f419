/*
 * Holds the table that ties toolbar buttons, by object name, to their keys, and spells those keys
 * out for tooltips.
 */
#include "windows/PreviewKeys.h"

#include <QStringList>

namespace relata {

// Built once, on the first call, and shared from then on. Entries that leave out the third value
// take the default, true, and so count as window shortcuts.
const std::vector<PreviewCommandKeys>& PreviewKeys()
{
    static const std::vector<PreviewCommandKeys> keys = {
        {"SpeedButtonFirst", {QKeySequence(Qt::CTRL | Qt::Key_Home)}, false},
        {"SpeedButtonPrior", {QKeySequence(Qt::Key_PageUp)}, false},
        {"SpeedButtonNext", {QKeySequence(Qt::Key_PageDown)}, false},
        {"SpeedButtonLast", {QKeySequence(Qt::CTRL | Qt::Key_End)}, false},
        // Ctrl+= is Ctrl++ without Shift on keyboards that put "+" over "=".
        {"SpeedButtonZoomDown", {QKeySequence(Qt::CTRL | Qt::Key_Minus)}},
        {"SpeedButtonZoomUp", {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)}},
        {"SpeedButtonViews", {QKeySequence(Qt::CTRL | Qt::Key_D)}},
        {"SpeedButtonEdit", {QKeySequence(Qt::CTRL | Qt::Key_M)}},
        {"SpeedButtonPrint", {QKeySequence(Qt::CTRL | Qt::Key_P)}},
        {"SpeedButtonSetup", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)}},
        {"SpeedButtonSave", {QKeySequence(Qt::CTRL | Qt::Key_S)}},
        {"SpeedButtonClose", {QKeySequence(Qt::Key_Escape)}, false},
    };
    return keys;
}

// PortableText keeps the names the same whatever language the system runs in. Only the ending is
// replaced, so a modifier stays: "Ctrl+PgDown" becomes "Ctrl+PgDn".
QString KeyName(const QKeySequence& key)
{
    QString name = key.toString(QKeySequence::PortableText);
    if (name.endsWith(QStringLiteral("PgDown")))
        name.replace(name.size() - 6, 6, QStringLiteral("PgDn"));
    return name;
}

// With the hint "Zoom" and the keys Ctrl++ and Ctrl+= the result is "Zoom (Ctrl++, Ctrl+=)".
QString HintWithKeys(const QString& hint, const QList<QKeySequence>& keys)
{
    if (keys.isEmpty())
        return hint;
    QStringList names;
    for (const QKeySequence& key : keys)
        names << KeyName(key);
    return hint + QStringLiteral(" (") + names.join(QStringLiteral(", ")) + u')';
}

} // namespace relata
