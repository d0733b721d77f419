#pragma once
// The texts of a PDF's document information dictionary, and the process-wide
// defaults every new PDF filter starts from. The texts are Windows-1252 in PDF
// literal-string syntax: they may carry escapes of their own ("\251" for the
// copyright sign) and are written as they stand.

#include <compare>
#include <string>

namespace relata {

struct TRLPDFFilterDocumentInfo {
    std::string Title;
    std::string Subject;
    std::string Author;
    std::string KeyWords;
    std::string Creator;
    std::string Producer;
    friend bool operator==(const TRLPDFFilterDocumentInfo&, const TRLPDFFilterDocumentInfo&) = default;
};

// Names the report pack, its version and its copyright and licence.
extern const char* const kDefaultPdfCreator;

// Every text empty except Creator, which is kDefaultPdfCreator.
const TRLPDFFilterDocumentInfo& DefaultPdfDocumentInfo();

} // namespace relata
