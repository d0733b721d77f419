/*
 * Resolves a data text's field through the context and reads the current record's text from it.
 */
#include "report/DBText.h"

#include "report/PrintContext.h"
#include "report/ReportRecordSource.h"

namespace relata {

namespace {

std::string textOf(const FieldBinding& binding)
{
    if (binding.source == nullptr || !binding.source->active() || binding.source->eof())
        return {};
    return binding.source->displayText(binding.field);
}

} // namespace

std::string TRLDBText::Text(PrintContext& context) const
{
    return textOf(context.bindField(this, Name, DataSource, DataField));
}

PreparedControl TRLDBText::Prepare(PrintContext& context) const
{
    const FieldBinding binding = context.bindField(this, Name, DataSource, DataField);
    PreparedControl prepared = PrepareText(context, textOf(binding));
    // Set after PrepareText because auto-sizing ignores it; PrintContents tests it to swap a
    // number too wide for a fixed box for "#" marks.
    prepared.number = binding.numeric;
    return prepared;
}

} // namespace relata
