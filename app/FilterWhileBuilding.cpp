#include "app/FilterWhileBuilding.h"

#include "filters/CustomFilter.h"
#include "pagemodel/GraphicStorage.h"

namespace relata {

std::shared_ptr<TRLGraphicStorage> RunFilterWhileBuilding(TRLCustomFilter& filter, const PageBuild& build)
{
    // Whatever way the build ends, even by an exception, the filter must
    // stop waiting for pages, and its thread must end before the caller goes
    // on with the filter.
    struct Growth {
        TRLCustomFilter& filter;
        std::shared_ptr<TRLGraphicStorage> storage;
        void end(bool complete)
        {
            if (storage)
                storage->EndGrowing(complete);
            storage.reset();
        }
        ~Growth()
        {
            end(false);
            filter.WaitForRun();
        }
    } growth{filter, nullptr};
    auto pages = build([&](const std::shared_ptr<TRLGraphicStorage>& storage) {
        // The filter alone takes the pages, each once: none needs storing.
        storage->BeginGrowing(TRLGraphicStorage::TakenPages::Dropped);
        growth.storage = storage;
        filter.ProcessPages(storage, 1, -1, true);
    });
    growth.end(pages != nullptr);
    filter.WaitForRun();
    return pages;
}

} // namespace relata
