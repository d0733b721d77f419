/*
 * Relabels a Qt print dialog in place, finding the buttons by their standard role in every button
 * box below it, so it depends on no particular layout.
 */
#include "windows/PrinterSettingsDialog.h"

#include "core/LocaleTexts.h"
#include "core/Cp1252.h"

#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPushButton>

namespace relata {

void DressPrinterSettingsDialog(QPrintDialog& dialog)
{
    dialog.setWindowTitle(fromCp1252(LocaleConfigurePrinter()));
    for (QDialogButtonBox* buttons : dialog.findChildren<QDialogButtonBox*>()) {
        // button() gives null when this box has no such button.
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(fromCp1252(LocaleOk()));
        if (QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel))
            cancel->setText(fromCp1252(LocaleCancel()));
    }
}

} // namespace relata
