#pragma once
// Progress displays that cancel a writer's run as a page is reported done:
// after the first page, or after any page counted from 1.

#include "filters/FilterProgress.h"

#include <functional>
#include <string>

namespace relata::testing {

// Asks to cancel as page number step of the run is reported done.
class CancelOnStep : public FilterProgress {
public:
    explicit CancelOnStep(int step) : cancelAt_(step) {}
    void open(const std::string&, std::function<void()> onCancel) override { cancel_ = std::move(onCancel); }
    void init(int) override {}
    void step() override
    {
        if (++steps_ == cancelAt_)
            cancel_();
    }
    void close() override {}

private:
    std::function<void()> cancel_;
    int cancelAt_;
    int steps_ = 0;
};

// Asks to cancel as the first page is reported done.
class CancelOnFirstStep : public CancelOnStep {
public:
    CancelOnFirstStep() : CancelOnStep(1) {}
};

} // namespace relata::testing
