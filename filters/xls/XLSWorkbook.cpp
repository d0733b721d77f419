#include "filters/xls/XLSWorkbook.h"

#include "pagemodel/LocaleTexts.h"

#include <algorithm>

namespace relata {
namespace {

constexpr std::size_t kTitleLength = 31;

// Windows-1252 letters folded to lower case, for comparing sheet titles.
unsigned char folded(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<unsigned char>(c + 0x20);
    switch (c) {
    case 0x8A: return 0x9A; // S caron
    case 0x8C: return 0x9C; // OE
    case 0x8E: return 0x9E; // Z caron
    case 0x9F: return 0xFF; // Y diaeresis
    default: return c;
    }
}

bool sameTitle(const std::string& a, const std::string& b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return folded(static_cast<unsigned char>(x)) == folded(static_cast<unsigned char>(y));
           });
}

std::string trimmedTitle(std::string title)
{
    if (title.size() > kTitleLength)
        title.resize(kTitleLength);
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    const auto first = std::find_if_not(title.begin(), title.end(), blank);
    const auto last = std::find_if_not(title.rbegin(), title.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

} // namespace

TRLXLSWorksheet& TRLXLSWorkbook::AddSheet()
{
    auto sheet = std::make_unique<TRLXLSWorksheet>(*this);
    sheet->Title = NewSheetTitle();
    sheets_.push_back(std::move(sheet));
    return *sheets_.back();
}

void TRLXLSWorkbook::ClearSheets()
{
    sheets_.clear();
}

int TRLXLSWorkbook::IndexOf(const TRLXLSWorksheet& sheet) const
{
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
        if (sheets_[i].get() == &sheet)
            return static_cast<int>(i);
    }
    return -1;
}

std::string TRLXLSWorkbook::NewSheetTitle() const
{
    const std::string word = LocalePage();
    std::string title;
    for (int n = SheetCount() + 1;; ++n) {
        title = word + std::to_string(n);
        if (!hasTitle(title))
            break;
    }
    return trimmedTitle(title);
}

bool TRLXLSWorkbook::hasTitle(const std::string& title) const
{
    return std::any_of(sheets_.begin(), sheets_.end(),
                       [&](const auto& sheet) { return sameTitle(sheet->Title, title); });
}

} // namespace relata
