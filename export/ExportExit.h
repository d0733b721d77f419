#pragma once
// The exit statuses of listaprecos-export, the same whichever of its two
// programs answers: this folder's, or the page writers' (ExportTool).

namespace relata {

struct ExportExit {
    enum Code {
        Done = 0,
        InputFailed = 1,  // the input could not be opened or read
        UsageError = 2,   // the command line is wrong or asks for what is not available
        OutputFailed = 3, // the output could not be written
    };
};

} // namespace relata
