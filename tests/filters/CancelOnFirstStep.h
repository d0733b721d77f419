#pragma once
// A progress display that cancels a writer's run after its first page.

#include "filters/FilterProgress.h"

#include <functional>
#include <string>

namespace relata::testing {

// Asks to cancel as the first page is reported done.
class CancelOnFirstStep : public FilterProgress {
public:
    void open(const std::string&, std::function<void()> onCancel) override { cancel_ = std::move(onCancel); }
    void init(int) override {}
    void step() override { cancel_(); }
    void close() override {}

private:
    std::function<void()> cancel_;
};

} // namespace relata::testing
