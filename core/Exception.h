#pragma once
// Every failure of the system is an exception that carries a message a user
// can act on. The class name travels with it because the program's last-resort
// error box shows it beside the message.

#include <stdexcept>
#include <string>

namespace relata {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    virtual const char* className() const noexcept { return "Exception"; }
};

// A file could not be created, read or written.
class FileError : public Exception {
public:
    using Exception::Exception;
    const char* className() const noexcept override { return "EFileError"; }
};

} // namespace relata

namespace relata {

// Ends a run quietly when the application is closing: the run's clean-up
// happens as for any error, but nobody shows a message.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
    const char* className() const noexcept override { return "EAbort"; }
};

} // namespace relata
