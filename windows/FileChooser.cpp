#include "windows/FileChooser.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QObject>

#include <memory>

namespace relata {
namespace {

QMimeType mimeTypeByName(const QFileInfo& info)
{
    return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}

// Lives as long as the dialog that uses it.
class OwnedIconProvider : public QObject, public NameOnlyFileIconProvider {
public:
    explicit OwnedIconProvider(QObject* owner) : QObject(owner) {}
};

} // namespace

QIcon NameOnlyFileIconProvider::icon(const QFileInfo& info) const
{
    if (info.isDir())
        return icon(QAbstractFileIconProvider::Folder);
    if (!info.isFile())
        return icon(QAbstractFileIconProvider::File);
    return QIcon::fromTheme(mimeTypeByName(info).iconName(), icon(QAbstractFileIconProvider::File));
}

QString NameOnlyFileIconProvider::type(const QFileInfo& info) const
{
    if (!info.isFile())
        return QAbstractFileIconProvider::type(info); // folder, drive, link or unknown: no contents read
    const QMimeType mime = mimeTypeByName(info);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

void UseNameOnlyFileTypes(QFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setIconProvider(new OwnedIconProvider(&dialog));
}

QString ChooseSaveFileName(QWidget* parent, const QString& caption, const QStringList& nameFilters,
                           QString* chosenFilter)
{
    QFileDialog dialog(parent, caption);
    UseNameOnlyFileTypes(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    if (chosenFilter)
        *chosenFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

} // namespace relata
