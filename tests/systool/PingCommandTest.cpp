#include "systool/PingCommand.h"

#include "base/Pidfd.h"
#include "base/UniqueFd.h"
#include "systool/RunDeadline.h"
#include "tests/support/Subprocess.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>

namespace lumra {
namespace {

using namespace std::chrono_literals;
using Arguments = std::vector<std::string>;

// What iputils is handed for a command line; absent when it is refused.
std::optional<Arguments> translated(const std::string& tool, const Arguments& arguments,
                                    std::optional<std::chrono::milliseconds> left = std::nullopt) {
    const auto line = parsePingCommandLine(tool, arguments);
    if (!line) {
        return std::nullopt;
    }
    return iputilsPingArguments(*line, left);
}

struct TranslationCase {
    std::string tool;
    Arguments arguments;
    std::optional<Arguments> expected;
};

TEST(PingCommandTest, TranslatesOnlyTheTwoCommandLines) {
    const std::vector<TranslationCase> cases = {
        {"ping",
         {"-c", "2", "-W", "1500", "192.168.1.1"},
         Arguments{"ping", "-4", "-c", "2", "-W", "1.5", "--", "192.168.1.1"}},
        {"ping",
         {"-c", "1", "-W", "2000", "1.1.1.1"},
         Arguments{"ping", "-4", "-c", "1", "-W", "2", "--", "1.1.1.1"}},
        {"ping",
         {"-c", "02", "-W", "1000", "localhost"},
         Arguments{"ping", "-4", "-c", "2", "-W", "1", "--", "localhost"}},
        {"ping",
         {"-c", "1", "-W", "1000", "bücher.example"},
         Arguments{"ping", "-4", "-c", "1", "-W", "1", "--", "bücher.example"}},
        {"ping6",
         {"-c", "2", "fe80::1%en0"},
         Arguments{"ping", "-6", "-c", "2", "--", "fe80::1%en0"}},
        {"ping6", {"-c", "1", "::1"}, Arguments{"ping", "-6", "-c", "1", "--", "::1"}},
        // Hosts that would be read as options are never passed on.
        {"ping", {"-c", "1", "-W", "1000", "-f"}, std::nullopt},
        {"ping", {"-c", "1", "-W", "1000", "--"}, std::nullopt},
        {"ping", {"-c", "1", "-W", "1000", "-"}, std::nullopt},
        {"ping6", {"-c", "1", "-i0.001"}, std::nullopt},
        {"ping", {"-c", "1", "-W", "1000", ""}, std::nullopt},
        {"ping", {"-c", "1", "-W", "1000", "a b"}, std::nullopt},
        {"ping", {"-c", "1", "-W", "1000", "host\n-f"}, std::nullopt},
        {"ping", {"-c", "1", "-W", "1000", std::string(1026, 'a')}, std::nullopt},
        // Counts iputils and BSD ping both take.
        {"ping", {"-c", "0", "-W", "1000", "127.0.0.1"}, std::nullopt},
        {"ping", {"-c", "-1", "-W", "1000", "127.0.0.1"}, std::nullopt},
        {"ping", {"-c", "+1", "-W", "1000", "127.0.0.1"}, std::nullopt},
        {"ping", {"-c", "2147483648", "-W", "1000", "127.0.0.1"}, std::nullopt},
        {"ping", {"-c", "x", "-W", "1000", "127.0.0.1"}, std::nullopt},
        // Any other shape of command line.
        {"ping", {"-c", "1", "127.0.0.1"}, std::nullopt},
        {"ping", {"-W", "1000", "-c", "1", "127.0.0.1"}, std::nullopt},
        {"ping", {"-c", "1", "-W", "1000", "127.0.0.1", "extra"}, std::nullopt},
        {"ping", {"-c", "1", "-i", "1000", "127.0.0.1"}, std::nullopt},
        {"ping6", {"-c", "1", "-W", "1000", "::1"}, std::nullopt},
        {"ping6", {"::1"}, std::nullopt},
        {"ping", {}, std::nullopt},
        {"netstat", {"-c", "1", "-W", "1000", "127.0.0.1"}, std::nullopt},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(translated(row.tool, row.arguments), row.expected)
            << row.tool << " " << (row.arguments.empty() ? "" : row.arguments.back());
    }
}

TEST(PingCommandTest, WaitMillisecondsBecomeSecondsNeverZero) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"1500", "1.5"},
        {"2000", "2"},
        {"1000", "1"},
        {"1234", "1.234"},
        {"10", "0.01"},
        {"1", "0.001"},
        {"0", "0.001"},
        {"000", "0.001"},
        {"2147483000", "2147483"},
        {"2147483001", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"-1", std::nullopt},
        {"+5", std::nullopt},
        {"1.5", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {" 1", std::nullopt},
    };
    for (const auto& [milliseconds, seconds] : cases) {
        EXPECT_EQ(waitSecondsText(milliseconds), seconds) << milliseconds;
    }
}

