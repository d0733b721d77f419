/*
 * Joins a fixed title and the trimmed company name, dropping the dash when nothing remains.
 */
#include "core/DocumentTitle.h"

namespace relata {

QString DocumentTitle(const QString& company)
{
    const QString title = QStringLiteral("Lista de Preços");
    const QString named = company.trimmed();
    return named.isEmpty() ? title : title + QStringLiteral(" - ") + named;
}

} // namespace relata
