/*
 * Starts the core before the paper table and ends them in reverse; one flag makes repeated calls
 * no-ops until the opposite call.
 */
#include "pagemodel/LibraryInit.h"

#include "core/CoreInit.h"
#include "pagemodel/PaperInfo.h"

namespace relata {
namespace {
bool initialized = false;
}

void InitializeLibrary()
{
    if (initialized)
        return;
    initialized = true;
    InitializeCore();
    InitializePaperInfo();
}

void FinalizeLibrary()
{
    if (!initialized)
        return;
    ReleasePaperInfo();
    FinalizeCore();
    initialized = false;
}

} // namespace relata
