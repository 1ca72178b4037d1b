#include "systool/PingClosingWait.h"

#include <algorithm>
#include <limits>

namespace lumra {

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// What iputils waits, settled as the last echo goes.
microseconds settledWait(std::optional<microseconds> longestRoundTrip, microseconds wait) {
    if (longestRoundTrip) {
        return std::max<microseconds>(2 * *longestRoundTrip, kEchoInterval);
    }
    return wait;
}

// The most the wait may be: COUNT x -W, saturated (counts and waits as large
// as iputils takes would overflow), and what the deadline leaves after the
// echoes.
microseconds longestWait(long long echoes, microseconds wait, std::optional<milliseconds> left) {
    const long long most = std::numeric_limits<microseconds::rep>::max();
    microseconds longest(wait.count() > most / echoes ? most : wait.count() * echoes);
    if (left) {
        longest = std::min<microseconds>(longest, *left - (echoes - 1) * kEchoInterval);
    }
    return std::max(longest, microseconds(0));
}

} // namespace

microseconds closingWait(const ClosingWaitInputs& inputs) {
    const long long echoes = std::max(inputs.echoes, 1LL);
    const microseconds settled =
        std::max(settledWait(inputs.longestRoundTrip, inputs.wait), microseconds(0));
    return std::min(settled, longestWait(echoes, inputs.wait, inputs.left));
}

std::optional<milliseconds> iputilsInterruptAfter(long long echoes, microseconds wait,
                                                  std::optional<milliseconds> left) {
    // No reply can come before a single echo goes: -W settles its wait.
    if (echoes < 2) {
        return std::nullopt;
    }
    // A reply come by the last echo took at most the time since the first.
    // The closing wait after the latest of them is the longest there is.
    const microseconds latestReply = (echoes - 1) * kEchoInterval;
    const microseconds longest = closingWait({echoes, latestReply, wait, left});
    if (longest >= settledWait(latestReply, wait)) {
        return std::nullopt;
    }
    return std::chrono::floor<milliseconds>(latestReply + longest);
}

} // namespace lumra
