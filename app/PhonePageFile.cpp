/*
 * Writes the phone page to a file and words the warning for prices it lacked. The summary returned
 * by the write is what MissingPricesWarning takes.
 */
#include "app/PhonePageFile.h"

#include "pagemodel/ProgramMessages.h"
#include "pagemodel/SafeFileWriter.h"
#include "platform/Exception.h"

namespace relata {

ProductTableSummary WritePhonePageFile(const QString& fileName, const ProductTableHeading& heading,
                                       ProductRowSource& rows, const QLocale& locale)
{
    SafeFileWriter target(fileName);
    ProductTableSummary summary;
    // Only a FileError is reworded to carry the file name; other exceptions, such as those from
    // reading rows, leave unchanged, and both ways skip Commit().
    try {
        summary = ProductPhonePage(heading, locale).write(rows, target.file());
    } catch (const FileError& error) {
        // The page stops at the first refused bytes; the file is never put in place.
        throw FileError(Message(MessageKey::MsgCannotWriteFile, {fileName.toStdString(), error.what()}));
    }
    target.Commit();
    return summary;
}

QString MissingPricesWarning(const QString& fileName, const ProductTableSummary& summary)
{
    // Zero gives an empty string, which callers can test instead of the count.
    if (summary.missingPrices == 0)
        return {};
    return QString::fromStdString(Message(MessageKey::MsgProductPricesMissing,
                                          {fileName.toStdString(), std::to_string(summary.missingPrices)}));
}

} // namespace relata
