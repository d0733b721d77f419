#pragma once
// Finding a text among the texts of the pages, as the find dialog asks: from
// a place on a page, forwards or backwards through the pages, text object by
// text object, on the texts as they are shown (with their macros replaced).

#include <QString>

#include <climits>
#include <cstdint>
#include <optional>

namespace relata {

class TRLGraphicStorage;

struct FindOptions {
    bool wholeWords = false;
    bool matchCase = false;
    bool down = true;
    bool operator==(const FindOptions&) const = default;
};

// A text object: its page (0-based) and its index in the page's objects.
struct TextPlace {
    int page = 0;
    int object = -1;
    bool operator==(const TextPlace&) const = default;
};

// Where a search starts that has no previous find: before the first object
// of page going down, after its last going up.
TextPlace SearchStart(int page, bool down);

struct FoundText {
    TextPlace place;
    std::int32_t groupId = 0;
    bool operator==(const FoundText&) const = default;
};

// True when needle occurs in text, accents ignored on both sides ("pao"
// finds "Pão") and case too unless matchCase; with wholeWords only where
// neither the character before nor the one after is a letter or digit. An
// empty needle occurs nowhere.
bool TextContains(const QString& text, const QString& needle, const FindOptions& options);

// The next text object after (going down) or before (going up) from whose
// text contains needle; pages that cannot be read are passed over.
std::optional<FoundText> FindPageText(TRLGraphicStorage& storage, const QString& needle, const FindOptions& options,
                                      TextPlace from);

} // namespace relata
