/*
 * Guards a list of name=value lines with one mutex and makes readers of LastPageNumber sleep on a
 * condition variable between unsettle() and settle(). find() and value() go through waitIfOpen(),
 * while lines() and the writers just take the lock.
 */
#include "pagemodel/RunProperties.h"

#include "core/TextUtils.h"

namespace relata {

NameValueList RunProperties::lines() const
{
    std::lock_guard lock(mutex_);
    return lines_;
}

bool RunProperties::wouldWait(std::string_view name) const
{
    std::lock_guard lock(mutex_);
    return open_ && SameText(name, "LastPageNumber");
}

void RunProperties::waitIfOpen(std::unique_lock<std::mutex>& lock, std::string_view name) const
{
    // wait() gives up the mutex while it sleeps, so set() can store the number meanwhile, and
    // holds it again on return.
    if (open_ && SameText(name, "LastPageNumber"))
        settled_.wait(lock, [&] { return !open_; });
}

std::optional<std::string> RunProperties::find(std::string_view name) const
{
    std::unique_lock lock(mutex_);
    waitIfOpen(lock, name);
    return lines_.find(name);
}

std::string RunProperties::value(std::string_view name) const
{
    std::unique_lock lock(mutex_);
    waitIfOpen(lock, name);
    return lines_.value(name);
}

void RunProperties::set(std::string_view name, std::string_view value)
{
    std::lock_guard lock(mutex_);
    lines_.setValue(name, value);
}

void RunProperties::setAll(NameValueList lines)
{
    std::lock_guard lock(mutex_);
    lines_ = std::move(lines);
}

void RunProperties::clear()
{
    std::lock_guard lock(mutex_);
    lines_.clear();
}

void RunProperties::unsettle()
{
    std::lock_guard lock(mutex_);
    open_ = true;
}

// The page number has to be set before this call, since woken readers return whatever the list
// holds then.
void RunProperties::settle()
{
    {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    settled_.notify_all();
}

} // namespace relata
