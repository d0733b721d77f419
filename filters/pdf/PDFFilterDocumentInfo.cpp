#include "filters/pdf/PDFFilterDocumentInfo.h"

namespace relata {

// "\251" is the copyright sign in the WinAnsi encoding, spelled as an escape
// so that the text is plain ASCII inside the file.
const char* const kDefaultPdfCreator =
    "Relata 0.6 \\251 2026 the Relata developers - free software, distributed under the licence that comes with it";

const TRLPDFFilterDocumentInfo& DefaultPdfDocumentInfo()
{
    static const TRLPDFFilterDocumentInfo defaults{{}, {}, {}, {}, kDefaultPdfCreator, {}};
    return defaults;
}

} // namespace relata
