/*
 * Numbers PDF objects and records the byte offset where each one starts. A number is reserved
 * first and its object written later, in any order, so objects can refer to ones that follow.
 */
#include "filters/pdf/PDFObjectWriter.h"

#include "filters/pdf/PDFFormat.h"
#include "core/Exception.h"

namespace relata {

int PDFObjectWriter::NewObjectNumber()
{
    // -1 marks a number as reserved but not yet written; beginObject relies on it to refuse a
    // second write.
    offsets_.push_back(-1);
    return ObjectCount();
}

int PDFObjectWriter::BeginObject(int number)
{
    return beginObject(number, " 0 obj <<");
}

int PDFObjectWriter::BeginValueObject(int number)
{
    return beginObject(number, " 0 obj");
}

int PDFObjectWriter::beginObject(int number, std::string_view opening)
{
    if (number == 0)
        number = NewObjectNumber();
    if (number < 1 || number > ObjectCount() || offsets_[number - 1] >= 0)
        throw Exception("PDF writer: object " + std::to_string(number)
                        + " was not reserved or is written twice; the document is not written.");
    // Taken before the opening line goes out, so the offset points at the object number's first
    // digit.
    offsets_[number - 1] = WritePosition();
    line_.clear();
    AppendInteger(line_, number);
    line_ += opening;
    WriteLine(line_);
    return number;
}

std::string PDFObjectWriter::Reference(int number)
{
    std::string text;
    AppendInteger(text, number);
    text += " 0 R";
    return text;
}

std::int64_t PDFObjectWriter::BeginStream()
{
    WriteLine(">>");
    WriteLine("stream");
    return WritePosition();
}

std::int64_t PDFObjectWriter::EndStream()
{
    // Read before "endstream" is written; subtracting BeginStream's result gives the stream's
    // length.
    const std::int64_t end = WritePosition();
    WriteLine("endstream");
    WriteLine("endobj");
    return end;
}

} // namespace relata
