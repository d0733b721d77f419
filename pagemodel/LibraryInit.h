#pragma once
// The report library's process-wide start-up and end.

namespace relata {

// In this order: the foundation's start-up (InitializeCore(): the locale
// texts from the system language, the temporary folder and log file name),
// the paper table; then the registries of higher layers.
// Runs once; later calls do nothing.
void InitializeLibrary();

// Deletes the registered temporary files and clears the process-wide values.
void FinalizeLibrary();

// Calls InitializeLibrary() on construction and FinalizeLibrary() on
// destruction, for a program's main().
class LibraryScope {
public:
    LibraryScope() { InitializeLibrary(); }
    ~LibraryScope() { FinalizeLibrary(); }
    LibraryScope(const LibraryScope&) = delete;
    LibraryScope& operator=(const LibraryScope&) = delete;
};

} // namespace relata
