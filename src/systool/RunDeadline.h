// When a tool's run must be over. The command runner hands each tool the
// time-out it gives the run (base/ToolTimeout.h); a tool that waits on the
// network ends half a second before it (half of it, for one under a second),
// which is left for its start, its exit and the runner's reading of it.
#pragma once

#include <chrono>
#include <optional>

namespace lumra {

// The time-out in the variable's text; absent for no text, or text that is
// not whole milliseconds.
std::optional<std::chrono::milliseconds> toolTimeout(const char* text);

// How much of a time-out a tool may spend from its start.
std::chrono::milliseconds waitWithin(std::chrono::milliseconds timeout);

// Read from the environment as the tool starts: the time it ends by, absent
// when it was given no time-out.
std::optional<std::chrono::steady_clock::time_point> runDeadline();

// What is left until deadline, in whole milliseconds, 0 once past.
std::chrono::milliseconds timeLeft(std::chrono::steady_clock::time_point deadline);

// poll(2)'s time-out to wake at until: whole milliseconds rounded up, so as
// not to wake before it, and at most what poll takes.
int pollTimeout(std::chrono::steady_clock::time_point until);

} // namespace lumra
