#include "report/PrintContext.h"

#include "report/FieldLookup.h"
#include "report/ReportRecordSource.h"
#include "pagemodel/GraphicSurface.h"
#include "core/HashSlot.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

namespace relata {

PrintContext::PrintContext(ReportDataSources& data, std::string dateText, QString notFoundText)
    : data_(data), dateText_(std::move(dateText)), notFoundText_(std::move(notFoundText))
{
}

void PrintContext::setPage(TRLGraphicSurface& page, int pageNumber)
{
    page_ = &page;
    pageNumber_ = pageNumber;
}

PrintContext::ControlCache& PrintContext::cacheOf(const void* control)
{
    if (2 * (cacheUsed_ + 1) > cache_.size())
        growCache();
    ControlCache& entry = cache_[slotOf(control)];
    if (entry.control == nullptr) {
        entry.control = control;
        ++cacheUsed_;
    }
    return entry;
}

// The control's slot, or the free one where it goes.
std::size_t PrintContext::slotOf(const void* control) const
{
    const std::size_t mask = cache_.size() - 1;
    std::size_t slot = HashSlot(reinterpret_cast<std::uintptr_t>(control), std::countr_zero(cache_.size()));
    while (cache_[slot].control != nullptr && cache_[slot].control != control)
        slot = (slot + 1) & mask;
    return slot;
}

void PrintContext::growCache()
{
    const std::vector<ControlCache> entries =
        std::exchange(cache_, std::vector<ControlCache>(std::max<std::size_t>(64, 2 * cache_.size())));
    for (const ControlCache& entry : entries) {
        if (entry.control != nullptr)
            cache_[slotOf(entry.control)] = entry;
    }
}

FieldBinding PrintContext::bindField(const void* control, std::string_view controlName, std::string_view dataSource,
                                     std::string_view dataField)
{
    ControlCache& cache = cacheOf(control);
    if (cache.bound)
        return cache.binding;
    if (!dataSource.empty()) {
        const QString name = QString::fromUtf8(controlName.data(), static_cast<qsizetype>(controlName.size()));
        const QString source = QString::fromUtf8(dataSource.data(), static_cast<qsizetype>(dataSource.size()));
        ReportRecordSource& records = requireDataSource(data_, source, name, notFoundText_);
        const QString field = QString::fromUtf8(dataField.data(), static_cast<qsizetype>(dataField.size()));
        const int index = requireField(records, field, name, notFoundText_);
        cache.binding = {&records, index, records.isNumeric(index)};
    }
    cache.bound = true;
    return cache.binding;
}

int PrintContext::blankWidth(const void* control)
{
    ControlCache& cache = cacheOf(control);
    if (cache.blankWidth < 0)
        cache.blankWidth = page_->TextWidth(" ");
    return cache.blankWidth;
}

} // namespace relata
