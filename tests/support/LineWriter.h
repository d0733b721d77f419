#pragma once
// A save filter for the window tests: one line per page ("page 2") in a
// ".lin" file, listed as "Linhas". It can run out of room from a page on, as
// a full disk does (with the message the real writers give then), and take
// its time over each page.

#include "filters/CustomSaveFilter.h"
#include "pagemodel/GraphicSurface.h"
#include "core/ProgramMessages.h"
#include "core/Exception.h"

#include <QIODevice>
#include <QThread>

#include <string>

namespace relata::testing {

class LineWriter : public TRLCustomSaveFilter {
public:
    LineWriter() : TRLCustomSaveFilter("LineWriter")
    {
        SetDisplayName("Linhas");
        DefaultExtension = ".lin";
    }
    void BeginDocument() override { CreateOutput(); }
    void EndDocument() override { CloseOutput(); }
    void NewPage() override {}
    void DrawPage(TRLGraphicSurface& page) override
    {
        if (fullFromPage >= 0 && page.PageIndex() >= fullFromPage)
            throw FileError(Message(MessageKey::MsgCannotWriteNoSpace, {FileName.toStdString(), kNoSpace}));
        QThread::msleep(static_cast<unsigned long>(pause));
        Output().write(("page " + std::to_string(page.PageIndex() + 1) + "\n").c_str());
    }

    static constexpr const char* kNoSpace = "No space left on device";
    int fullFromPage = -1; // the page index (from 0) from which the disk is full; -1: never
    int pause = 0;         // milliseconds per page
};

} // namespace relata::testing
