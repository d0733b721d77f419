/*
 * Copies a file chunk by chunk into a SafeFileWriter, committing only after the source was read
 * without error.
 */
#include "core/SafeFileCopy.h"

#include "core/ProgramMessages.h"
#include "core/SafeFileWriter.h"
#include "core/Exception.h"

#include <QFile>

namespace relata {
namespace {

constexpr qint64 kChunkSize = 1 << 20;

[[noreturn]] void cannotRead(const QFile& source)
{
    throw FileError(Message(MessageKey::MsgCannotOpenFile, {OutputLabel(source.fileName()), source.errorString().toStdString()}));
}

} // namespace

void CopyFileSafely(const QString& source, const QString& target)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        cannotRead(input);
    SafeFileWriter writer(target);
    for (;;) {
        const QByteArray chunk = input.read(kChunkSize);
        // Empty at the end of the source and on a read error alike; input.error() below tells them
        // apart.
        if (chunk.isEmpty())
            break;
        if (writer.file().write(chunk) != chunk.size())
            break; // Commit() gives the system's reason
    }
    // Must come before Commit(), or a partly read source would become the target.
    if (input.error() != QFileDevice::NoError)
        cannotRead(input);
    writer.Commit();
}

} // namespace relata
