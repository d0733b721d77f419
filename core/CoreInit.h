#pragma once
// The foundation's process-wide start-up and end, for a program that needs
// no pages (the command-line export's front); the report library's start-up
// (pagemodel/LibraryInit.h) does this first.

namespace relata {

// The locale texts from the system language, then the temporary folder and
// log file name. Runs once; later calls do nothing.
void InitializeCore();

// Deletes the registered temporary files and clears the locale texts.
void FinalizeCore();

// Calls InitializeCore() on construction and FinalizeCore() on destruction,
// for a program's main().
class CoreScope {
public:
    CoreScope() { InitializeCore(); }
    ~CoreScope() { FinalizeCore(); }
    CoreScope(const CoreScope&) = delete;
    CoreScope& operator=(const CoreScope&) = delete;
};

} // namespace relata
