#pragma once
// The page writers attached to their entries in the table of outputs
// (core/OutputTable.h): what the command line makes, for one run, to
// write an output that takes pages. Here because here they are linked; the
// table itself is read without them (and so without Qt Gui).

#include <memory>

namespace relata {

class TRLCustomSaveFilter;
struct OutputEntry;
struct WriterOptions;

// A writer of output's own for one run, with options, listed nowhere; none
// for an output without a page writer (the page file, page images, the
// product tables, printing).
std::unique_ptr<TRLCustomSaveFilter> MakePageWriter(const OutputEntry& output, const WriterOptions& options);
// Whether MakePageWriter makes one for output.
bool HasPageWriter(const OutputEntry& output);

} // namespace relata
