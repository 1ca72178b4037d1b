// How a tool learns the time-out the command runner gives its run: an
// environment variable holding it in whole milliseconds. lumra-systool's
// tools that wait on the network end inside it, so what they received
// reaches the runner instead of being killed with them.
#pragma once

namespace lumra {

inline constexpr const char* kToolTimeoutVariable = "LUMRA_TOOL_TIMEOUT_MS";

} // namespace lumra
