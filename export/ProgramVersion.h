#pragma once
// The version of the programs, as the build gives it.

#include <QString>

namespace relata {

// "0.6"
QString ProgramVersion();

// What --version prints: "listaprecos (Lista de Preços) 0.6" and a line end.
QString VersionText(const QString& program);

} // namespace relata
