#pragma once
// Small pieces the print and save dialogs share.

#include <string>

class QDialog;
class QDialogButtonBox;
class QString;

namespace relata {

// A locale text (Windows-1252) as a field label: "Nome:".
QString WithColon(const std::string& text);

// The dialog's accept button, captioned acceptText and named acceptName, and
// "Cancelar", wired to its accept() and reject().
QDialogButtonBox* AcceptCancelButtons(QDialog& dialog, const std::string& acceptText, const char* acceptName);

} // namespace relata
