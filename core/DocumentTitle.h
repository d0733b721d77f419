#pragma once
// What the program calls a price list where its pages do not show: the
// subject of one sent by mail and the title of its print jobs, which the
// print queue lists.

#include <QString>

namespace relata {

// "Lista de Preços - COMPANY", or "Lista de Preços" for a company that is
// empty or only blanks.
QString DocumentTitle(const QString& company);

} // namespace relata