// With the time left for the run, iputils' wait after the last echo is what
// remains once the echoes, a second apart, have gone: never more than the
// command line's own, never nothing. ping6 has no wait of its own.
TEST(PingCommandTest, TheWaitAfterTheLastEchoFitsInTheTimeLeft) {
    struct Case {
        std::string tool;
        Arguments arguments;
        long long left;
        Arguments expected;
    };
    const std::vector<Case> cases = {
        // The application's runs: 4.5 s and 2.5 s time-outs, 0.5 s kept back.
        {"ping",
         {"-c", "2", "-W", "1500", "10.0.0.1"},
         4000,
         {"ping", "-4", "-c", "2", "-W", "1.5", "--", "10.0.0.1"}},
        {"ping",
         {"-c", "1", "-W", "2000", "10.0.0.1"},
         2000,
         {"ping", "-4", "-c", "1", "-W", "2", "--", "10.0.0.1"}},
        {"ping6",
         {"-c", "2", "fe80::1%en0"},
         4000,
         Arguments{"ping", "-6", "-c", "2", "-W", "3", "--", "fe80::1%en0"}},
        {"ping6",
         {"-c", "1", "fd00::1"},
         2000,
         Arguments{"ping", "-6", "-c", "1", "-W", "2", "--", "fd00::1"}},
        // Less left than the command line's wait.
        {"ping",
         {"-c", "2", "-W", "1500", "10.0.0.1"},
         1999,
         {"ping", "-4", "-c", "2", "-W", "0.999", "--", "10.0.0.1"}},
        // Nothing left after the echoes: the shortest wait iputils takes.
        {"ping",
         {"-c", "3", "-W", "1000", "10.0.0.1"},
         1500,
         {"ping", "-4", "-c", "3", "-W", "0.001", "--", "10.0.0.1"}},
        {"ping6", {"-c", "2", "::1"}, 0, {"ping", "-6", "-c", "2", "-W", "0.001", "--", "::1"}},
        {"ping",
         {"-c", "2", "-W", "0", "10.0.0.1"},
         4000,
         {"ping", "-4", "-c", "2", "-W", "0.001", "--", "10.0.0.1"}},
        // More left than iputils takes.
        {"ping6",
         {"-c", "1", "::1"},
         1'000'000'000'000'000,
         {"ping", "-6", "-c", "1", "-W", "2147483", "--", "::1"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(translated(c.tool, c.arguments, std::chrono::milliseconds(c.left)), c.expected)
            << c.tool << " " << c.arguments[1] << " left " << c.left;
    }
}

// The process that is to interrupt iputils waits on iputils' pidfd: only
// its end, never a signal, spares iputils the SIGINT.
int gSleeperPidfd = -1;
std::atomic<int> gSignals{0};

TEST(PingCommandTest, ASignalDoesNotEndTheWaitForIputils) {
    test::Subprocess sleeper("/bin/sleep", {"sleep", "600"});
    const UniqueFd pidfd(pidfdOpen(sleeper.pid()));
    ASSERT_TRUE(pidfd);
    gSleeperPidfd = pidfd.get();
    gSignals = 0;
    // The third signal ends the sleeper.
    struct sigaction action {};
    action.sa_handler = [](int) {
        const int error = errno;
        if (++gSignals == 3) {
            pidfdSendSignal(gSleeperPidfd, SIGKILL);
        }
        errno = error;
    };
    action.sa_flags = SA_RESTART;
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
    std::atomic<bool> waited{false};
    const pthread_t waiter = ::pthread_self();
    std::thread interrupter([&] {
        while (!waited) {
            ::pthread_kill(waiter, SIGUSR1);
            std::this_thread::sleep_for(2ms);
        }
    });

    const bool ended = waitForProcessEnd(pidfd.get(), std::chrono::steady_clock::now() + 1h);
    const int signals = gSignals;
    waited = true;
    interrupter.join();
    ::sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_TRUE(ended);
    EXPECT_GE(signals, 3);
}

// Should poll report anything but the end, the wait stops at once without
// one, and the caller signals at the time as if none had come.
TEST(PingCommandTest, APollThatFailsEndsTheWaitAtOnceWithoutAnEnd) {
    test::Subprocess sleeper("/bin/sleep", {"sleep", "600"});
    const UniqueFd pidfd(pidfdOpen(sleeper.pid()));
    ASSERT_TRUE(pidfd);
    const auto until = std::chrono::steady_clock::now() + 1h;

    // No descriptor at all: POLLNVAL.
    const int closed = UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC)).get();
    EXPECT_FALSE(waitForProcessEnd(closed, until));

    // poll(2) fails with EINVAL when it is handed more descriptors than the
    // process may open.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    rlimit none = limit;
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    const bool ended = waitForProcessEnd(pidfd.get(), until);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_FALSE(ended);
}

TEST(RunDeadlineTest, TheTimeOutIsWholeMillisecondsAndHalfASecondOfItIsKeptBack) {
    using std::chrono::milliseconds;
    const std::vector<std::pair<const char*, std::optional<milliseconds>>> timeouts = {
        {"4500", milliseconds(4500)},
        {"0", milliseconds(0)},
        {"1000000000000000", milliseconds(1'000'000'000'000'000)},
        {"1000000000000001", std::nullopt},
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {"4.5", std::nullopt},
        {"4500 ", std::nullopt},
    };
    for (const auto& [text, expected] : timeouts) {
        EXPECT_EQ(toolTimeout(text), expected) << (text ? text : "(none)");
    }
    // A time-out under a second keeps half of it back.
    const std::vector<std::pair<long long, long long>> waits = {
        {4500, 4000}, {2000, 1500}, {1000, 500}, {600, 300}, {1, 1}, {0, 0}};
    for (const auto& [timeout, wait] : waits) {
        EXPECT_EQ(waitWithin(milliseconds(timeout)), milliseconds(wait)) << timeout;
    }
}

} // namespace
} // namespace lumra
