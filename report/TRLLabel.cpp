/*
 * Gives the stored Caption as the text, whatever the print context.
 */
#include "report/TRLLabel.h"

namespace relata {

std::string TRLLabel::Text(PrintContext&) const
{
    return Caption;
}

} // namespace relata
