/*
 * Prints build progress to a text stream, one line at the start and one whenever a new tenth of
 * the records is reached. start() resets the counts that step() works from.
 */
#include "app/ConsoleBuildProgress.h"

#include "core/LocaleTexts.h"
#include "core/Cp1252.h"

#include <QTextStream>

namespace relata {

void ConsoleBuildProgress::start(std::int64_t recordCount)
{
    records_ = recordCount;
    done_ = 0;
    tenthsShown_ = 0;
    if (out_) {
        *out_ << fromCp1252(LocalePreparing()) << ' ' << recordCount << '\n';
        out_->flush();
    }
}

void ConsoleBuildProgress::step(int pageNumber)
{
    ++done_;
    if (!out_ || records_ <= 0)
        return;
    // With 4 records the first step gives 10 / 4 = 2, so 20% is printed and 10% is skipped.
    const int tenths = static_cast<int>(done_ * 10 / records_);
    if (tenths <= tenthsShown_)
        return;
    tenthsShown_ = tenths;
    *out_ << tenths * 10 << "% " << fromCp1252(LocalePage()) << ' ' << pageNumber << '\n';
    out_->flush();
}

void ConsoleBuildProgress::finish()
{
    if (out_)
        out_->flush();
}

} // namespace relata
