#pragma once
// A fixed text.

#include "report/CustomText.h"

namespace relata {

class TRLLabel : public TRLCustomText {
public:
    using TRLCustomText::TRLCustomText;

    // The caption, unchanged.
    std::string Text(PrintContext& context) const override;

    std::string Caption; // Windows-1252
};

} // namespace relata
