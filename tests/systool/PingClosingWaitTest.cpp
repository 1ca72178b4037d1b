#include "systool/PingClosingWait.h"

#include "systool/PingCommand.h"

#include <gtest/gtest.h>

namespace lumra {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr microseconds kLongestWait = milliseconds(kMaxWaitMilliseconds);
constexpr long long kMostEchoes = 2147483647;

struct Case {
    const char* what;
    ClosingWaitInputs inputs;
    microseconds expected;
};

TEST(PingClosingWaitTest, OneRuleCappedByTheWholeWaitAndTheDeadline) {
    const std::vector<Case> cases = {
        {"no reply: -W", {1, std::nullopt, 300ms, std::nullopt}, 300ms},
        {"the application's run, no reply", {2, std::nullopt, 1500ms, 4000ms}, 1500ms},
        {"a reply: two round trips", {2, 900ms, 1500ms, 4000ms}, 1800ms},
        {"a quick reply: at least the interval", {2, 200us, 1500ms, 4000ms}, 1s},
        // Two round trips of 0.9 s would pass 2 x 0.3 s, with or without the
        // deadline the runner builds on it.
        {"a reply past the whole wait", {2, 900ms, 300ms, std::nullopt}, 600ms},
        {"a reply past the whole wait, by the deadline", {2, 900ms, 300ms, 1600ms}, 600ms},
        {"a reply past the deadline", {2, 900ms, 1500ms, 2500ms}, 1500ms},
        {"no reply, past the deadline", {2, std::nullopt, 1500ms, 1999ms}, 999ms},
        {"the echoes outlast the deadline", {3, 100ms, 1000ms, 1500ms}, 0us},
        {"ping6: the deadline is all", {2, std::nullopt, kLongestWait, 4000ms}, 3s},
        {"ping6 without a deadline", {1, std::nullopt, kLongestWait, std::nullopt}, kLongestWait},
        {"the most echoes and the longest wait",
         {kMostEchoes, std::nullopt, kLongestWait, std::nullopt},
         kLongestWait},
        {"the longest deadline",
         {1, std::nullopt, kLongestWait, 1'000'000'000'000'000ms},
         kLongestWait},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(closingWait(c.inputs).count(), c.expected.count()) << c.what;
    }
}

// iputils, which waits two round trips after a reply whatever the caps, is
// interrupted where a reply come by its last echo could make it wait past the
// closing wait: at the end of the longest closing wait there is.
TEST(PingClosingWaitTest, IputilsIsInterruptedOnlyWhereItsOwnWaitCouldPassTheClosingWait) {
    struct Row {
        const char* what;
        long long echoes;
        microseconds wait;
        std::optional<milliseconds> left;
        std::optional<milliseconds> expected;
    };
    const std::vector<Row> rows = {
        {"one echo: -W alone", 1, 300ms, 1000ms, std::nullopt},
        {"the application's run", 2, 1500ms, 4000ms, std::nullopt},
        {"ping6, the application's run", 2, kLongestWait, 4000ms, std::nullopt},
        {"two round trips of up to a second fit", 2, 1000ms, std::nullopt, std::nullopt},
        {"the whole wait is 2 x 0.3 s", 2, 300ms, std::nullopt, 1600ms},
        {"the whole wait and the deadline", 2, 300ms, 1600ms, 1600ms},
        {"the deadline", 3, 1000ms, 4000ms, 4000ms},
        {"ping6, a short time-out", 2, kLongestWait, 2500ms, 2500ms},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(iputilsInterruptAfter(row.echoes, row.wait, row.left), row.expected) << row.what;
    }
}

} // namespace
} // namespace lumra
