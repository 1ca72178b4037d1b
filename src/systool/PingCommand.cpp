// Translation of BSD ping command lines to iputils ones.
#include "systool/PingCommand.h"

#include "base/Pidfd.h"
#include "base/UniqueFd.h"
#include "systool/PingClosingWait.h"
#include "systool/RunDeadline.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace lumra {

namespace {

constexpr std::size_t kMaxHostLength = 1025;
constexpr long long kMaxCount = 2147483647;

bool isDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<long long> decimal(std::string_view text, long long max) {
    if (!isDigits(text)) {
        return std::nullopt;
    }
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [pointer, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || pointer != end || value > max) {
        return std::nullopt;
    }
    return value;
}

std::optional<long long> count(std::string_view text) {
    const auto value = decimal(text, kMaxCount);
    if (!value || *value < 1) {
        return std::nullopt;
    }
    return value;
}

std::string secondsText(long long milliseconds) {
    const long long wait = std::max(milliseconds, 1LL);
    std::string text = fmt::format("{}.{:03}", wait / 1000, wait % 1000);
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

// iputils' -W: the closing wait when no reply has come by the last echo.
std::string noReplyWaitText(const PingCommandLine& line,
                            std::optional<std::chrono::milliseconds> left) {
    const auto wait = closingWait({line.echoes, std::nullopt, line.wait, left});
    return secondsText(std::chrono::floor<std::chrono::milliseconds>(wait).count());
}

// The process forked to interrupt iputils: in a session of its own, so that
// what is sent to iputils' process group (a terminal's ^C, a check that the
// group is gone) neither reaches nor finds it, and holding none of the
// output, which the runner reads to its end. It ends when iputils does.
[[noreturn]] void interruptPingAfter(const UniqueFd& pingProcess, std::chrono::milliseconds after) {
    ::setsid();
    const UniqueFd nothing(::open("/dev/null", O_RDWR | O_CLOEXEC));
    for (int stream = 0; stream <= 2; ++stream) {
        ::dup2(nothing.get(), stream);
    }
    const auto at = std::chrono::steady_clock::now() + after;
    if (!waitForProcessEnd(pingProcess.get(), at)) {
        // Should poll fail, iputils is still interrupted on time: through the
        // pidfd the signal reaches iputils or, once it has ended, nobody.
        std::this_thread::sleep_until(at);
        pidfdSendSignal(pingProcess.get(), SIGINT);
    }
    ::_exit(0);
}

} // namespace

std::optional<std::string> waitSecondsText(std::string_view milliseconds) {
    const auto value = decimal(milliseconds, kMaxWaitMilliseconds);
    if (!value) {
        return std::nullopt;
    }
    return secondsText(*value);
}

bool isAcceptableHost(std::string_view host) {
    if (host.empty() || host.size() > kMaxHostLength || host.front() == '-') {
        return false;
    }
    return std::none_of(host.begin(), host.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= ' ' || byte == 0x7f;
    });
}

std::optional<PingCommandLine> parsePingCommandLine(std::string_view tool,
                                                    const std::vector<std::string>& arguments) {
    if (tool == "ping" && arguments.size() == 5 && arguments[0] == "-c" && arguments[2] == "-W") {
        const auto echoes = count(arguments[1]);
        const auto wait = decimal(arguments[3], kMaxWaitMilliseconds);
        if (!echoes || !wait || !isAcceptableHost(arguments[4])) {
            return std::nullopt;
        }
        // -W 0 is the shortest wait iputils takes, on both paths.
        return PingCommandLine{false, *echoes, std::chrono::milliseconds(std::max(*wait, 1LL)),
                               arguments[4]};
    }
    if (tool == "ping6" && arguments.size() == 3 && arguments[0] == "-c") {
        const auto echoes = count(arguments[1]);
        if (!echoes || !isAcceptableHost(arguments[2])) {
            return std::nullopt;
        }
        PingCommandLine line;
        line.ipv6 = true;
        line.echoes = *echoes;
        line.host = arguments[2];
        return line;
    }
    return std::nullopt;
}

std::vector<std::string> iputilsPingArguments(const PingCommandLine& line,
                                              std::optional<std::chrono::milliseconds> left) {
    // BSD ping is IPv4 only and ping6 IPv6 only; iputils' one ping is told
    // which.
    std::vector<std::string> argv{"ping", line.ipv6 ? "-6" : "-4", "-c",
                                  fmt::format("{}", line.echoes)};
    if (!line.ipv6 || left) {
        argv.push_back("-W");
        argv.push_back(noReplyWaitText(line, left));
    }
    // "--" keeps iputils from reading the host as an option whatever it
    // looks like.
    argv.push_back("--");
    argv.push_back(line.host);
    return argv;
}

int execIputilsPing(const std::vector<std::string>& arguments,
                    std::optional<std::chrono::milliseconds> interruptAfter) {
    if (interruptAfter) {
        // Opened before the fork, it names this process through the exec.
        const UniqueFd self(pidfdOpen(::getpid()));
        if (self && ::fork() == 0) {
            interruptPingAfter(self, *interruptAfter);
        }
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    int error = ENOENT;
    for (const char* path : kIputilsPingPaths) {
        execv(path, argv.data());
        error = errno;
    }
    return error;
}

bool waitForProcessEnd(int pidfd, std::chrono::steady_clock::time_point until) {
    pollfd ended{pidfd, POLLIN, 0};
    while (std::chrono::steady_clock::now() < until) {
        const int ready = ::poll(&ended, 1, pollTimeout(until));
        if (ready > 0) {
            // POLLIN once the process has ended; POLLNVAL when pidfd is no
            // descriptor at all.
            return (ended.revents & POLLIN) != 0;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
    return false;
}

} // namespace lumra
