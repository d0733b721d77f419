#pragma once
// The thread of a background filter run: it runs the filter's cycle and hands
// the progress steps to the main thread, waiting for each.

#include <QThread>

#include <functional>

namespace relata {

class TFilterThread : public QThread {
public:
    explicit TFilterThread(std::function<void()> cycle) : cycle_(std::move(cycle)) {}

protected:
    void run() override { cycle_(); }

private:
    std::function<void()> cycle_;
};

} // namespace relata
