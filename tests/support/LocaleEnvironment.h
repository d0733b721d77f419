#pragma once
// Sets the three locale variables that choose the system language for the
// length of a scope and puts the previous values back afterwards.

#include <cstdlib>
#include <optional>
#include <string>

namespace relata::test {

class LocaleEnvironment {
public:
    // nullptr leaves a variable unset.
    LocaleEnvironment(const char* lcAll, const char* lcMessages, const char* lang)
    {
        set(kLcAll, lcAll);
        set(kLcMessages, lcMessages);
        set(kLang, lang);
    }
    ~LocaleEnvironment()
    {
        for (int i = 0; i < 3; ++i)
            apply(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    }
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

private:
    static constexpr int kLcAll = 0, kLcMessages = 1, kLang = 2;
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};

    void set(int index, const char* value)
    {
        if (const char* previous = std::getenv(kNames[index]))
            saved_[index] = previous;
        apply(kNames[index], value);
    }
    static void apply(const char* name, const char* value)
    {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }

    std::optional<std::string> saved_[3];
};

} // namespace relata::test
