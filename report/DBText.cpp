#include "report/DBText.h"

#include "report/PrintContext.h"
#include "report/ReportRecordSource.h"

namespace relata {

std::string TRLDBText::Text(PrintContext& context) const
{
    const FieldBinding binding = context.bindField(this, Name, DataSource, DataField);
    if (binding.source == nullptr || !binding.source->active() || binding.source->eof())
        return {};
    return binding.source->displayText(binding.field);
}

PreparedControl TRLDBText::Prepare(PrintContext& context) const
{
    PreparedControl prepared = TRLCustomText::Prepare(context);
    const FieldBinding binding = context.bindField(this, Name, DataSource, DataField);
    if (binding.source != nullptr && binding.field >= 0)
        prepared.number = binding.source->isNumeric(binding.field);
    return prepared;
}

} // namespace relata
