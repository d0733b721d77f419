/*
 * Keeps an ordered list of text lines and finds them by the part before the first "=". The lines
 * are the real content and the hash is derived from them: it maps each folded name to the lowest
 * index that has it, so a removal has to rebuild it while an append or a replacement does not. The
 * free functions after the class turn lengths into text, and text into lengths and integers, with
 * -1 standing for a negative length.
 */
#include "pagemodel/NameValueList.h"

#include "pagemodel/Units.h"
#include "core/TextUtils.h"

#include <charconv>
#include <cstdint>

namespace relata {
namespace {

constexpr double kPixelsPerMillimetre = 3.7795275590551181;

std::string_view nameOf(std::string_view line)
{
    const std::size_t equals = line.find('=');
    return equals == std::string_view::npos ? line : line.substr(0, equals);
}

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

void NameValueList::clear()
{
    lines_.clear();
    firstLineOf_.clear();
}

void NameValueList::addLine(std::string line)
{
    lines_.push_back(std::move(line));
    indexLine(lines_.size() - 1);
}

// A line without "=" has no value and does not count as a name.
void NameValueList::indexLine(std::size_t index)
{
    const std::string& line = lines_[index];
    // try_emplace leaves an existing entry alone, so among duplicates the first line wins as long
    // as lines are indexed in ascending order.
    if (line.find('=') != std::string::npos)
        firstLineOf_.try_emplace(FoldedText(nameOf(line)), index);
}

void NameValueList::reindex()
{
    firstLineOf_.clear();
    for (std::size_t i = 0; i < lines_.size(); ++i)
        indexLine(i);
}

int NameValueList::indexOfName(std::string_view name) const
{
    const auto found = firstLineOf_.find(FoldedText(name));
    return found == firstLineOf_.end() ? -1 : static_cast<int>(found->second);
}

std::optional<std::string> NameValueList::find(std::string_view name) const
{
    const int index = indexOfName(name);
    if (index < 0)
        return std::nullopt;
    // An indexed line has an "=", so this search cannot fail; the line "a=b=c" gives "b=c".
    const std::string& line = lines_[static_cast<std::size_t>(index)];
    return line.substr(line.find('=') + 1);
}

std::string NameValueList::value(std::string_view name) const
{
    return find(name).value_or(std::string());
}

void NameValueList::setValue(std::string_view name, std::string_view value)
{
    const int index = indexOfName(name);
    if (value.empty()) {
        if (index >= 0) {
            // Later indexes drop by one and a duplicate may become the first: removing "A" from
            // A=1, B=2, a=3 leaves B at 0 and a at 1.
            lines_.erase(lines_.begin() + index);
            reindex();
        }
        return;
    }
    std::string line = std::string(name) + "=" + std::string(value);
    if (index >= 0)
        lines_[static_cast<std::size_t>(index)] = std::move(line); // the same name, folded
    else
        addLine(std::move(line));
}

std::string FormatMillimetres(double millimetres)
{
    if (millimetres < 0)
        millimetres = -1;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, millimetres, std::chars_format::fixed, 4);
    // A number whose digits do not fit the buffer is written as zero.
    if (result.ec != std::errc())
        return "0.0000";
    return std::string(buffer, result.ptr);
}

double ReadMillimetres(std::string_view text)
{
    text = trimmed(text);
    // from_chars accepts a minus sign but no plus sign.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be consumed, so "12mm" gives 0 and not 12.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
        return 0;
    return value < 0 ? -1 : value;
}

int ReadInteger(std::string_view text, int fallback)
{
    // Blanks at the end are not dropped here, so "12 " gives the fallback.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
        return fallback;
    return value;
}

int OrientedMillimetresToPixels(double millimetres)
{
    // For example, 215.9 gives 816.
    return millimetres < 0 ? -1 : RoundToInt32(millimetres * kPixelsPerMillimetre);
}

} // namespace relata
