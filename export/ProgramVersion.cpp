#include "export/ProgramVersion.h"

namespace relata {

QString ProgramVersion()
{
    return QStringLiteral(RELATA_VERSION); // from the project's version in the build
}

QString VersionText(const QString& program)
{
    return QStringLiteral("%1 (Lista de Preços) %2\n").arg(program, ProgramVersion());
}

} // namespace relata
