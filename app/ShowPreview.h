#pragma once
// The report's ShowPreview: build the pages with the progress window showing,
// then open the preview window on them and wait until it closes.

#include <functional>
#include <memory>
#include <string>

namespace relata {

class BuildProgress;
class TRLGraphicStorage;

// One build of the pages into a storage; false when it was cancelled. Any
// error it throws is a build error.
using PageBuild = std::function<bool(BuildProgress& progress)>;

// Runs build under a progress window. A build error is shown in a box
// ("RLReport5: " LocalePrepareError, then the error's message on a line of
// its own) and gives false, as does a cancelled build; neither opens the
// preview. Otherwise opens the preview on storage with PreviewDefaults() and
// returns true once it has closed.
bool ShowPreview(const std::string& reportName, const std::shared_ptr<TRLGraphicStorage>& storage,
                 const PageBuild& build);

} // namespace relata
