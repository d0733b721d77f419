#pragma once
// Pressing Cancelar in the progress window of a save or print run with the
// mouse, as the user would. The click goes through the window system, where
// a modal window (the preview) blocks the windows that are not its own, so a
// test sees what the user sees; include this before anything that brings in
// QTest.

#if defined(QTESTMOUSE_H) && !defined(QTEST_QPA_MOUSE_HANDLING)
#error "include tests/support/ProgressWindowTestSupport.h before QTest"
#endif
#ifndef QTEST_QPA_MOUSE_HANDLING
#define QTEST_QPA_MOUSE_HANDLING
#endif

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace relata::testing {

// The Cancelar button of a save or print progress window on the screen, or none.
inline QPushButton* progressCancelButton()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const QString title = window->windowTitle();
        if (!window->isVisible() || !(title.startsWith(QString::fromUtf8("Salvando")) || title.startsWith("Imprimindo")))
            continue;
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("Cancelar"))
                return button;
        }
    }
    return nullptr;
}

// Presses Cancelar with the mouse once a progress window is up and ready
// says so; counts the presses.
class CancelPresser {
public:
    explicit CancelPresser(std::function<bool()> ready = [] { return true; }) : ready_(std::move(ready))
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QPushButton* cancel = progressCancelButton();
            if (!cancel || !ready_())
                return;
            timer_.stop();
            QTest::mouseClick(cancel, Qt::LeftButton);
            ++presses;
        });
        timer_.start();
    }
    int presses = 0;

private:
    std::function<bool()> ready_;
    QTimer timer_;
};

} // namespace relata::testing
