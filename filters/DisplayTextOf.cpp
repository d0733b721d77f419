/*
 * Looks for a brace first, so expanded is written only when the text has one.
 */
#include "filters/DisplayTextOf.h"

#include "pagemodel/GraphicObjects.h"

namespace relata {

std::string_view DisplayTextOf(const TRLTextObject& text, std::string& expanded)
{
    if (text.Text.find('{') == std::string::npos)
        return text.Text;
    expanded = text.DisplayText();
    return expanded;
}

} // namespace relata
