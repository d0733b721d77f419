#pragma once
// A group: one section per run of consecutive records whose key fields hold
// the same values. Its bands print as its own headers, lines and footers;
// on a page that a section continues onto, its headers print again.

#include "report/BandContainer.h"

namespace relata {

class TRLGroup : public TRLBandContainer {
public:
    using TRLBandContainer::TRLBandContainer;

    // The key: field names of the report's record source, separated by ";".
    // Their key texts (not display texts) are compared exactly, letter case
    // included. Empty: one section for all records.
    std::string DataFields;
    std::int32_t Left = 0; // design place only
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool Visible = true;
};

} // namespace relata
