// How long ping waits after its last echo: one rule for lumra-systool's own
// ping over a datagram socket and for the iputils ping it hands over to.
//
// The wait is settled as the last echo is due, by iputils' rule: the -W wait
// when no reply has come by then, else two of the longest round trips but at
// least the interval between echoes. It never runs past COUNT x -W (what the
// command line gives in all, less the intervals, on which the caller's
// time-out is built) nor past the run's deadline.
#pragma once

#include <chrono>
#include <optional>

namespace lumra {

// Echoes go a second apart, the first at the start.
inline constexpr std::chrono::seconds kEchoInterval{1};

struct ClosingWaitInputs {
    long long echoes = 1;
    // Of the replies come by the last echo; absent when none has.
    std::optional<std::chrono::microseconds> longestRoundTrip;
    // -W; ping6's command line gives none and passes the longest iputils takes.
    std::chrono::microseconds wait{1000000};
    // From the first echo to the run's deadline; absent without a deadline.
    std::optional<std::chrono::milliseconds> left;
};

// The wait after the last echo is due, never below zero.
std::chrono::microseconds closingWait(const ClosingWaitInputs& inputs);

// iputils settles its own wait by the same rule without the caps, and -W
// carries only the wait for no reply. When a reply's wait could pass the
// closing wait, iputils is to be interrupted this long after its start (on
// SIGINT it prints its summary and exits, as at the end of its own wait);
// absent when its own wait keeps to the closing wait whatever comes back.
std::optional<std::chrono::milliseconds>
iputilsInterruptAfter(long long echoes, std::chrono::microseconds wait,
                      std::optional<std::chrono::milliseconds> left);

} // namespace lumra
