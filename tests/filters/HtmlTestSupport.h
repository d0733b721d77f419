#pragma once
// Shared pieces of the web page writer tests: a writer that saves into a
// private folder (also the temporary folder of its working file), and the
// files it leaves there.

#include "PdfTestSupport.h"

#include "filters/html/HTMLFilter.h"

namespace relata::testing {

class HtmlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        previous = qgetenv("TMPDIR");
        qputenv("TMPDIR", folder.path().toLocal8Bit());
        InitializeTempFiles();
        ASSERT_TRUE(QDir(folder.path()).mkdir("out"));
        filter.ShowProgress = false;
    }
    void TearDown() override
    {
        FinalizeTempFiles();
        qputenv("TMPDIR", previous);
    }

    // A file of the output folder.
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

    QTemporaryDir folder;
    QByteArray previous;
    TRLHTMLFilter filter;
};

} // namespace relata::testing
