#pragma once
// INTERIM, until the band engine's BuildPages lands: a plain listing of the
// price list (heading, group headings, one line per product) so that the
// program and its preview can be used. It is removed with its one caller in
// TForm1::buildPages.

namespace relata {

class BuildProgress;
class PriceListData;
class TRLGraphicStorage;

// Appends the pages to storage; false when the progress window was cancelled.
// A missing field raises missingFieldError, as the real build does.
bool InterimBuildPages(PriceListData& data, TRLGraphicStorage& storage, BuildProgress& progress);

} // namespace relata
