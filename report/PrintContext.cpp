/*
 * Holds the state that controls share during a build: the current page, which setPage replaces,
 * and a cache keyed by control address. The first use of a control fills its entry and later
 * records reuse it, so a control must keep its address, field and font throughout.
 */
#include "report/PrintContext.h"

#include "report/FieldLookup.h"
#include "report/ReportRecordSource.h"
#include "pagemodel/GraphicSurface.h"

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

FieldBinding PrintContext::bindField(const void* control, std::string_view controlName, std::string_view dataSource,
                                     std::string_view dataField)
{
    ControlCache& cache = cache_[control];
    if (cache.bound)
        return cache.binding;
    // With no source named, the binding keeps its null source and index -1, and the field name
    // goes unchecked.
    if (!dataSource.empty()) {
        const QString name = QString::fromUtf8(controlName.data(), static_cast<qsizetype>(controlName.size()));
        const QString source = QString::fromUtf8(dataSource.data(), static_cast<qsizetype>(dataSource.size()));
        ReportRecordSource& records = requireDataSource(data_, source, name, notFoundText_);
        const QString field = QString::fromUtf8(dataField.data(), static_cast<qsizetype>(dataField.size()));
        const int index = requireField(records, field, name, notFoundText_);
        cache.binding = {&records, index, records.isNumeric(index)};
    }
    // Set last, so a lookup that throws leaves the entry unbound.
    cache.bound = true;
    return cache.binding;
}

int PrintContext::blankWidth(const void* control)
{
    ControlCache& cache = cache_[control];
    // -1 means not yet measured. The page must be set and the control's font selected before this
    // first call.
    if (cache.blankWidth < 0)
        cache.blankWidth = page_->TextWidth(" ");
    return cache.blankWidth;
}

} // namespace relata
