/*
 * Turns the outcome of one page build into an error box, a silent false or an open preview; the
 * report overload only wraps its build in a lambda, so both share this path.
 */
#include "windows/ShowPreview.h"

#include "windows/BuildProgressWindow.h"
#include "windows/MessageBoxes.h"
#include "windows/PreviewDefaults.h"
#include "windows/PreviewForm.h"
#include "report/ReportBuildError.h"
#include "report/Report.h"

#include <exception>
#include <optional>

namespace relata {

bool ShowPreview(const std::string& reportName, const PageBuild& build)
{
    std::shared_ptr<TRLGraphicStorage> pages;
    std::optional<QString> failure;
    try {
        pages = build();
    } catch (const ReportBuildError& error) {
        failure = QString::fromUtf8(error.what());
    } catch (const std::exception& error) {
        // Other standard exceptions get the report's name added by the wrapper; anything not
        // derived from std::exception passes on to the caller.
        failure = QString::fromUtf8(ReportBuildError(reportName, error).what());
    }
    if (failure) {
        ShowMessage(nullptr, ApplicationTitle(), *failure, MessageKind::Error);
        return false;
    }
    if (!pages)
        return false;
    OpenPreviewWindow(pages, PreviewDefaults());
    return true;
}

bool ShowPreview(TRLReport& report, ReportDataSources& data)
{
    return ShowPreview(report.Name, [&]() -> std::shared_ptr<TRLGraphicStorage> {
        BuildProgressWindow progress; // closed by the build, whatever its end
        // A false result becomes a null pointer, which the other overload takes as cancelled.
        return report.BuildPages(data, progress) ? report.Pages() : nullptr;
    });
}

} // namespace relata
