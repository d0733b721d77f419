// The storage's page file: written from a snapshot of its pages taken under
// the lock, then without it; read into a cache file of its own, then swapped in.

#include "core/Exception.h"
#include "core/ProgramMessages.h"
#include "core/SafeFileWriter.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/PageCacheFile.h"
#include "pagemodel/PageFileReader.h"
#include "pagemodel/PageFileWriter.h"
#include "pagemodel/PageModelErrors.h"

#include <QBuffer>
#include <QFile>
#include <QFileDevice>

#include <sys/stat.h>

namespace relata {
namespace {

std::string nameOf(const QIODevice& device)
{
    if (const auto* file = qobject_cast<const QFileDevice*>(&device))
        return file->fileName().toStdString();
    return "the output";
}

} // namespace

void TRLGraphicStorage::SaveToFile(const QString& fileName)
{
    SafeFileWriter output(fileName);
    SaveToStream(output.file(), fileName);
    output.Commit();
}

void TRLGraphicStorage::SaveToStream(QIODevice& stream)
{
    SaveToStream(stream, QString::fromStdString(nameOf(stream)));
}

// Records in the cache file are never overwritten, only appended, so the
// positions taken at the start stay good unless the storage is emptied
// meanwhile, which the generation count tells: a preview may fetch pages
// while a page file is saved in the background.
void TRLGraphicStorage::SaveToStream(QIODevice& stream, const QString& streamName)
{
    flushPages();
    PageFileContents contents;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        contents.offsets = pages_.offsets(pages_.count());
        contents.cache = cacheFile_;
        generation = generation_;
    }
    // A page its only reader took unstored is nowhere to copy from: no page
    // file short of it.
    for (std::size_t i = 0; i < contents.offsets.size(); ++i) {
        if (contents.offsets[i] == PageList::kDropped) {
            const std::string page = std::to_string(i + 1);
            throw PageFileError(Message(MessageKey::MsgPageUnreadable,
                                        {page, Message(MessageKey::MsgPageCacheNoPage, {PageCacheFile::label(), page})}));
        }
    }
    contents.propertyLines = properties_.lines().lines();
    const std::string name = streamName.toStdString();
    contents.checkUnchanged = [this, generation, name] {
        if (generation_.load() != generation)
            throw FileError(Message(MessageKey::MsgPagesReplacedWhileSaving, {name}));
    };
    WritePageFile(stream, streamName, contents);
}

void TRLGraphicStorage::LoadFromFile(const QString& fileName)
{
    // A FIFO or a device has no end to read to (and opening a FIFO waits for
    // a writer): only a file is a page file. Checked again once open, in case
    // the name changed hands meanwhile.
    const auto refuseUnlessFile = [&](const struct stat& status) {
        if (!S_ISREG(status.st_mode))
            throw FileError("Cannot read " + fileName.toStdString() + ": it is not a file but "
                            + (S_ISDIR(status.st_mode) ? "a folder" : S_ISFIFO(status.st_mode) ? "a FIFO"
                               : S_ISSOCK(status.st_mode)                                      ? "a socket"
                                                                                               : "a device")
                            + ". Give a saved report page file.");
    };
    struct stat status {};
    if (::stat(QFile::encodeName(fileName).constData(), &status) == 0)
        refuseUnlessFile(status);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(Message(MessageKey::MsgCannotOpenFile, {fileName.toStdString(), file.errorString().toStdString()}));
    if (::fstat(file.handle(), &status) == 0)
        refuseUnlessFile(status);
    LoadFromStream(file, fileName);
}

void TRLGraphicStorage::LoadFromStream(QIODevice& stream, const QString& sourceName)
{
    if (stream.isSequential()) {
        // Page positions need seeking: take the whole stream into memory.
        QByteArray bytes = stream.readAll();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        LoadFromStream(buffer, sourceName);
        return;
    }
    Clear();
    // The pages go into a cache file of their own, which replaces the
    // storage's once the whole page file has been read and checked.
    auto cache = std::make_shared<PageCacheFile>();
    ReadPageFile read = ReadPageFileInto(stream, sourceName, *cache);
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !pages_.storing(pages_.count()); });
        ++generation_;
        pages_.clear();
        handOff_.drain();
        for (const std::int64_t offset : read.offsets)
            pages_.addStored(offset);
        setCount();
        cacheFile_ = std::move(cache);
    }
    properties_.setAll(std::move(read.properties));
    changed_.notify_all();
}

} // namespace relata
