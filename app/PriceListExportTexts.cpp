// The texts of the price list's export, apart from its build: the command
// line reads them without the report library (and so without Qt Gui).

#include "app/PriceListExport.h"

#include "pagemodel/OutputTable.h"
#include "platform/Exception.h"

#include <QFileInfo>

namespace relata {

QString PriceListOutputName(const QString& output)
{
    if (output.isEmpty() || !QFileInfo(output).suffix().isEmpty())
        return output;
    return output + PageFileOutput().extensions.value(0);
}

QString StartupErrorText(const std::exception& error)
{
    const QString message = QString::fromUtf8(error.what());
    if (const auto* exception = dynamic_cast<const Exception*>(&error))
        return QString::fromLatin1(exception->className()) + QStringLiteral(": ") + message;
    return message;
}

} // namespace relata
