#include "report/PrintContext.h"

#include "report/FieldLookup.h"
#include "report/ReportRecordSource.h"
#include "pagemodel/GraphicSurface.h"

#include <algorithm>
#include <bit>
#include <cstdint>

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
    for (;;) {
        if (2 * (cacheUsed_ + 1) > cache_.size()) {
            std::vector<ControlCache> entries(std::max<std::size_t>(64, 2 * cache_.size()));
            std::swap(entries, cache_);
            cacheUsed_ = 0;
            for (ControlCache& entry : entries) {
                if (entry.control != nullptr)
                    cacheOf(entry.control) = entry;
            }
        }
        const std::size_t mask = cache_.size() - 1;
        // Fibonacci hashing (the product's top bits): controls allocated one
        // after the other spread out.
        const int bits = std::countr_zero(cache_.size());
        std::size_t slot = static_cast<std::size_t>(std::uint64_t{reinterpret_cast<std::uintptr_t>(control)}
                                                    * std::uint64_t{0x9E3779B97F4A7C15} >> (64 - bits)) & mask;
        for (;; slot = (slot + 1) & mask) {
            ControlCache& entry = cache_[slot];
            if (entry.control == control)
                return entry;
            if (entry.control == nullptr) {
                entry.control = control;
                ++cacheUsed_;
                return entry;
            }
        }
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
