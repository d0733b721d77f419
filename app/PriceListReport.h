#pragma once
// The price list: its report template RLReport5 and its build from the
// shop's data.
//
//   PriceListData data;
//   data.open();                                  // start-up errors: EngineError, DatabaseError
//   BuildProgressWindow progress;                 // or ConsoleBuildProgress
//   auto pages = BuildPriceList(data, progress);  // nullptr: cancelled
//   // build errors: ReportBuildError, whose what() is the text to show

#include <QDate>

#include <functional>
#include <memory>
#include <optional>

namespace relata {

class BuildProgress;
class PriceListData;
class TRLGraphicStorage;
class TRLReport;

// The template: an A4 portrait page with 5 mm margins over DsConsulta; the
// page heading RLBand13 (frame, company name, title, date, page number); the
// group RLGroup3 keyed by grupo, with its heading RLBand14 (group name and
// column captions on a grey bar) and its line RLBand15 (code, name, bar code,
// unit, reference, price).
std::unique_ptr<TRLReport> CreateRLReport5();

// Builds RLReport5 over data (opened) and returns its pages, or nullptr when
// progress cancelled the build. buildDate fixes the date the pages show
// (for pages that must compare equal); by default it is today. Throws
// ReportBuildError. beforeBuild, when given, receives the storage the pages
// will go to before the first is built, for a consumer that takes them
// while they are built.
using PageStorageHook = std::function<void(const std::shared_ptr<TRLGraphicStorage>&)>;
std::shared_ptr<TRLGraphicStorage> BuildPriceList(PriceListData& data, BuildProgress& progress,
                                                  std::optional<QDate> buildDate = std::nullopt,
                                                  const PageStorageHook& beforeBuild = {});

} // namespace relata
