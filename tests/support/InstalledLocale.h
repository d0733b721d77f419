#pragma once
// The user's locale for a scope, as the program meets it: the C library's
// locale set process-wide (setlocale(LC_ALL, name), what the application
// object does from the environment) and LC_ALL and LANG in the environment,
// for the processes a test starts. Both are put back afterwards.
//
// A locale the machine lacks fails the test, saying so: setlocale would
// otherwise leave the C locale in place and the test would pass in C without
// a word. Qt's QLocale::system() is read once at start and does not follow;
// tests of regional formats pass their QLocale.
//
//   const test::InstalledLocale brazil("pt_BR.UTF-8");
//   ASSERT_TRUE(brazil.installed());
//
// requireInstalledLocale checks a locale for a child process alone.

#include "tests/support/LocaleEnvironment.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale.h>
#include <string>

namespace relata::test {

inline std::string localeNotInstalled(const std::string& name)
{
    return "the locale " + name + " is not installed on this machine: run scripts/setup.sh";
}

// True when the C library has the locale; else a test failure naming it.
inline bool requireInstalledLocale(const std::string& name)
{
    const locale_t locale = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) {
        ADD_FAILURE() << localeNotInstalled(name);
        return false;
    }
    freelocale(locale);
    return true;
}

class InstalledLocale {
public:
    explicit InstalledLocale(const std::string& name)
        : environment_(name.c_str(), nullptr, name.c_str()), previous_(std::setlocale(LC_ALL, nullptr))
    {
        installed_ = std::setlocale(LC_ALL, name.c_str()) != nullptr;
        if (!installed_)
            ADD_FAILURE() << localeNotInstalled(name);
    }
    ~InstalledLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    InstalledLocale(const InstalledLocale&) = delete;
    InstalledLocale& operator=(const InstalledLocale&) = delete;

    bool installed() const { return installed_; }

private:
    LocaleEnvironment environment_;
    std::string previous_;
    bool installed_ = false;
};

} // namespace relata::test
