#pragma once
// The preview's printer settings command shows Qt's print dialog, which
// offers to print: here it only chooses settings, so it is captioned as the
// command and confirms with "Ok", in the program's language.

class QPrintDialog;

namespace relata {

// Captions dialog as the printer settings: the command's name for its title,
// "Ok" and "Cancelar" (in the current language) for its buttons.
void DressPrinterSettingsDialog(QPrintDialog& dialog);

} // namespace relata
