#pragma once
// A data source or field that a report names and its data does not have,
// found while the pages are built. The build wraps it in a ReportBuildError,
// which shows its message; the report's own type keeps the band engine free
// of the database layer whose errors it once borrowed. UTF-8.

#include "core/Exception.h"

namespace relata {

class ReportDataError : public Exception {
public:
    using Exception::Exception;
    const char* className() const noexcept override { return "EReportDataError"; }
};

} // namespace relata
