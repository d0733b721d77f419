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

class TRLCustomSaveFilter : public TRLCustomFilter {
public:
    explicit TRLCustomSaveFilter(std::string name = {});
    ~TRLCustomSaveFilter() override;

    QString FileName;
    // With its leading ".", set by each writer: ".pdf", ".htm", ".xls".
    std::string DefaultExtension;
    // Further extensions that a file name may end in for this filter: the web
    // page writer also claims ".html".
    std::vector<std::string> OtherExtensions;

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
    std::unique_ptr<SafeFileWriter> output_;
    QIODevice* device_ = nullptr;
};

} // namespace relata
