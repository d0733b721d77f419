/*
 * Completes the page file's name and words a start-up error.
 */
#include "export/PriceListExportTexts.h"

#include "core/Exception.h"
#include "core/OutputTable.h"

#include <QFileInfo>

namespace relata {

QString PriceListOutputName(const QString& output)
{
    // A suffix of any kind counts: "lista.v2" stays as it is.
    if (output.isEmpty() || !QFileInfo(output).suffix().isEmpty())
        return output;
    return output + PageFileOutput().extensions.value(0);
}

QString StartupErrorText(const std::exception& error)
{
    const QString message = QString::fromUtf8(error.what());
    // Exceptions from outside this hierarchy have no className(), so their message stands alone.
    if (const auto* exception = dynamic_cast<const Exception*>(&error))
        return QString::fromLatin1(exception->className()) + QStringLiteral(": ") + message;
    return message;
}

} // namespace relata
