/*
 * Picks the display for a run's progress from two stored factories, one set explicitly and one for
 * windows, and falls back to a display that shows nothing. Both factories are read and replaced
 * under factoryMutex.
 */
#include "filters/FilterProgress.h"

#include "platform/ApplicationEvents.h"
#include "core/Exception.h"

#include <mutex>

namespace relata {
namespace {

class NoProgress : public FilterProgress {
public:
    void open(const std::string&, std::function<void()>) override {}
    void init(int pageCount) override
    {
        // Zero passes: a range from 1 to 0 counts 0 - 1 + 1 = 0 pages.
        if (pageCount < 0)
            throw Exception("Progress: the range 0 to " + std::to_string(pageCount) + " is not valid.");
    }
    void step() override {}
    void close() override {}
};

std::mutex factoryMutex;
FilterProgressFactory& factory()
{
    static FilterProgressFactory instance;
    return instance;
}

FilterProgressFactory& windowFactory()
{
    static FilterProgressFactory instance;
    return instance;
}

} // namespace

std::unique_ptr<FilterProgress> MakeFilterProgress()
{
    // Copied under the lock but called after it, so a factory that itself sets a factory does not
    // block on the mutex.
    FilterProgressFactory chosen;
    {
        std::lock_guard lock(factoryMutex);
        chosen = factory() ? factory() : (WindowsAvailable() ? windowFactory() : nullptr);
    }
    if (chosen)
        return chosen();
    return std::make_unique<NoProgress>();
}

void SetFilterProgressFactory(FilterProgressFactory newFactory)
{
    std::lock_guard lock(factoryMutex);
    factory() = std::move(newFactory);
}

void SetWindowFilterProgressFactory(FilterProgressFactory newFactory)
{
    std::lock_guard lock(factoryMutex);
    windowFactory() = std::move(newFactory);
}

} // namespace relata
