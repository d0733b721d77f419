#pragma once
// The application object of a program that draws without ever showing a
// window (the command-line export): fonts and painting work, no display is
// needed or touched.

#include <QCoreApplication>

#include <memory>

namespace relata {

// Chooses the offscreen platform unless the caller set one, then makes the
// application. argc and argv must outlive it.
std::unique_ptr<QCoreApplication> MakeHeadlessApplication(int& argc, char** argv);

} // namespace relata
