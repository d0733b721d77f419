#include "pagemodel/LibraryInit.h"

#include "core/LocaleTexts.h"
#include "pagemodel/PaperInfo.h"
#include "core/TempFiles.h"
#include "core/SystemLanguage.h"

namespace relata {
namespace {
bool initialized = false;
}

void InitializeLibrary()
{
    if (initialized)
        return;
    initialized = true;
    ChooseLocaleTexts(SystemPrimaryLanguage());
    InitializePaperInfo();
    InitializeTempFiles();
}

void FinalizeLibrary()
{
    if (!initialized)
        return;
    FinalizeTempFiles();
    ReleasePaperInfo();
    ReleaseLocaleTexts();
    initialized = false;
}

} // namespace relata
