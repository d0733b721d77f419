/*
 * Composes the message of a failed build and records whether a file error caused it.
 */
#include "report/ReportBuildError.h"

#include "core/LocaleTexts.h"
#include "core/Cp1252.h"

namespace relata {
namespace {

std::string composeMessage(std::string_view reportName, const std::exception& cause)
{
    return std::string(reportName) + ": " + fromCp1252(LocalePrepareError()).toStdString() + "\n" + cause.what();
}

} // namespace

// The cause is only read here, never kept, so it may be destroyed afterwards.
ReportBuildError::ReportBuildError(std::string_view reportName, const std::exception& cause)
    : Exception(composeMessage(reportName, cause)), causedByFile_(dynamic_cast<const FileError*>(&cause) != nullptr)
{
}

} // namespace relata
