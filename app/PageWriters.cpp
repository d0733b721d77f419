/*
 * Finds the page writer for an output by its name in a fixed table of factory functions.
 * MakePageWriter and HasPageWriter share that one lookup, so their answers agree.
 */
#include "app/PageWriters.h"

#include "filters/WriterOptions.h"
#include "filters/html/HTMLFilter.h"
#include "filters/pdf/PDFFilter.h"
#include "filters/xls/XLSFilter.h"
#include "core/OutputTable.h"

#include <QString>

namespace relata {
namespace {

// Gives writers of different classes one function signature, so that the table can hold them as
// plain function pointers.
template <typename Writer>
std::unique_ptr<TRLCustomSaveFilter> make(const WriterOptions& options)
{
    return std::make_unique<Writer>(options);
}

struct PageWriter {
    const char* output; // the entry's name
    std::unique_ptr<TRLCustomSaveFilter> (*make)(const WriterOptions&);
};

// One line per page writer the command line can name.
constexpr PageWriter kPageWriters[] = {
    {"xls", make<TRLXLSFilter>},
    {"pdf", make<TRLPDFFilter>},
    {"htm", make<TRLHTMLFilter>},
};


// The name must match exactly, case included: "pdf" is found, "PDF" is not. The result points into
// the constant table, so nobody frees it.
const PageWriter* pageWriterOf(const OutputEntry& output)
{
    for (const PageWriter& writer : kPageWriters) {
        if (output.name == QLatin1String(writer.output))
            return &writer;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<TRLCustomSaveFilter> MakePageWriter(const OutputEntry& output, const WriterOptions& options)
{
    const PageWriter* writer = pageWriterOf(output);
    return writer ? writer->make(options) : nullptr;
}

bool HasPageWriter(const OutputEntry& output)
{
    return pageWriterOf(output) != nullptr;
}

} // namespace relata
