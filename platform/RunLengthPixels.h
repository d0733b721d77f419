#pragma once
// The pixels of a run-length-compressed bitmap (RLE8 or RLE4) as the rows of
// an uncompressed one of the same depth, so that every pixel of the picture
// has a value we chose: the codes may end early ("end of bitmap" before the
// last row, or no more codes), end a row early or jump over pixels (delta),
// and a decoder that writes only the pixels the codes set leaves the rest as
// whatever its memory held, which then reaches every file the picture goes
// into.

#include <string>
#include <string_view>

namespace relata {

// The rows of a width x rows picture at bitsPerPixel (8 for RLE8, 4 for
// RLE4), in the order the codes give them (the first row is the file's
// first, the bottom one of a bottom-up bitmap), each padded to four bytes as
// an uncompressed bitmap's are. Pixels the codes do not set are 0, the
// palette's first colour: the format leaves them as the surface under the
// picture was (transparent, which none of our writers can say for a bitmap);
// a decoder that starts from zeroed memory, the usual way, shows index 0
// there, and an encoder that skips pixels mostly means its background by it.
// Runs that go past a row's end are cut there, codes past the last row
// ignored. width and rows are positive and checked against the picture
// limits by the caller.
std::string ExpandRunLengthPixels(std::string_view codes, long long width, long long rows, int bitsPerPixel);

} // namespace relata
