#include "windows/FileChooser.h"

#include <QFileDialog>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QMimeDatabase>
#include <QObject>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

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

// Fits the columns of the chooser's detailed list to their headings when it
// shows: Qt sizes them for English samples ("128.88 GB", "10/29/81 02:02PM")
// and gives the name a wide column, which cuts "Data de modificação" and its
// kin or pushes them out of view. Each column gets at least its heading; the
// name takes what is left of the list, and the chooser widens when even that
// does not leave the name enough.
class HeadingFitter : public QObject {
public:
    explicit HeadingFitter(QFileDialog& dialog) : QObject(&dialog), dialog_(dialog) { dialog.installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &dialog_ && event->type() == QEvent::Show)
            for (QTreeView* list : dialog_.findChildren<QTreeView*>())
                fitHeadings(*list);
        return false;
    }

private:
    void fitHeadings(QTreeView& list)
    {
        QHeaderView& header = *list.header();
        int others = 0;
        for (int section = 1; section < header.count(); ++section) {
            if (header.isSectionHidden(section))
                continue;
            header.resizeSection(section, std::max(header.sectionSize(section), header.sectionSizeHint(section)));
            others += header.sectionSize(section);
        }
        // Room for the scroll bar a long folder brings, so that it hides no heading then.
        const int scrollBar = list.verticalScrollBar()->isVisible()
            ? 0
            : list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
        const int room = list.viewport()->width() - scrollBar;
        const int nameNeeds = std::max(header.sectionSizeHint(0), list.fontMetrics().averageCharWidth() * kNameCharacters);
        const int name = std::max(room - others, nameNeeds);
        header.resizeSection(0, name);
        if (name + others > room)
            dialog_.resize(dialog_.width() + name + others - room, dialog_.height());
    }

    static constexpr int kNameCharacters = 20;
    QFileDialog& dialog_;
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
    new HeadingFitter(dialog); // owned by dialog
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
