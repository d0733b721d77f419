#pragma once
// The part of a TrueType font program a document needs: the glyphs of the
// characters it draws, with a character map that still finds them by
// Unicode, so that a simple font under the WinAnsi encoding draws them from
// the embedded program. The subset's name tag (six capitals) is taken from a
// hash of its glyphs and bytes, so the same document gives the same file.

#include "core/Exception.h"

#include <string>
#include <string_view>
#include <vector>

namespace relata {

// A font program that cannot be read or subset; the message says why.
class PDFFontSubsetError : public Exception {
public:
    using Exception::Exception;
};

class PDFFontSubset {
public:
    // Subsets program (an sfnt with TrueType outlines) to the glyphs of
    // characters (Unicode). Throws PDFFontSubsetError for bytes that are no
    // font, a font without TrueType outlines (bitmap, CFF), or one the
    // subsetter rejects.
    PDFFontSubset(std::string_view program, const std::vector<char32_t>& characters);

    // The subset font program, an sfnt file.
    const std::string& program() const { return program_; }
    // Six capital letters, without the "+" that joins them to the font's name.
    const std::string& tag() const { return tag_; }

private:
    std::string program_;
    std::string tag_;
};

} // namespace relata
