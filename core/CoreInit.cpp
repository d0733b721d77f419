/*
 * Starts locale texts before temporary files and ends them in reverse; the flag ignores repeated
 * calls, and clearing it allows a later restart.
 */
#include "core/CoreInit.h"

#include "core/LocaleTexts.h"
#include "core/SystemLanguage.h"
#include "core/TempFiles.h"

namespace relata {
namespace {
bool initialized = false;
}

void InitializeCore()
{
    if (initialized)
        return;
    initialized = true;
    ChooseLocaleTexts(SystemPrimaryLanguage());
    InitializeTempFiles();
}

void FinalizeCore()
{
    if (!initialized)
        return;
    FinalizeTempFiles();
    ReleaseLocaleTexts();
    initialized = false;
}

} // namespace relata
