#pragma once
// What the preview's send command does: write every page as the PDF for
// sending into a folder of its own in the user's cache folder (SendCache.h),
// where it outlives the program for a mail program that reads it late, and
// hand it to the desktop's mail program (xdg-email, from xdg-utils). When no mail program answers, the user
// is told so and offered the save dialog with the PDF for sending chosen.

#include <QDate>
#include <QString>

#include <memory>
#include <string>

class QWidget;

namespace relata {

class TRLGraphicStorage;
class TRLPDFFilter;
class TRLCustomSaveFilter;

// Makes the PDF writer for sending (content streams compressed, fonts
// embedded, named "PDF for sending (compact)" in the user's language) and
// makes it the one the send command uses. Made after the plain PDF writer, it
// comes after it in the save dialog's list and is never chosen by a ".pdf"
// name alone.
std::unique_ptr<TRLPDFFilter> CreateSendFilter(std::string name);

// The writer CreateSendFilter made, while it lives; none otherwise.
TRLCustomSaveFilter* SendFilter();

// The company the message's subject names (Windows-1252); the program sets it
// from its data, as the pages do not carry it.
void SetSendCompany(const std::string& company);

// "lista-de-precos-2026-12-15.pdf": the title (Windows-1252) in lower-case
// ASCII letters and digits joined by "-", or "lista-de-precos" when nothing of
// it is left, then the date in ISO form.
QString SendFileName(const std::string& title, QDate date);

// "Lista de Preços - COMPANY", or "Lista de Preços" without a company.
QString SendSubject();

// The whole send path; errors are shown in a box.
void RunSendPath(QWidget* parent, const std::shared_ptr<TRLGraphicStorage>& storage);

} // namespace relata
