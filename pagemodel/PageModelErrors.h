#pragma once
// The page model's failures: a damaged page record or report page file, a
// page an output cannot take, and a font name index outside its page's
// font-name table.

#include "core/Exception.h"

namespace relata {

// A page record or a report page file that cannot be read. A page record
// whose header is wrong gives exactly "File is corrupted!"; a page file adds
// the file's name and the place: "lista.rpf: page 3, object 17 claims 9000
// bytes but 120 remain".
class PageFileError : public Exception {
public:
    using Exception::Exception;
    const char* className() const noexcept override { return "EPageFileError"; }
};

// A page an output cannot take as it is, such as one with more columns than
// a worksheet has: a fault of the input, like a damaged page, not of the
// output it was to go to.
class PageContentError : public Exception {
public:
    using Exception::Exception;
    const char* className() const noexcept override { return "EPageContentError"; }
};

// An index outside a list, such as a font's NameIndex outside its page's
// FontNames: "List index out of bounds (5)".
class ListIndexError : public Exception {
public:
    using Exception::Exception;
    const char* className() const noexcept override { return "EStringListError"; }
};

} // namespace relata
