#include "pagemodel/LibraryInit.h"

#include "pagemodel/TempFiles.h"

namespace relata {
namespace {
bool initialized = false;
}

void InitializeLibrary()
{
    if (initialized)
        return;
    initialized = true;
    InitializeTempFiles();
}

void FinalizeLibrary()
{
    if (!initialized)
        return;
    FinalizeTempFiles();
    initialized = false;
}

} // namespace relata
