#pragma once
// How the save and print paths tell the user that a run failed: in a box, in
// the user's language, at once for a run in the foreground and when it ends
// for one in the background.

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace relata {

// The error's message as the box shows it: a printer's refusal in the
// user's language with the server's own words quoted, any other as raised
// (the program's messages already follow the language), with a full stop.
QString OutputErrorText(const std::exception& error);

// Shows error in a box over parent; nothing for a run ended because the
// application is closing.
void ShowOutputError(QWidget* parent, std::exception_ptr error);

// What a background run started from parent does when it ends: a failure
// is shown over parent (or, once parent is gone, over no window).
std::function<void(std::exception_ptr)> ShowBackgroundFailure(QWidget* parent);

} // namespace relata
