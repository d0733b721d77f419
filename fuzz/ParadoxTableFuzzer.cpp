// Feeds arbitrary bytes as a Paradox table file to the table import: the
// header checks, then pxlib, then the code-page conversion of every record.
// A refusal with EngineError is expected; anything else (a crash, a
// sanitizer report, a hang, another exception) is a finding. The bytes live
// in a memory file, so nothing is written to disk.

#include "database/DatabaseError.h"
#include "database/ParadoxTable.h"

#include <QString>
#include <QVariant>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = memfd_create("table", 0);
    if (fd < 0)
        std::abort();
    if (size > 0 && write(fd, data, size) != ssize_t(size))
        std::abort();
    try {
        relata::ParadoxTable table(QStringLiteral("/proc/self/fd/%1").arg(fd));
        QVariantList values;
        for (qint64 n = 0; n < table.recordCount(); ++n)
            table.readRecord(n, values);
        (void)table.columns();
    } catch (const relata::EngineError&) {
    }
    close(fd);
    return 0;
}
