#pragma once
// A text object's text as a writer shows it, for the writers' hot path.

#include <string>
#include <string_view>

namespace relata {

class TRLTextObject;

// The text's DisplayText. Macros are names in braces, so a text without a
// brace is shown as it stands and needs no copy: the view is then of the
// object's own text, else of expanded, which holds the expansion.
std::string_view DisplayTextOf(const TRLTextObject& text, std::string& expanded);

} // namespace relata
