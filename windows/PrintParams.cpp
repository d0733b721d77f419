#include "windows/PrintParams.h"

namespace relata {

void TRLPrintParams::Reset(int pageCount, int copies, int orientationCode)
{
    MinPage = 1;
    MaxPage = 9999;
    FromPage = 1;
    ToPage = 9999;
    PrintRange = rprAllPages;
    FileName.clear();
    HelpContext = 0;
    Copies = copies;
    // ToPage followed MaxPage, so both become the page count.
    MaxPage = pageCount;
    ToPage = pageCount;
    Orientation = orientationCode == 2 ? poLandscape : poPortrait;
}

TRLPrintParams& SharedPrintParams()
{
    static TRLPrintParams params;
    return params;
}

} // namespace relata
