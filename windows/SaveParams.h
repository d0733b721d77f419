#pragma once
// The save dialog's settings, shared by every save of the run. The format
// (Filter or ProductTable), the background choice, Options and the name last
// saved without a filter are kept from one save to the next; the rest is
// reset before each save.

#include <QString>

namespace relata {

class TRLCustomSaveFilter;

enum TRLSaveRange { rsrAllPages, rsrSelection, rsrPageNums };

// Options, as bits of TRLSaveParams::Options.
enum TRLSaveDialogOption : unsigned {
    rsoDisableSaveInBackground = 1u << 0,
};

struct TRLSaveParams {
    unsigned Options = 0;
    QString FileName;
    int MinPage = 1;
    int MaxPage = 9999;
    int FromPage = 1;
    int ToPage = 9999;
    TRLSaveRange SaveRange = rsrAllPages;
    bool SaveInBackground = false;
    TRLCustomSaveFilter* Filter = nullptr; // none: the page file
    // An output of ProductTableOutputs() (an index), or -1 for the pages;
    // chosen, it is the format, and the page range does not apply.
    int ProductTable = -1;
    int HelpContext = 0;
    // The name the page file or a product table was last saved under: the
    // next save proposes it when that format is kept, as a filter's own
    // FileName is proposed when the filter is.
    QString LastFileName;

    // Before each save: no file name, every page of pageCount.
    void Reset(int pageCount);
};

TRLSaveParams& SharedSaveParams();

} // namespace relata
