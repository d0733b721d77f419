#pragma once
// What long runs ask of the application while they work on its main thread:
// to handle pending window messages (so that a cancel button takes effect),
// whether the application is ending, and whether it can show windows at all.

namespace relata {

// Lets the application handle its pending window messages.
void ProcessMessages();
// True once the application has been asked to end.
bool ApplicationTerminating();
// True when windows can be shown (a GUI application is running).
bool WindowsAvailable();

} // namespace relata
