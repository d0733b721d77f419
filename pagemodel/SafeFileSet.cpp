/*
 * Puts several output files in place as a unit. Create() collects a writer for each target;
 * Commit() finishes them, links backups of the files about to be replaced, then places them in the
 * order created. If placing throws, restore() undoes the files already placed and the exception
 * goes on to the caller.
 */
#include "pagemodel/SafeFileSet.h"

#include "pagemodel/SafeFileWriter.h"
#include "pagemodel/TempFiles.h"
#include "platform/Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstdio>
#include <unistd.h>

namespace relata {
namespace {

// A second name for the file at destination, so that it can come back if a
// later file of the set cannot be put in place. Empty when the file system
// has no hard links: that file then cannot be restored.
QString keepOldFile(const QString& destination)
{
    const QFileInfo info(destination);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".~")
            + QString::number(QRandomGenerator::global()->bounded(2147483647u)) + QStringLiteral(".old");
        // The link shares the old file's data, so nothing is copied, and the contents stay
        // reachable once destination is renamed over. Only a name already taken is worth another
        // draw.
        if (::link(QFile::encodeName(destination).constData(), QFile::encodeName(name).constData()) == 0) {
            RegisterTempFile(name);
            return name;
        }
        if (errno != EEXIST)
            break;
    }
    return {};
}

} // namespace

SafeFileSet::SafeFileSet() = default;

SafeFileSet::~SafeFileSet() = default;

QIODevice& SafeFileSet::Create(const QString& target)
{
    auto file = std::make_unique<SafeFileWriter>(target);
    for (const auto& other : files_) {
        // On a clash the new writer is destroyed as the throw unwinds; the set keeps the earlier
        // one. The target "-" may be repeated.
        if (other->destination() == file->destination() && target != QLatin1String("-"))
            throw FileError("Cannot write " + QFileInfo(target).absoluteFilePath().toStdString()
                            + " twice in one run.");
    }
    files_.push_back(std::move(file));
    return files_.back()->file();
}

void SafeFileSet::Commit()
{
    try {
        // finish() runs for the whole set before the first place(), so an error here needs no
        // restore.
        for (const auto& file : files_)
            file->finish();
    } catch (...) {
        files_.clear();
        throw;
    }
    std::vector<QString> backups(files_.size());
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (files_[i]->replacesAFile())
            backups[i] = keepOldFile(files_[i]->destination());
    }
    // Counts the files whose place() returned: if the third of five throws it is 2, and restore()
    // handles indexes 0 and 1.
    std::size_t placed = 0;
    try {
        for (; placed < files_.size(); ++placed)
            files_[placed]->place();
    } catch (...) {
        restore(placed, backups);
        files_.clear();
        throw;
    }
    removeBackups(backups);
    files_.clear();
}

void SafeFileSet::restore(std::size_t placed, const std::vector<QString>& backups)
{
    for (std::size_t i = 0; i < placed; ++i) {
        const QByteArray destination = QFile::encodeName(files_[i]->destination());
        // A backup is renamed back over the new file. Without one, the file is unlinked only if it
        // replaced nothing and is not Direct.
        if (!backups[i].isEmpty()) {
            if (std::rename(QFile::encodeName(backups[i]).constData(), destination.constData()) == 0)
                UnregisterTempFile(backups[i]);
        } else if (!files_[i]->replacesAFile() && files_[i]->kind_ != SafeFileWriter::Kind::Direct) {
            ::unlink(destination.constData());
        }
    }
    // Backups from index placed on were not needed above and are dropped here.
    removeBackups(backups);
}

void SafeFileSet::removeBackups(const std::vector<QString>& backups)
{
    for (const QString& name : backups) {
        if (!name.isEmpty() && QFile::remove(name))
            UnregisterTempFile(name);
    }
}

} // namespace relata
