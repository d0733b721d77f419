#pragma once
// A data text: the display text of one field of a data source's current
// record.

#include "report/CustomText.h"

namespace relata {

class TRLDBText : public TRLCustomText {
public:
    using TRLCustomText::TRLCustomText;

    // The field's display text; empty when no data source is named, or the
    // source is closed or past its last record. A data source or field that
    // does not exist is an error of the build, naming this control.
    std::string Text(PrintContext& context) const override;

    // As for any text, and marks the text of a numeric field as a number.
    PreparedControl Prepare(PrintContext& context) const override;

    std::string DataSource; // a name the report's data sources know ("DsConsulta")
    std::string DataField;  // matched without regard to case
};

} // namespace relata
