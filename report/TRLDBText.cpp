/*
 * Resolves a control's data binding through the print context on each call, for its text and for
 * whether it is numeric.
 */
#include "report/TRLDBText.h"

#include "report/PrintContext.h"
#include "report/ReportDataSources.h"
#include "database/Dataset.h"

namespace relata {

std::string TRLDBText::Text(PrintContext& context) const
{
    const FieldBinding binding = context.bindField(this, Name, DataSource, DataField);
    // Without a current row to read, the text is empty.
    if (binding.dataset == nullptr || !binding.dataset->active() || binding.dataset->eof())
        return {};
    return context.data().displayText(*binding.dataset, binding.field);
}

PreparedControl TRLDBText::Prepare(PrintContext& context) const
{
    PreparedControl prepared = TRLCustomText::Prepare(context);
    const FieldBinding binding = context.bindField(this, Name, DataSource, DataField);
    // Without a dataset, or with a negative field index, number keeps what the base Prepare gave
    // it.
    if (binding.dataset != nullptr && binding.field >= 0) {
        const FieldType type = binding.dataset->field(binding.field).type;
        prepared.number = type == FieldType::Float || type == FieldType::Integer;
    }
    return prepared;
}

} // namespace relata
