#pragma once
// The report's ShowPreview: build the pages (the progress window shows
// meanwhile), then open the preview window on them and wait until it closes.

#include <functional>
#include <memory>
#include <string>

namespace relata {

class ReportDataSources;
class TRLGraphicStorage;
class TRLReport;

// One build: its pages, or none when it was cancelled. A failure throws;
// a ReportBuildError carries the text to show as it stands.
using PageBuild = std::function<std::shared_ptr<TRLGraphicStorage>()>;

// Runs build. A failed build is shown in a box ("RLReport5: " and
// LocalePrepareError, then the error's own message on a line of its own) and
// gives false, as does a cancelled build; neither opens the preview.
// Otherwise opens the preview on the pages with PreviewDefaults() and returns
// true once it has closed.
bool ShowPreview(const std::string& reportName, const PageBuild& build);

// The same for report over data, with the build's progress window.
bool ShowPreview(TRLReport& report, ReportDataSources& data);

} // namespace relata
