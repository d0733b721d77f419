#pragma once
// The writing primitives of a PDF file written in one forward pass: lines
// that end in CR LF, numbered objects whose offsets are noted as they begin,
// numbers reserved before their objects are written, and streams whose length
// goes into an object of its own after them.

#include "filters/BufferedOutput.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace relata {

class PDFObjectWriter {
public:
    explicit PDFObjectWriter(BufferedOutput& output) : output_(output) {}

    // Bytes of text, no line end; an empty text writes nothing.
    void WriteText(std::string_view text) { output_.Write(text); }
    // The text and CR LF.
    void WriteLine(std::string_view text)
    {
        output_.Write(text);
        output_.Write(std::string_view("\r\n", 2));
    }

    // Reserves the next object number (from 1).
    int NewObjectNumber();
    // Notes the offset of object number (a new one for 0), writes
    // "number 0 obj <<" and returns the number.
    int BeginObject(int number = 0);
    void EndObject() { WriteLine(">> endobj"); }
    // As BeginObject, for an object that holds a plain value: "number 0 obj".
    int BeginValueObject(int number = 0);
    void EndValueObject() { WriteLine("endobj"); }
    // "number 0 R".
    static std::string Reference(int number);

    // Ends the stream object's dictionary and opens its data; returns the
    // offset of the first data byte.
    std::int64_t BeginStream();
    // Closes the data and the object; returns the offset just past the data.
    std::int64_t EndStream();

    // Bytes written so far: the offset of the next byte.
    std::int64_t WritePosition() const { return output_.Position(); }
    int ObjectCount() const { return static_cast<int>(offsets_.size()); }
    // Where object number begins; -1 while it is reserved but not written.
    std::int64_t ObjectOffset(int number) const { return offsets_.at(static_cast<std::size_t>(number) - 1); }

private:
    int beginObject(int number, std::string_view opening);

    BufferedOutput& output_;
    std::vector<std::int64_t> offsets_;
    std::string line_;
};

} // namespace relata
