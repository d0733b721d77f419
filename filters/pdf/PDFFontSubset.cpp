/*
 * Cuts a TrueType font program down to the requested characters with HarfBuzz and derives a
 * repeatable name tag from the outcome. The constructor does all the work in order: it checks the
 * bytes, maps characters to glyph ids, runs the subsetter, copies the new program out, then hashes
 * ids and program together. Every failure throws, so a constructed object holds a non-empty
 * program and its tag.
 */
#include "filters/pdf/PDFFontSubset.h"

#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace relata {
namespace {

constexpr int kTagLetters = 6;

// The destroy function is a template argument, so each handle gives back its one HarfBuzz
// reference on every path, throws included.
template <typename T, void (*destroy)(T*)>
struct HbDeleter {
    void operator()(T* object) const { destroy(object); }
};
using HbBlob = std::unique_ptr<hb_blob_t, HbDeleter<hb_blob_t, hb_blob_destroy>>;
using HbFace = std::unique_ptr<hb_face_t, HbDeleter<hb_face_t, hb_face_destroy>>;
using HbFont = std::unique_ptr<hb_font_t, HbDeleter<hb_font_t, hb_font_destroy>>;
using HbSubsetInput = std::unique_ptr<hb_subset_input_t, HbDeleter<hb_subset_input_t, hb_subset_input_destroy>>;

// HarfBuzz answers a missing table with an empty blob, not null, hence the test on length.
bool hasTable(hb_face_t* face, hb_tag_t tag)
{
    const HbBlob table(hb_face_reference_table(face, tag));
    return hb_blob_get_length(table.get()) > 0;
}

// FNV-1a, 64 bits.
class Fingerprint {
public:
    void add(std::string_view bytes)
    {
        for (const char byte : bytes) {
            // Without the cast, a signed char of 128 or more would sign-extend and flip the upper
            // 56 bits too.
            value_ ^= static_cast<unsigned char>(byte);
            value_ *= 0x100000001B3ULL;
        }
    }
    void add(std::uint32_t number)
    {
        // The high byte goes first whatever the machine's byte order, so tags agree across
        // platforms: glyph 258 adds 0, 0, 1, 2.
        const char bytes[4] = {static_cast<char>(number >> 24), static_cast<char>(number >> 16),
                               static_cast<char>(number >> 8), static_cast<char>(number)};
        add(std::string_view(bytes, 4));
    }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xCBF29CE484222325ULL;
};

std::string tagOf(std::uint64_t fingerprint)
{
    std::string tag;
    // Base 26 digits, lowest first: 27 gives "BBAAAA".
    for (int i = 0; i < kTagLetters; ++i) {
        tag += static_cast<char>('A' + fingerprint % 26);
        fingerprint /= 26;
    }
    return tag;
}

} // namespace

PDFFontSubset::PDFFontSubset(std::string_view program, const std::vector<char32_t>& characters)
{
    // HarfBuzz reads the bytes in place; they outlive every object made here.
    const HbBlob blob(hb_blob_create_or_fail(program.data(), static_cast<unsigned>(program.size()),
                                             HB_MEMORY_MODE_READONLY, nullptr, nullptr));
    if (!blob) // no bytes, or more than HarfBuzz takes
        throw PDFFontSubsetError("the font program is empty or too large to read");
    const HbFace face(hb_face_create(blob.get(), 0));
    // hb_face_create returns a face even for bytes it cannot parse; such a face shows itself by
    // having no glyphs or no head table.
    if (hb_face_get_glyph_count(face.get()) == 0 || !hasTable(face.get(), HB_TAG('h', 'e', 'a', 'd')))
        throw PDFFontSubsetError("the font program is no font file that can be read");
    if (!hasTable(face.get(), HB_TAG('g', 'l', 'y', 'f')) || !hasTable(face.get(), HB_TAG('l', 'o', 'c', 'a')))
        throw PDFFontSubsetError("the font has no TrueType outlines");

    // The glyphs the characters draw, for the tag.
    const HbFont font(hb_font_create(face.get()));
    std::vector<hb_codepoint_t> glyphs;
    // A character the font does not map is skipped here and causes no error.
    for (const char32_t character : characters) {
        hb_codepoint_t glyph = 0;
        if (hb_font_get_nominal_glyph(font.get(), character, &glyph))
            glyphs.push_back(glyph);
    }
    // Sorted and without duplicates, the ids hash alike whatever the order or repetition of the
    // characters.
    std::sort(glyphs.begin(), glyphs.end());
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());

    const HbSubsetInput input(hb_subset_input_create_or_fail());
    if (!input)
        throw std::bad_alloc();
    // The set belongs to the input and is released with it.
    hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
    for (const char32_t character : characters)
        hb_set_add(unicodes, character);
    const HbFace subset(hb_subset_or_fail(face.get(), input.get()));
    if (!subset)
        throw PDFFontSubsetError("the font cannot be subset");
    const HbBlob subsetBlob(hb_face_reference_blob(subset.get()));
    unsigned length = 0;
    const char* data = hb_blob_get_data(subsetBlob.get(), &length);
    if (!data || length == 0)
        throw PDFFontSubsetError("the font cannot be subset");
    // Copied, because the blob's bytes go away with subsetBlob.
    program_.assign(data, length);

    Fingerprint fingerprint;
    for (const hb_codepoint_t glyph : glyphs)
        fingerprint.add(glyph);
    fingerprint.add(program_);
    tag_ = tagOf(fingerprint.value());
}

} // namespace relata
