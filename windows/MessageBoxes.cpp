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
