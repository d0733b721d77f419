/*
 * Supplies a fixed caption as the control's text, whatever the page or record.
 */
#include "report/Label.h"

namespace relata {

std::string TRLLabel::Text(PrintContext&) const
{
    return Caption;
}

} // namespace relata
