/*
 * Collects one writer per output file and commits them together in the order they were created.
 * Create hands out the device to write to, and Commit empties the set once each writer's Commit
 * has returned.
 */
#include "filters/html/HTMLOutputFiles.h"

#include "pagemodel/SafeFileWriter.h"
#include "platform/Exception.h"

#include <QFileInfo>

namespace relata {

HTMLOutputFiles::HTMLOutputFiles() = default;

HTMLOutputFiles::~HTMLOutputFiles() = default;

QIODevice& HTMLOutputFiles::Create(const QString& target)
{
    const QString path = QFileInfo(target).absoluteFilePath();
    for (const auto& file : files_) {
        // Absolute paths are compared, so a relative and a full spelling of one file count as the
        // same.
        if (QFileInfo(file->target()).absoluteFilePath() == path)
            throw FileError("Cannot write " + path.toStdString()
                            + ": the same run writes another file of that name. Choose another file name.");
    }
    files_.push_back(std::make_unique<SafeFileWriter>(target));
    return files_.back()->file();
}

void HTMLOutputFiles::Commit()
{
    for (const auto& file : files_)
        file->Commit();
    files_.clear();
}

} // namespace relata
