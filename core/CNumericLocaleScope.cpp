#include "core/CNumericLocaleScope.h"

#include "core/Exception.h"

namespace relata {
namespace {

// The whole C locale, not only its LC_NUMERIC: nothing of a file should follow
// the user's settings. Made once and kept for the life of the process, since
// any thread may be inside a scope when others start.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) {
        throw Exception("The C library's standard locale \"C\" cannot be set up (out of memory), so no file "
                        "with numbers can be written. Close some programs and try again.");
    }
    return locale;
}

} // namespace

CNumericLocaleScope::CNumericLocaleScope() : previous_(uselocale(cLocale())) {}

CNumericLocaleScope::~CNumericLocaleScope()
{
    uselocale(previous_);
}

} // namespace relata
