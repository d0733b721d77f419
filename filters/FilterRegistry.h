#pragma once
// Every live filter, in order of creation: the save and print dialogs build
// their lists from it, and a file name's extension finds its save filter here.

#include <QString>

#include <exception>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace relata {

class TRLCustomFilter;
class TRLCustomSaveFilter;
class TRLCustomPrintFilter;
class TRLGraphicStorage;

class FilterRegistry {
public:
    static FilterRegistry& Instance();

    void Add(TRLCustomFilter* filter);
    void Remove(TRLCustomFilter* filter);
    std::vector<TRLCustomFilter*> Filters() const;
    std::vector<TRLCustomSaveFilter*> SaveFilters() const;
    std::vector<TRLCustomPrintFilter*> PrintFilters() const;

private:
    mutable std::mutex mutex_;
    std::vector<TRLCustomFilter*> filters_;
};

// Whether filter's default extension, or one of its other extensions,
// equals the file name's (from its last "."), without regard to letter case.
bool ClaimsExtension(const TRLCustomSaveFilter& filter, const QString& fileName);

// The first registered save filter whose default extension, or one of its
// other extensions, equals the file name's (from its last "."), without regard
// to letter case; none otherwise. A filter whose output the table of outputs
// writes only when chosen (the PDF for sending) is passed over.
TRLCustomSaveFilter* SaveFilterByExtension(const QString& fileName);

// The filter description for a file chooser: "Documento PDF (*.pdf)|*.pdf".
std::string SaveFilterDescription(const TRLCustomSaveFilter& filter);

// Prints pages through printFilter, or through the default print filter when
// none is given, then as ProcessPages; onBackgroundEnd, when given, goes to
// that filter's OnBackgroundRunEnd.
void PrintPages(const std::shared_ptr<TRLGraphicStorage>& storage, TRLCustomPrintFilter* printFilter, int firstPage,
                int lastPage, bool inBackground, std::function<void(std::exception_ptr)> onBackgroundEnd = {});

// The printer output installs the maker of the default print filter; until
// then printing without a filter is refused with a clear message.
void SetDefaultPrintFilterFactory(std::function<std::unique_ptr<TRLCustomPrintFilter>()> factory);
// Frees the default print filter, at program end.
void ReleaseDefaultPrintFilter();

} // namespace relata
