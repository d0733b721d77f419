#pragma once
// The print dialog's settings, shared by every print of the run: the dialog
// reads them and fills them, the print path resets them before each print.

#include "pagemodel/PaperInfo.h"

#include <QString>

namespace relata {

class TRLCustomPrintFilter;

enum TRLPrintRange { rprAllPages, rprSelection, rprPageNums };

// Options, as bits of TRLPrintParams::Options.
enum TRLPrintDialogOption : unsigned {
    rpoPrintToFile = 1u << 0,
    rpoPageNums = 1u << 1,
    rpoSelection = 1u << 2,
    rpoWarning = 1u << 3,
    rpoHelp = 1u << 4,
    rpoDisablePrintToFile = 1u << 5,
    rpoDisableCopies = 1u << 6,
    rpoDisablePrintInBackground = 1u << 7,
};

struct TRLPrintParams {
    unsigned Options = rpoPrintToFile | rpoPageNums | rpoSelection | rpoWarning | rpoDisablePrintToFile;
    int MinPage = 1;
    int MaxPage = 9999;
    int FromPage = 1;
    int ToPage = 9999;
    TRLPrintRange PrintRange = rprAllPages;
    int Copies = 1;
    bool PrintToFile = false;
    bool PrintInBackground = false;
    QString FileName;
    TRLPageOrientation Orientation = poPortrait;
    TRLCustomPrintFilter* Filter = nullptr; // none: the default print filter
    int HelpContext = 0;

    // Before each print: every page of pageCount, the printer's copies and
    // the pages' orientation (1 portrait, 2 landscape). Options, Filter and
    // PrintInBackground stay as they were.
    void Reset(int pageCount, int copies, int orientationCode);
};

TRLPrintParams& SharedPrintParams();

} // namespace relata
