#include "platform/PrintServerConnection.h"

#include <cups/cups.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <clocale>
#include <cstdlib>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace relata {
namespace {

// The C library's numbers follow locale for as long as this lives.
class NumericLocale {
public:
    explicit NumericLocale(const char* locale) : previous_(std::setlocale(LC_NUMERIC, nullptr))
    {
        ok_ = std::setlocale(LC_NUMERIC, locale) != nullptr;
    }
    ~NumericLocale() { std::setlocale(LC_NUMERIC, previous_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string previous_;
    bool ok_ = false;
};

class TimeoutSetting {
public:
    explicit TimeoutSetting(const char* value) { ::setenv("RELATA_PRINT_TIMEOUT", value, 1); }
    ~TimeoutSetting() { ::unsetenv("RELATA_PRINT_TIMEOUT"); }
};

// A port on the loopback that takes connections (the system does, into its
// queue) and never answers; closed with the object.
class SilentPort {
public:
    SilentPort()
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(socket_, 4);
        socklen_t length = sizeof address;
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentPort() { ::close(socket_); }
    int port() const { return port_; }

private:
    int socket_ = -1;
    int port_ = 0;
};

// CUPS's server for this thread, back to the default afterwards.
class ServerSetting {
public:
    explicit ServerSetting(const std::string& server) { cupsSetServer(server.c_str()); }
    ~ServerSetting() { cupsSetServer(nullptr); }
};

constexpr const char* kLocales[] = {"pt_BR.UTF-8", "fr_FR.UTF-8", "en_US.UTF-8"};

TEST(PrintServerConnectionTest, TheTimeLimitIsASettingWithAPointInEveryLocaleAndThirtySecondsOtherwise)
{
    struct Case {
        const char* setting;
        double seconds;
    };
    const Case cases[] = {
        {"2", 2},     {"1.5", 1.5}, {"600", 600}, {"", 30},    {"1,5", 30},  {"abc", 30},
        {"0", 30},    {"-3", 30},   {"2s", 30},   {" 2", 30},  {"nan", 30},  {"inf", 30},
        {"1e9", 86400},
    };
    for (const char* locale : kLocales) {
        const NumericLocale numbers(locale);
        ASSERT_TRUE(numbers.ok()) << "the machine lacks the locale " << locale << ": generate it (locale-gen)";
        for (const Case& c : cases) {
            const TimeoutSetting setting(c.setting);
            EXPECT_EQ(PrintServerTimeout(), c.seconds) << "\"" << c.setting << "\" under " << locale;
        }
    }
    ::unsetenv("RELATA_PRINT_TIMEOUT");
    EXPECT_EQ(PrintServerTimeout(), 30);
}

// A server that takes the connection and never answers is given up after
// the limit, and the message names the server, the limit and the question.
TEST(PrintServerConnectionTest, AServerThatNeverAnswersIsNamedWithTheLimitAndWhatItWasAsked)
{
    const SilentPort port;
    const std::string server = "127.0.0.1:" + std::to_string(port.port());
    const ServerSetting serverSetting(server);
    const TimeoutSetting setting("0.5");
    for (const char* locale : kLocales) {
        const NumericLocale numbers(locale);
        ASSERT_TRUE(numbers.ok()) << "the machine lacks the locale " << locale << ": generate it (locale-gen)";
        EXPECT_EQ(PrintServerName(), server);
        const std::string problem = AskPrintServer();
        EXPECT_NE(problem.find("The print server " + server + " did not answer within 0.5 s while listing the printers."),
                  std::string::npos)
            << locale << ": " << problem;
    }
}

TEST(PrintServerConnectionTest, AServerThatIsNotThereIsNamedWithTheSystemsReason)
{
    const ServerSetting serverSetting("127.0.0.1:1"); // nothing listens on port 1
    const std::string problem = AskPrintServer();
    EXPECT_NE(problem.find("The print server 127.0.0.1:1 cannot be reached: Connection refused."), std::string::npos)
        << problem;
}

} // namespace
} // namespace relata
