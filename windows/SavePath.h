#pragma once
// What the preview's save command does: reset the shared save settings,
// propose a file name, show the save dialog, settle the format from the file
// name and write the pages through the chosen save filter, or the page file.

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace relata {

class TRLCustomSaveFilter;
class TRLGraphicStorage;
struct TRLSaveParams;

// The title (Windows-1252) trimmed, without the characters a file name cannot
// hold, made absolute against the current folder; empty for an empty title.
QString ProposeSaveFileName(const std::string& title);

struct SaveTarget {
    QString fileName;
    TRLCustomSaveFilter* filter = nullptr; // none: the page file (or a product table)
    int productTable = -1;                 // an index into ProductTableOutputs(), or -1 for the pages
    friend bool operator==(const SaveTarget&, const SaveTarget&) = default;
};

// The extension decides the format: the selected save filter when it claims
// it (two writers may share one, as the two PDF kinds do), else the first
// save filter that claims it, else the page file. A name without extension
// gets the selected format's.
// A product table chosen (selectedTable, an index into ProductTableOutputs())
// takes a name with one of its extensions or none (which gets its first);
// otherwise a name whose extension a product table claims (".xlsx") goes to
// it, whatever is chosen.
SaveTarget SettleSaveFormat(const QString& fileName, TRLCustomSaveFilter* selected, int selectedTable = -1);

// Writes the pages params asks for; a filter's run clamps the range and may
// go to the background (onBackgroundEnd then hears how it ended), the page
// file always holds every page. A product table is written from the
// program's data instead, with its progress window, and may go to the
// background too (onBackgroundEnd hears its failure, onBackgroundWarning its
// warning). Throws. Returns the warning of a product table's run in the
// foreground (empty when none).
QString SavePages(const std::shared_ptr<TRLGraphicStorage>& storage, TRLSaveParams& params,
                  std::function<void(std::exception_ptr)> onBackgroundEnd = {},
                  std::function<void(const QString&)> onBackgroundWarning = {});

// The whole save path with SharedSaveParams(); errors are shown in a box.
// preselected, when given, becomes the format the dialog opens with (and so
// the one kept for the next save).
void RunSavePath(QWidget* parent, const std::shared_ptr<TRLGraphicStorage>& storage,
                 TRLCustomSaveFilter* preselected = nullptr);

// Every page of the storage written already by filter into fileName, such as
// the PDF the send command made.
struct WrittenPages {
    TRLCustomSaveFilter* filter = nullptr;
    QString fileName;
};

// The save path offering pages written already: their writer is the format
// the dialog opens with, their file's name (in the current folder) the name
// proposed; kept with every page, the file is copied to the name chosen
// instead of being written again.
void RunSavePath(QWidget* parent, const std::shared_ptr<TRLGraphicStorage>& storage, const WrittenPages& written);

} // namespace relata
