#pragma once
// Reads a report page file (".rpf") into a fresh cache file. Header, every
// count, length and offset, and every page record are checked against the
// file before they are trusted; a damaged file throws one PageFileError
// naming the file and the place ("lista.rpf: page 3, object 17 claims 9000
// bytes but 120 remain").
//
// Layout: see PageFileWriter.h.

#include "pagemodel/NameValueList.h"

#include <QString>

#include <cstdint>
#include <vector>

class QIODevice;

namespace relata {

class PageCacheFile;

struct ReadPageFile {
    NameValueList properties;
    std::vector<std::int64_t> offsets; // where each page's entry starts in the cache file
};

// stream must be seekable and of known size; the pages go into cache.
ReadPageFile ReadPageFileInto(QIODevice& stream, const QString& sourceName, PageCacheFile& cache);

} // namespace relata
