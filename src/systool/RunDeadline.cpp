/*
 * Turns the time-out the runner puts in the environment into a steady-clock deadline, then into
 * the waits a tool needs. runDeadline takes the clock first, parses the variable with toolTimeout
 * and shortens it by waitWithin. timeLeft rounds what remains down, while pollTimeout rounds it
 * up, so poll never wakes early.
 */
#include "systool/RunDeadline.h"

#include "base/ToolTimeout.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace lumra {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kExitMargin{500};
// Far beyond any run, and far inside the clock's range.
constexpr long long kLongestTimeout = 1'000'000'000'000'000LL;

} // namespace

std::optional<milliseconds> toolTimeout(const char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    const std::string_view digits(text);
    long long value = 0;
    const char* end = digits.data() + digits.size();
    const auto [pointer, error] = std::from_chars(digits.data(), end, value);
    // from_chars refuses a leading '+' but takes '-' for a signed type, so '-' (even '-0') is
    // refused apart; text such as '5s' fails on pointer != end.
    if (digits.empty() || digits.front() == '-' || error != std::errc{} || pointer != end ||
        value > kLongestTimeout) {
        return std::nullopt;
    }
    return milliseconds(value);
}

milliseconds waitWithin(milliseconds timeout) {
    // A 10 s time-out gives 9.5 s; 600 ms gives 600 - min(500, 300) = 300 ms; 0 gives 0.
    return timeout - std::min(kExitMargin, timeout / 2);
}

std::optional<std::chrono::steady_clock::time_point> runDeadline() {
    const auto start = std::chrono::steady_clock::now();
    const auto timeout = toolTimeout(std::getenv(kToolTimeoutVariable));
    if (!timeout) {
        return std::nullopt;
    }
    return start + waitWithin(*timeout);
}

milliseconds timeLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::floor<milliseconds>(deadline - std::chrono::steady_clock::now());
    return std::max(left, milliseconds(0));
}

int pollTimeout(std::chrono::steady_clock::time_point until) {
    const auto left = std::chrono::ceil<milliseconds>(until - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<milliseconds::rep>(left.count(), 0, INT_MAX));
}

} // namespace lumra
