// Reads the ";; Query time: N msec" line of dig's answer and the status of
// its header line. Pure, any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumra {

// The query time in milliseconds (a whole number). Throws
// CommandParsingError with command "/usr/bin/dig": missingPattern without
// the line, invalidNumber (field "queryTime") when the figure does not
// convert.
double parseDigQueryTime(std::string_view output);

// The status of the reply dig printed ("NOERROR", "SERVFAIL", "NXDOMAIN",
// "REFUSED", ...), from its ";; ->>HEADER<<- opcode: ..., status: S" line;
// absent without that line.
std::optional<std::string> parseDigReplyStatus(std::string_view output);

} // namespace lumra
