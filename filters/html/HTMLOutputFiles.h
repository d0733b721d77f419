#pragma once
// The files of one web page run, page files and picture files: each is
// written under a temporary name beside its target and put in place only
// when the run ends normally. Destroying the set before Commit() throws every
// new file away and leaves the files that were there as they were.

#include <QIODevice>
#include <QString>

#include <memory>
#include <vector>

namespace relata {

class SafeFileWriter;

class HTMLOutputFiles {
public:
    HTMLOutputFiles();
    ~HTMLOutputFiles();
    HTMLOutputFiles(const HTMLOutputFiles&) = delete;
    HTMLOutputFiles& operator=(const HTMLOutputFiles&) = delete;

    // A new output for target, valid until Commit() or the set's end.
    // Throws FileError naming the target when it cannot be created or the set
    // already holds it.
    QIODevice& Create(const QString& target);
    // Puts every file in place. Throws FileError naming the file that failed.
    void Commit();

private:
    std::vector<std::unique_ptr<SafeFileWriter>> files_;
};

} // namespace relata
