/*
 * Picks the text by the kind of information chosen.
 */
#include "report/SystemInfo.h"

#include "report/PrintContext.h"

namespace relata {

std::string TRLSystemInfo::Text(PrintContext& context) const
{
    switch (Info) {
    case itDate: return context.dateText();
    case itPageNumber: return std::to_string(context.pageNumber());
    // With auto-size, the box is fitted to this macro's text, not to the final number.
    case itLastPageNumber: return "{LastPageNumber}";
    }
    return {};
}

} // namespace relata
