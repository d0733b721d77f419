#pragma once
// The program listaprecos: start-up, the price list's preview, and the end.

namespace relata {

// True when there is a screen to show windows on: DISPLAY or WAYLAND_DISPLAY
// is set, or QT_QPA_PLATFORM names the platform to use.
bool DisplayAvailable();

// The whole program; returns its exit status. In order: the library's
// start-up, the application object, the main window with its data (a failure
// there shows "Application Error" and gives 1), then the message loop, in
// which the pages are built and previewed; 0 once the preview has closed, the
// build was cancelled or failed.
//
// Test aid: with RELATA_AUTOCLOSE_WINDOWS set to a non-empty value, the
// preview closes as soon as it is shown and every message box is written to
// standard error as one line ("caption: text") instead of waiting for a click,
// so that tests can run the program to its end without anyone at the screen.
//
// --help and --version print their text on standard output and give 0 before
// any of that starts.
int RunListaPrecos(int argc, char** argv);

} // namespace relata
