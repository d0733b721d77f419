#include "windows/MessageBoxes.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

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

} // namespace

void ShowMessage(QWidget* parent, const QString& caption, const QString& text, MessageKind kind)
{
    if (interceptor()) {
        interceptor()(caption, text, kind);
        return;
    }
    QMessageBox box(iconOf(kind), caption, text, QMessageBox::Ok, parent);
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
