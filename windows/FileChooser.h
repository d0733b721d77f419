#pragma once
// The program's file chooser: Qt's own dialog, never the platform's, with file
// types and icons guessed from file names alone. Guessing from contents opens
// and reads every file shown, which blocks on special files (a FIFO, or
// /proc/kmsg when the user types "/proc") and froze the whole program.

#include <QAbstractFileIconProvider>
#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

namespace relata {

// Icons and type names by file name; folders and special files get the
// generic icons, and nothing is ever opened.
class NameOnlyFileIconProvider : public QAbstractFileIconProvider {
public:
    using QAbstractFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

// Makes dialog Qt's own, with the name-only icon provider (owned by dialog)
// and its list's columns at least as wide as their headings.
void UseNameOnlyFileTypes(QFileDialog& dialog);

// Asks for a file name to save under; empty when the user cancels.
// chosenFilter receives the name filter the user left selected.
QString ChooseSaveFileName(QWidget* parent, const QString& caption, const QStringList& nameFilters,
                           QString* chosenFilter);

} // namespace relata
