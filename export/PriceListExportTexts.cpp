#include "export/PriceListExportTexts.h"

#include "core/Exception.h"

#include <QFileInfo>

namespace relata {

QString PriceListOutputName(const QString& output)
{
    if (output.isEmpty() || !QFileInfo(output).suffix().isEmpty())
        return output;
    return output + QStringLiteral(".rpf");
}

QString StartupErrorText(const std::exception& error)
{
    const QString message = QString::fromUtf8(error.what());
    if (const auto* exception = dynamic_cast<const Exception*>(&error))
        return QString::fromLatin1(exception->className()) + QStringLiteral(": ") + message;
    return message;
}

} // namespace relata
