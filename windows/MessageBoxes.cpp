#include "windows/MessageBoxes.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include <algorithm>

namespace relata {
namespace {

MessageInterceptor& interceptor()
{
    static MessageInterceptor current;
    return current;
}

QuestionInterceptor& questionInterceptor()
{
    static QuestionInterceptor current;
    return current;
}

QMessageBox::Icon iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Error: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// Window managers draw a title in a bold face between the window's icon and its
// buttons (minimise, maximise, close), each about a title line high and square;
// a box only as wide as its text would show "lista...cos".
constexpr int kTitleBarItems = 4;
constexpr int kTitleBarPadding = 2 * 16;

int titleBarWidth(const QString& title)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int item = std::max(24, metrics.height() + 10);
    return metrics.horizontalAdvance(title) + kTitleBarItems * item + kTitleBarPadding;
}

// The box sizes itself from its layout when it is shown, so the room goes in
// there: a row as wide as the title bar needs.
void widenForTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    const int width = titleBarWidth(box.windowTitle());
    if (!grid) {
        box.setMinimumWidth(width);
        return;
    }
    const QMargins margins = grid->contentsMargins();
    grid->addItem(new QSpacerItem(std::max(0, width - margins.left() - margins.right()), 0, QSizePolicy::Fixed,
                                  QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

void ShowMessage(QWidget* parent, const QString& caption, const QString& text, MessageKind kind)
{
    if (interceptor()) {
        interceptor()(caption, text, kind);
        return;
    }
    QMessageBox box(iconOf(kind), caption, text, QMessageBox::Ok, parent);
    widenForTitle(box);
    box.exec();
}

void SetMessageInterceptor(MessageInterceptor replacement)
{
    interceptor() = std::move(replacement);
}

bool AskQuestion(QWidget* parent, const QString& caption, const QString& text)
{
    if (questionInterceptor())
        return questionInterceptor()(caption, text);
    if (interceptor()) {
        interceptor()(caption, text, MessageKind::Warning);
        return false;
    }
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    widenForTitle(box);
    return box.exec() == QMessageBox::Yes;
}

void SetQuestionInterceptor(QuestionInterceptor replacement)
{
    questionInterceptor() = std::move(replacement);
}

QString ApplicationTitle()
{
    const QString path = QCoreApplication::applicationFilePath();
    return path.isEmpty() ? QCoreApplication::applicationName() : QFileInfo(path).completeBaseName();
}

QString WithFullStop(const QString& message)
{
    return message.endsWith(u'.') ? message : message + u'.';
}

} // namespace relata
