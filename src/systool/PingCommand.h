// "ping -c N -W MS HOST" and "ping6 -c N HOST" become iputils ping command
// lines; the tool then execs iputils so that signals reach it directly.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumra {

// iputils reads -W as seconds and accepts up to INT_MAX / 1000 of them.
inline constexpr long long kMaxWaitMilliseconds = 2147483000;

// "1500" -> "1.5", "2000" -> "2", "1" -> "0.001"; "0" -> "0.001" (iputils
// would take 0 as no wait at all). Absent for anything but decimal digits
// or more than kMaxWaitMilliseconds.
std::optional<std::string> waitSecondsText(std::string_view milliseconds);

// A host ping may be handed: not empty, not an option ("-..."), no blanks or
// control characters, at most 1025 bytes.
bool isAcceptableHost(std::string_view host);

// One of the two accepted command lines of "ping" or "ping6".
struct PingCommandLine {
    bool ipv6 = false;
    long long echoes = 1;
    // -W, at least a millisecond; ping6's command line gives none: the
    // longest iputils takes.
    std::chrono::milliseconds wait{kMaxWaitMilliseconds};
    std::string host;
};

// Absent for any other command line.
std::optional<PingCommandLine> parsePingCommandLine(std::string_view tool,
                                                    const std::vector<std::string>& arguments);

// The iputils argument vector (argv[0] "ping") for an accepted command line.
// With the time left for the run, iputils' -W (the wait after the last echo
// when no reply has come by then) is the closing wait for no reply
// (PingClosingWait.h), so that the echoes, a second apart, and that wait fit
// in it: ping6's command line gives no wait of its own, and iputils' default
// of ten seconds would outlast any run.
std::vector<std::string>
iputilsPingArguments(const PingCommandLine& line,
                     std::optional<std::chrono::milliseconds> left = std::nullopt);

// Paths tried in order.
inline constexpr const char* kIputilsPingPaths[] = {"/usr/bin/ping", "/bin/ping"};

// Replaces the process with iputils ping; returns only when no path could be
// executed, with the errno of the last attempt. With interruptAfter, a
// process forked from this one sends it SIGINT that long after the fork,
// unless it has ended by then. The time counts from the fork, not from
// iputils' first echo, which that process cannot see: iputils' exec and
// start (a name lookup too) come out of its wait after the last echo, so on
// a loaded machine that wait is cut short by as much, never made longer.
int execIputilsPing(const std::vector<std::string>& arguments,
                    std::optional<std::chrono::milliseconds> interruptAfter = std::nullopt);

// Waits until the process behind pidfd ends (true) or the time until comes
// (false). A signal does not end the wait; a failing poll(2) ends it at once
// with false, since whether the process ended can no longer be told.
bool waitForProcessEnd(int pidfd, std::chrono::steady_clock::time_point until);

} // namespace lumra
