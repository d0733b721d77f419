#pragma once
// The application object of a command-line program that draws: fonts,
// pictures and painting work as in the windowed program, yet no display is
// needed (the offscreen platform, unless the caller chose another).

#include <QCoreApplication>

#include <memory>

namespace relata {

// argc and argv must outlive the application, as Qt requires.
std::unique_ptr<QCoreApplication> CreateHeadlessApplication(int& argc, char** argv);

} // namespace relata
