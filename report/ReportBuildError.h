#pragma once
// A build that failed: the report's name, ": ", the locale text
// LocalePrepareError, a line break and the message of the error that stopped
// it, e.g.
//   RLReport5: Erro durante a preparação do relatório
//   Não encontrado: RLDBText33.DataField "RAZAO_SOCIAL"
// This is the text the build's error box shows. UTF-8.

#include "core/Exception.h"

#include <string_view>

namespace relata {

class ReportBuildError : public Exception {
public:
    ReportBuildError(std::string_view reportName, const std::exception& cause);
    const char* className() const noexcept override { return "EReportBuildError"; }

    // The build stopped because a file of its own could not be written or
    // read (the page cache on a full disk or over a file-size limit), not
    // because of what the data holds: a fault of the output, for a caller
    // that tells the two apart.
    bool causedByFile() const noexcept { return causedByFile_; }

private:
    bool causedByFile_ = false;
};

} // namespace relata
