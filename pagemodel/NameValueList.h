#pragma once
// A list of name=value lines, as the storage's properties and a page's macros
// are held and saved: lines keep their order and their exact text, names are
// the text before the first "=" and match without regard to case. Also the
// text forms of the typed values kept in such lists.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace relata {

// Names are found through a hash of their folded form, kept up to date with
// every change, so that a page file with many thousands of macros costs one
// look-up per use and not a walk through them all.
class NameValueList {
public:
    const std::vector<std::string>& lines() const { return lines_; }
    int count() const { return static_cast<int>(lines_.size()); }
    void clear();
    // Appends a line exactly as given, as read from a file.
    void addLine(std::string line);

    // Index of the first line whose name is name, or -1.
    int indexOfName(std::string_view name) const;
    // The value of the first line named name; none when no line has that name.
    std::optional<std::string> find(std::string_view name) const;
    // The value, or empty when missing.
    std::string value(std::string_view name) const;
    // Replaces the value of the first line named name, or appends a line; an
    // empty value removes the line.
    void setValue(std::string_view name, std::string_view value);

    friend bool operator==(const NameValueList& a, const NameValueList& b) { return a.lines_ == b.lines_; }

private:
    void indexLine(std::size_t index);
    void reindex();

    std::vector<std::string> lines_;
    std::unordered_map<std::string, std::size_t> firstLineOf_; // folded name -> first line with it
};

// Millimetres as stored: fixed notation with four decimals and "." whatever
// the locale (215.9 gives "215.9000"); any negative value gives "-1.0000".
std::string FormatMillimetres(double millimetres);
// The reverse: text that is not a number gives 0, a negative number -1.
double ReadMillimetres(std::string_view text);
// A decimal integer (leading blanks and a sign allowed), or fallback when the
// text is not one or does not fit 32 bits.
int ReadInteger(std::string_view text, int fallback);
// round(millimetres x 96 / 25.4), or -1 for a negative value.
int OrientedMillimetresToPixels(double millimetres);

} // namespace relata
