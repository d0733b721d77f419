#pragma once
// The named properties of one report run (page numbers, title, paper), as
// name=value lines kept in the order first set, names matched without regard
// to case. While a build is still under way the last page number is not
// known: a reader asking for it (a "page 3 of 40" text drawn while the build
// goes on) waits until the build has settled it.
//
// Every member may be called from any thread.

#include "pagemodel/NameValueList.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace relata {

class RunProperties {
public:
    NameValueList lines() const;
    // The value named name; waits first while the build has not settled it.
    std::optional<std::string> find(std::string_view name) const;
    // The same, empty when missing.
    std::string value(std::string_view name) const;
    // An empty value removes the property.
    void set(std::string_view name, std::string_view value);
    // Replaces every property with lines, kept exactly as they are.
    void setAll(NameValueList lines);
    void clear();

    // Whether reading name would wait for the build now.
    bool wouldWait(std::string_view name) const;

    // A build begins: the last page number is open until settle().
    void unsettle();
    // The build has ended (whichever way): whoever waits reads on.
    void settle();

private:
    void waitIfOpen(std::unique_lock<std::mutex>& lock, std::string_view name) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable settled_;
    NameValueList lines_;
    bool open_ = false;
};

} // namespace relata
