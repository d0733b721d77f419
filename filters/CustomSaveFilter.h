#pragma once
// A filter that writes a file. The file is written under a temporary name
// beside the target and replaces it only when the run ends with its whole
// document; after an error, or a cancel before the last page (a document of
// the pages done so far would pass for the whole list), the target the user
// had is left untouched and nothing of the run stays behind.

#include "filters/CustomFilter.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

class QIODevice;

namespace relata {

class SafeFileWriter;
struct OutputEntry;
struct WriterOptions;

class TRLCustomSaveFilter : public TRLCustomFilter {
public:
    explicit TRLCustomSaveFilter(std::string name = {}, FilterListing listing = FilterListing::Listed);
    // A writer for one run: unlisted, writing options' file name, with its
    // progress shown as options say.
    explicit TRLCustomSaveFilter(const WriterOptions& options);
    ~TRLCustomSaveFilter() override;

    QString FileName;
    // With its leading ".", taken by each writer from its output's entry in
    // the table of outputs: ".pdf", ".htm", ".xls".
    std::string DefaultExtension;
    // Further extensions that a file name may end in for this filter: the web
    // page writer also claims ".html".
    std::vector<std::string> OtherExtensions;

    // The output this filter writes (OutputTable()), or none for a filter
    // outside the table (one a test makes).
    const OutputEntry* TableEntry() const { return entry_; }
    // Makes this filter the writer of the output named name: its extensions
    // become the entry's.
    void WriteOutput(const QString& name);

    // The next runs write into device (open for writing, kept open and owned
    // by the caller) instead of a file named FileName: a print job that takes
    // the bytes as they come. None goes back to FileName.
    void WriteInto(QIODevice* device) { device_ = device; }

protected:
    // Creates the output for FileName; throws FileError naming it when it
    // cannot be created.
    QIODevice& CreateOutput();
    QIODevice& Output();
    // True while EndDocument ends a run whose output is thrown away: one
    // failing, or cut short by a cancel. A writer then skips completing its
    // document.
    bool DiscardingOutput() const { return RunFailing() || RunCancelled(); }
    // Closes the output: it replaces FileName unless DiscardingOutput(), in
    // which case it is thrown away.
    void CloseOutput();
    // Throws the output away, leaving FileName as it was: for a writer whose
    // document cannot be finished.
    void DiscardOutput();

private:
    std::unique_ptr<SafeFileWriter> writer_;
    QIODevice* device_ = nullptr;
    const OutputEntry* entry_ = nullptr;
};

} // namespace relata
