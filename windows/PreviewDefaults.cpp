/*
 * Keeps the one set of shared preview settings, built on first use.
 */
#include "windows/PreviewDefaults.h"

namespace relata {

PreviewSettings& PreviewDefaults()
{
    static PreviewSettings defaults;
    return defaults;
}

} // namespace relata
