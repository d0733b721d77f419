#include "windows/ProgressWindow.h"

#include "core/Cp1252.h"
#include "core/Exception.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace relata {

struct ProgressWindow::Impl {
    // Owned here, unless the window it stands over takes it along when it goes.
    QPointer<QDialog> dialog;
    QLabel* label = nullptr;
    QProgressBar* bar = nullptr;
    QPushButton* cancel = nullptr;
    std::function<void()> onCancel;
};

namespace {

void centreOverMainWindow(QDialog& dialog)
{
    QWidget* anchor = QApplication::activeWindow();
    const QRect area = anchor ? anchor->frameGeometry()
                              : (dialog.screen() ? dialog.screen()->availableGeometry() : QRect(0, 0, 800, 600));
    dialog.move(area.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
}

} // namespace

ProgressWindow::ProgressWindow(const std::string& caption, const std::string& label, const std::string& cancelText,
                               bool modal)
    : impl_(std::make_unique<Impl>())
{
    // Over a modal window (the preview runs modally) a window of its own would
    // be blocked, its Cancelar dead: it belongs to the modal window instead.
    auto owned = std::make_unique<QDialog>(QApplication::activeModalWidget(),
                                           Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint
                                               | Qt::CustomizeWindowHint);
    impl_->dialog = owned.get();
    QDialog& dialog = *owned.release(); // deleted by ~ProgressWindow, or with its modal window
    dialog.setWindowTitle(fromCp1252(caption));
    dialog.setFixedSize(393, 129);
    auto* layout = new QVBoxLayout(&dialog); // owned by the dialog, as are the widgets below
    impl_->label = new QLabel(fromCp1252(label), &dialog);
    impl_->bar = new QProgressBar(&dialog);
    impl_->bar->setRange(0, 100);
    impl_->bar->setValue(0);
    impl_->cancel = new QPushButton(fromCp1252(cancelText), &dialog);
    layout->addWidget(impl_->label);
    layout->addWidget(impl_->bar);
    layout->addWidget(impl_->cancel, 0, Qt::AlignHCenter);
    QObject::connect(impl_->cancel, &QPushButton::clicked, &dialog, [this] {
        if (impl_->onCancel)
            impl_->onCancel();
    });
    QObject::connect(&dialog, &QDialog::rejected, &dialog, [this] { // Esc or the window's close box
        if (impl_->onCancel)
            impl_->onCancel();
    });
    if (modal)
        dialog.setWindowModality(Qt::ApplicationModal);
    centreOverMainWindow(dialog);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

ProgressWindow::~ProgressWindow()
{
    std::unique_ptr<QDialog> owned(impl_->dialog.data());
}

void ProgressWindow::SetMaximum(int maximum)
{
    if (maximum < 0)
        throw Exception("Progress bar: the range 0 to " + std::to_string(maximum) + " is not valid.");
    if (!impl_->dialog)
        return;
    impl_->bar->setRange(0, maximum);
    impl_->bar->setValue(0);
}

void ProgressWindow::StepIt()
{
    StepBy(1);
}

void ProgressWindow::StepBy(int steps)
{
    if (steps <= 0 || !impl_->dialog)
        return;
    const long long minimum = impl_->bar->minimum();
    const long long maximum = impl_->bar->maximum();
    long long next = impl_->bar->value() + static_cast<long long>(steps);
    // Past the end the bar starts again from its minimum, as such bars do.
    if (next > maximum)
        next = minimum + (next - maximum - 1) % (maximum - minimum + 1);
    impl_->bar->setValue(static_cast<int>(next));
}

int ProgressWindow::Position() const
{
    return impl_->dialog ? impl_->bar->value() : 0;
}

int ProgressWindow::Maximum() const
{
    return impl_->dialog ? impl_->bar->maximum() : 0;
}

void ProgressWindow::SetLabel(const std::string& label)
{
    if (impl_->dialog)
        impl_->label->setText(fromCp1252(label));
}

void ProgressWindow::OnCancel(std::function<void()> handler)
{
    impl_->onCancel = std::move(handler);
}

void ProgressWindow::ClickCancel()
{
    if (impl_->dialog)
        impl_->cancel->click();
}

} // namespace relata
