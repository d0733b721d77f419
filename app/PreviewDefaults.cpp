/*
 * Gives callers a reference to one PreviewSettings, made on the first call.
 */
#include "app/PreviewDefaults.h"

namespace relata {

PreviewSettings& PreviewDefaults()
{
    static PreviewSettings defaults;
    return defaults;
}

} // namespace relata
