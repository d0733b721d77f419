#include "windows/SaveParams.h"

namespace relata {

void TRLSaveParams::Reset(int pageCount)
{
    FileName.clear();
    MinPage = 1;
    MaxPage = 9999;
    FromPage = 1;
    ToPage = 9999;
    SaveRange = rsrAllPages;
    HelpContext = 0;
    // ToPage followed MaxPage, so both become the page count.
    MaxPage = pageCount;
    ToPage = pageCount;
}

TRLSaveParams& SharedSaveParams()
{
    static TRLSaveParams params;
    return params;
}

} // namespace relata
