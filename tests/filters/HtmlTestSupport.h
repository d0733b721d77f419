#pragma once
// Shared pieces of the web page writer tests: a writer that saves into a
// private folder (also the temporary folder of its working file), and the
// files it leaves there.

#include "PdfTestSupport.h"

#include "filters/html/HTMLFilter.h"
#include "tests/pagemodel/PageModelTestSupport.h"

namespace relata::testing {

class HtmlTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ASSERT_TRUE(QDir(folder.path()).mkdir("out"));
        filter.ShowProgress = false;
    }

    // A file of the output folder (the temporary folder holds the page caches).
    QString path(const QString& name) const { return folder.filePath("out/" + name); }
    // The files of the output folder, hidden ones included, by name.
    QStringList outputFiles() const
    {
        return QDir(folder.filePath("out")).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot,
                                                      QDir::Name);
    }

    // Writes pages first to last of storage as out/name and gives back the
    // lines of that first file.
    std::vector<std::string> write(const std::shared_ptr<TRLGraphicStorage>& storage, const QString& name = "lista.htm",
                                   int first = 1, int last = -1)
    {
        filter.FileName = path(name);
        filter.ProcessPages(storage, first, last, false);
        return splitLines(readFile(path(name)));
    }

    TRLHTMLFilter filter;
};

} // namespace relata::testing
