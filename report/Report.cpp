/*
 * Runs one build from start to end, moving the state from building to ready or not built, and
 * wraps a failure with the report's name.
 */
#include "report/Report.h"

#include "report/BandEngine.h"
#include "report/BuildProgress.h"
#include "report/ReportBuildError.h"

namespace relata {

TRLReport::TRLReport(std::string name)
    : TRLBandContainer(std::move(name)), pages_(TRLGraphicStorage::Create())
{
    Font.name = "Arial";
    Font.charset = 1;
    Font.height = -13;
    Font.size = 10;
}

TRLReport::~TRLReport() = default;

bool TRLReport::BuildPages(ReportDataSources& data, BuildProgress& progress)
{
    try {
        pages_->Clear();
        state_ = rsBuilding;
        BandEngine engine(*this, data, progress, *pages_, state_);
        const bool built = engine.run();
        // A cancelled build ends as not built, although its finished pages remain stored.
        state_ = built ? rsReady : rsNotBuilt;
        progress.finish();
        return built;
    } catch (const std::exception& error) {
        // State and progress are settled before the throw, since nothing after it runs.
        state_ = rsNotBuilt;
        progress.finish();
        throw ReportBuildError(Name, error);
    }
}

} // namespace relata
