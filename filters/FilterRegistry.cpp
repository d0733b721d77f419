/*
 * Keeps the list of live filters, finds a save filter by a file name's extension, and starts print
 * runs. Listed filters add and remove themselves from their constructor and destructor, so the
 * registry holds plain pointers and owns none. The default print filter is apart from that list:
 * it is owned here, made by an installed factory on the first print that names no filter, and then
 * used again.
 */
#include "filters/FilterRegistry.h"

#include "filters/CustomPrintFilter.h"
#include "filters/CustomSaveFilter.h"
#include "core/ProgramMessages.h"
#include "core/TextUtils.h"
#include "core/Exception.h"
#include "core/OutputTable.h"

#include <algorithm>

namespace relata {
namespace {

// mutex guards both the factory and the filter made from it.
struct DefaultPrintFilter {
    std::mutex mutex;
    std::function<std::unique_ptr<TRLCustomPrintFilter>()> factory;
    std::unique_ptr<TRLCustomPrintFilter> filter;
};

DefaultPrintFilter& defaultPrintFilter()
{
    static DefaultPrintFilter instance;
    return instance;
}

} // namespace

FilterRegistry& FilterRegistry::Instance()
{
    static FilterRegistry* instance = new FilterRegistry; // outlives every filter, static ones included
    return *instance;
}

void FilterRegistry::Add(TRLCustomFilter* filter)
{
    std::lock_guard lock(mutex_);
    filters_.push_back(filter);
}

void FilterRegistry::Remove(TRLCustomFilter* filter)
{
    std::lock_guard lock(mutex_);
    filters_.erase(std::remove(filters_.begin(), filters_.end(), filter), filters_.end());
}

std::vector<TRLCustomFilter*> FilterRegistry::Filters() const
{
    std::lock_guard lock(mutex_);
    // A copy, so callers walk the list without holding the lock; it does not keep the filters in
    // it alive.
    return filters_;
}

std::vector<TRLCustomSaveFilter*> FilterRegistry::SaveFilters() const
{
    std::vector<TRLCustomSaveFilter*> result;
    for (TRLCustomFilter* filter : Filters()) {
        // The kind is tested at each query, not in Add: Add runs inside the base constructor, when
        // the object is not yet a save or print filter to dynamic_cast.
        if (auto* save = dynamic_cast<TRLCustomSaveFilter*>(filter))
            result.push_back(save);
    }
    return result;
}

std::vector<TRLCustomPrintFilter*> FilterRegistry::PrintFilters() const
{
    std::vector<TRLCustomPrintFilter*> result;
    for (TRLCustomFilter* filter : Filters()) {
        if (auto* print = dynamic_cast<TRLCustomPrintFilter*>(filter))
            result.push_back(print);
    }
    return result;
}

bool ClaimsExtension(const TRLCustomSaveFilter& filter, const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    // Both sides go through FixExtension and lower case, so they are compared in the same form.
    // For "list.old.PDF" the part taken is ".PDF", which meets a claim of ".pdf".
    const QString extension = QString::fromStdString(FixExtension(fileName.mid(dot).toStdString()));
    std::vector<std::string> claimed = filter.OtherExtensions;
    claimed.insert(claimed.begin(), filter.DefaultExtension);
    for (const std::string& claim : claimed) {
        const QString own = QString::fromStdString(FixExtension(claim));
        // A claim that comes out empty matches nothing.
        if (!own.isEmpty() && QString::localeAwareCompare(own.toLower(), extension.toLower()) == 0)
            return true;
    }
    return false;
}

TRLCustomSaveFilter* SaveFilterByExtension(const QString& fileName)
{
    for (TRLCustomSaveFilter* filter : FilterRegistry::Instance().SaveFilters()) {
        // An output written only when chosen (the PDF for sending) is never
        // picked by its extension.
        if (const OutputEntry* output = filter->TableEntry(); output && !output->extensionDecides)
            continue;
        if (ClaimsExtension(*filter, fileName))
            return filter;
    }
    return nullptr;
}

std::string SaveFilterDescription(const TRLCustomSaveFilter& filter)
{
    return filter.ListCaption() + " (*" + filter.DefaultExtension + ")|*" + filter.DefaultExtension;
}

void PrintPages(const std::shared_ptr<TRLGraphicStorage>& storage, TRLCustomPrintFilter* printFilter, int firstPage,
                int lastPage, bool inBackground, std::function<void(std::exception_ptr)> onBackgroundEnd)
{
    if (!printFilter) {
        DefaultPrintFilter& fallback = defaultPrintFilter();
        // Held only while the filter is found or made; it is released before ProcessPages, so a
        // long foreground print does not block the other users of the fallback.
        std::lock_guard lock(fallback.mutex);
        if (!fallback.filter) {
            if (!fallback.factory)
                throw Exception(MessageText(MessageKey::MsgPrintingNotAvailable));
            fallback.filter = fallback.factory();
        }
        printFilter = fallback.filter.get();
    }
    // Must come before ProcessPages, which takes the handler out as its first step. With none
    // given, a handler set on the filter earlier stays in place.
    if (onBackgroundEnd)
        printFilter->OnBackgroundRunEnd(std::move(onBackgroundEnd));
    printFilter->ProcessPages(storage, firstPage, lastPage, inBackground);
}

void SetDefaultPrintFilterFactory(std::function<std::unique_ptr<TRLCustomPrintFilter>()> factory)
{
    DefaultPrintFilter& fallback = defaultPrintFilter();
    std::lock_guard lock(fallback.mutex);
    // A default filter already made stays in use; the new factory counts only once that filter has
    // been released.
    fallback.factory = std::move(factory);
}

void ReleaseDefaultPrintFilter()
{
    DefaultPrintFilter& fallback = defaultPrintFilter();
    std::lock_guard lock(fallback.mutex);
    // The factory stays, so a later print without a filter makes a new one.
    fallback.filter.reset();
}

} // namespace relata
