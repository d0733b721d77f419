#include "filters/pdf/PDFObjectWriter.h"

#include "platform/Exception.h"

#include <charconv>

namespace relata {
namespace {

void appendNumber(std::string& text, std::int64_t number)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    text.append(digits, result.ptr);
}

} // namespace

int PdfObjectWriter::NewObjectNumber()
{
    offsets_.push_back(-1);
    return ObjectCount();
}

int PdfObjectWriter::BeginObject(int number)
{
    return beginObject(number, " 0 obj <<");
}

int PdfObjectWriter::BeginValueObject(int number)
{
    return beginObject(number, " 0 obj");
}

int PdfObjectWriter::beginObject(int number, std::string_view opening)
{
    if (number == 0)
        number = NewObjectNumber();
    if (number < 1 || number > ObjectCount() || offsets_[number - 1] >= 0)
        throw Exception("PDF writer: object " + std::to_string(number)
                        + " was not reserved or is written twice; the document is not written.");
    offsets_[number - 1] = WritePosition();
    line_.clear();
    appendNumber(line_, number);
    line_ += opening;
    WriteLine(line_);
    return number;
}

std::string PdfObjectWriter::Reference(int number)
{
    std::string text;
    appendNumber(text, number);
    text += " 0 R";
    return text;
}

std::int64_t PdfObjectWriter::BeginStream()
{
    WriteLine(">>");
    WriteLine("stream");
    return WritePosition();
}

std::int64_t PdfObjectWriter::EndStream()
{
    const std::int64_t end = WritePosition();
    WriteLine("endstream");
    WriteLine("endobj");
    return end;
}

} // namespace relata
