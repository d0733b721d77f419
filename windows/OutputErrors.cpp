/*
 * Turns the exception that ended a run into a message box. The stored exception is rethrown to
 * recover its type, worded by OutputErrorText and shown, while EAbort is swallowed without a box.
 */
#include "windows/OutputErrors.h"

#include "windows/MessageBoxes.h"
#include "core/ProgramMessages.h"
#include "core/Exception.h"
#include "platform/PrinterWrapper.h"

#include <QPointer>
#include <QWidget>

namespace relata {

QString OutputErrorText(const std::exception& error)
{
    if (const auto* refused = dynamic_cast<const PrinterRefusedError*>(&error)) {
        // The server's text ends in its own full stop, or none; inside the quotes it stays as given.
        return QString::fromStdString(Message(MessageKey::MsgPrinterRefusedJob, {refused->printer(), refused->reason()}));
    }
    return WithFullStop(QString::fromUtf8(error.what()));
}

void ShowOutputError(QWidget* parent, std::exception_ptr error)
{
    if (!error)
        return;
    try {
        // Handlers are tried in order, so the one for EAbort must stay ahead of the general one.
        std::rethrow_exception(error);
    } catch (const EAbort&) {
    } catch (const std::exception& failure) {
        ShowMessage(parent, ApplicationTitle(), OutputErrorText(failure), MessageKind::Error);
    }
}

std::function<void(std::exception_ptr)> ShowBackgroundFailure(QWidget* parent)
{
    // QPointer becomes null when the widget is destroyed, so a run that outlives its window never
    // passes on a dangling parent.
    return [owner = QPointer<QWidget>(parent)](std::exception_ptr error) { ShowOutputError(owner.data(), error); };
}

} // namespace relata
