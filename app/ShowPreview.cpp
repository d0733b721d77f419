/*
 * Runs the build inside a scope that owns the progress window, then chooses one of three ends by
 * what the build left behind: an error box, a silent return, or the preview, which blocks until
 * closed.
 */
#include "app/ShowPreview.h"

#include "app/BuildProgress.h"
#include "app/MessageBoxes.h"
#include "app/PreviewDefaults.h"
#include "app/PreviewForm.h"
#include "pagemodel/LocaleTexts.h"
#include "platform/Cp1252.h"

#include <exception>
#include <optional>

namespace relata {

bool ShowPreview(const std::string& reportName, const std::shared_ptr<TRLGraphicStorage>& storage,
                 const PageBuild& build)
{
    std::optional<QString> buildError;
    bool built = false;
    {
        BuildProgress progress; // closes before any box or the preview shows
        try {
            // A build that returned true still counts as cancelled if the progress window was
            // cancelled meanwhile.
            built = build(progress) && !progress.Canceled();
        } catch (const std::exception& error) {
            // The text is copied because the exception ends with this handler.
            buildError = QString::fromUtf8(error.what());
        }
    }
    if (buildError) {
        ShowMessage(nullptr, ApplicationTitle(),
                    QString::fromStdString(reportName) + QStringLiteral(": ") + fromCp1252(LocalePrepareError())
                        + u'\n' + *buildError,
                    MessageKind::Error);
        return false;
    }
    if (!built)
        return false;
    OpenPreviewWindow(storage, PreviewDefaults());
    return true;
}

} // namespace relata
