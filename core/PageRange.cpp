/*
 * Cuts a requested page range at both ends: 7..99 of 9 pages gives 7..9.
 */
#include "core/PageRange.h"

#include <algorithm>

namespace relata {

PageRange ClampPageRange(int firstPage, int lastPage, int pageCount)
{
    return {std::max(1, firstPage), lastPage == -1 ? pageCount : std::min(lastPage, pageCount)};
}

} // namespace relata
