#pragma once
// A filter that prints. Its option operations let the print dialog offer the
// filter's own choices; the base offers none.

#include "filters/CustomFilter.h"
#include "pagemodel/PaperInfo.h"

#include <optional>
#include <string>
#include <vector>

namespace relata {

class TRLCustomPrintFilter : public TRLCustomFilter {
public:
    using TRLCustomFilter::TRLCustomFilter;

    // Shown with ":" appended as the caption of the option list.
    virtual std::string OptionsCaption() const { return {}; }
    // None hides the option caption and list.
    virtual std::optional<std::vector<std::string>> OptionItems() const { return std::nullopt; }
    virtual int OptionIndex() const { return -1; }
    virtual void SelectOptionIndex(int index) { (void)index; }
    virtual void ApplyOrientation(TRLPageOrientation orientation) { (void)orientation; }
};

} // namespace relata
