/*
 * Builds label texts and the button row for dialogs, converting locale texts from Windows-1252 to
 * QString on the way.
 */
#include "windows/DialogParts.h"

#include "core/LocaleTexts.h"
#include "core/Cp1252.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace relata {

QString WithColon(const std::string& text)
{
    return fromCp1252(text) + QLatin1Char(':');
}

QDialogButtonBox* AcceptCancelButtons(QDialog& dialog, const std::string& acceptText, const char* acceptName)
{
    // The box is a child of the dialog, which deletes it; the caller only has to place it in a
    // layout.
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* accept = buttons->addButton(fromCp1252(acceptText), QDialogButtonBox::AcceptRole);
    accept->setObjectName(QString::fromLatin1(acceptName));
    accept->setDefault(true);
    QPushButton* cancel = buttons->addButton(fromCp1252(LocaleCancel()), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    // The roles given above decide which signal a button raises: AcceptRole leads to accepted,
    // RejectRole to rejected.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

} // namespace relata
