#pragma once
// A filter run that follows a build: the filter takes each page on a thread
// of its own as soon as the band engine has finished it, so that building and
// writing (or printing) share the machine's cores, and a printer gets each
// job as soon as its last page is built rather than after the whole list.
// The pages, their order and the output are those of a build followed by a
// run over the built pages.

#include "app/PriceListReport.h"

#include <functional>
#include <memory>

namespace relata {

class TRLCustomFilter;
class TRLGraphicStorage;

// A build that hands its storage to beforeBuild before its first page and
// returns the built pages, or none when it failed or was cancelled (its
// message then written).
using PageBuild = std::function<std::shared_ptr<TRLGraphicStorage>(const PageStorageHook& beforeBuild)>;

// Runs filter over every page build makes, while it makes them, and returns
// once both have ended: the built storage, or none when the build did not
// complete, in which case the filter kept no output. The filter's own error,
// if it had one, is its LastBackgroundError(). The storage keeps the run's
// properties and page count, not the pages the filter took before they had
// to be stored: asking for those again fails (TakenPages::Dropped).
std::shared_ptr<TRLGraphicStorage> RunFilterWhileBuilding(TRLCustomFilter& filter, const PageBuild& build);

} // namespace relata
