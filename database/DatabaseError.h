#pragma once
// Failures of the database layer. The program's last-resort error box shows the
// class name beside the message, so the two kinds keep the names users of the
// original engine know: engine errors (alias, connection, table, SQL) and
// dataset errors (a persistent field that does not fit its result column).
// Messages are UTF-8.

#include "core/Exception.h"

namespace relata {

// The alias cannot be resolved, the database cannot be reached, a table is
// missing or the database rejected a statement.
class EngineError : public Exception {
public:
    using Exception::Exception;
    const char* className() const noexcept override { return "EDBEngineError"; }
};

// A dataset's fields do not match what the database returns, or a field that
// was asked for does not exist.
class DatabaseError : public Exception {
public:
    using Exception::Exception;
    const char* className() const noexcept override { return "EDatabaseError"; }
};

} // namespace relata
