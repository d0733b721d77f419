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
};

} // namespace relata
