/*
 * Picks a job's title from the storage first, then from one process-wide value that a mutex
 * guards, then from a fixed name.
 */
#include "filters/print/PrintJobTitle.h"

#include "pagemodel/GraphicStorage.h"

#include <mutex>

namespace relata {
namespace {

struct SetTitle {
    std::mutex lock;
    std::string title;
};

SetTitle& setTitle()
{
    // Built on first use, so even a call during another file's static initialization finds the
    // lock constructed.
    static SetTitle value;
    return value;
}

} // namespace

void SetPrintJobTitle(const std::string& title)
{
    SetTitle& set = setTitle();
    const std::lock_guard<std::mutex> guard(set.lock);
    set.title = title;
}

std::string PrintJobTitle(const TRLGraphicStorage* storage)
{
    if (storage && !storage->Title().empty())
        return storage->Title();
    SetTitle& set = setTitle();
    const std::lock_guard<std::mutex> guard(set.lock);
    return set.title.empty() ? std::string("Relata") : set.title;
}

} // namespace relata
