#include "filters/xls/XLSWorkbook.h"

#include "core/LocaleTexts.h"
#include "core/TextUtils.h"

#include <algorithm>

namespace relata {
namespace {

constexpr std::size_t kTitleLength = 31;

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

// Every new sheet is checked against all before it: the titles' last
// characters, where numbered titles differ, rule most of them out first.
// Below 128 only the letters have a case, which differs in one bit; the
// bytes above are left to SameText.
bool TRLXLSWorkbook::hasTitle(const std::string& title) const
{
    const auto maybeSame = [&](const std::string& other) {
        if (other.size() != title.size() || title.empty())
            return other.size() == title.size();
        const auto a = static_cast<unsigned char>(other.back());
        const auto b = static_cast<unsigned char>(title.back());
        const auto lower = static_cast<unsigned char>(a | 0x20);
        return a == b || a >= 0x80 || b >= 0x80 || ((a ^ b) == 0x20 && lower >= 'a' && lower <= 'z');
    };
    return std::any_of(sheets_.begin(), sheets_.end(), [&](const auto& sheet) {
        return maybeSame(sheet->Title) && SameText(sheet->Title, title);
    });
}

} // namespace relata
