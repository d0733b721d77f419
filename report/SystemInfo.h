#pragma once
// A text the build itself knows: the date or a page number.

#include "report/CustomText.h"

namespace relata {

class TRLSystemInfo : public TRLCustomText {
public:
    using TRLCustomText::TRLCustomText;

    // itDate: the build's date, taken once when the build starts;
    // itPageNumber: the number of the page being composed, in digits;
    // itLastPageNumber: the macro {LastPageNumber}, which every consumer
    // replaces by the number of the last page.
    std::string Text(PrintContext& context) const override;

    TRLInfoType Info = itDate;
};

} // namespace relata
