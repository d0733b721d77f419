#include "filters/FilterProgress.h"

#include "pagemodel/LocaleTexts.h"
#include "platform/Exception.h"
#include "platform/ProgressWindow.h"

#include <mutex>

namespace relata {
namespace {

// The pack's progress dialog: caption, "Wait...", a bar and "Cancel".
class WindowProgress : public FilterProgress {
public:
    void Open(const std::string& caption, std::function<void()> onCancel) override
    {
        window_ = std::make_unique<ProgressWindow>(caption, LocaleWait(), LocaleCancel());
        window_->OnCancel(std::move(onCancel));
    }
    void Init(int pageCount) override { window_->SetMaximum(pageCount); }
    void Step() override
    {
        window_->StepIt();
        ProgressWindow::ProcessMessages();
    }
    void Close() override { window_.reset(); }

private:
    std::unique_ptr<ProgressWindow> window_;
};

class NoProgress : public FilterProgress {
public:
    void Open(const std::string&, std::function<void()>) override {}
    void Init(int pageCount) override
    {
        if (pageCount < 0)
            throw Exception("Progress: the range 0 to " + std::to_string(pageCount) + " is not valid.");
    }
    void Step() override {}
    void Close() override {}
};

std::mutex factoryMutex;
FilterProgressFactory& factory()
{
    static FilterProgressFactory instance;
    return instance;
}

} // namespace

std::unique_ptr<FilterProgress> MakeFilterProgress()
{
    {
        std::lock_guard lock(factoryMutex);
        if (factory())
            return factory()();
    }
    if (ProgressWindow::WindowsAvailable())
        return std::make_unique<WindowProgress>();
    return std::make_unique<NoProgress>();
}

void SetFilterProgressFactory(FilterProgressFactory newFactory)
{
    std::lock_guard lock(factoryMutex);
    factory() = std::move(newFactory);
}

} // namespace relata
