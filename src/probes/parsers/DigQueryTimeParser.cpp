// dig query time; see the header.
#include "probes/parsers/DigQueryTimeParser.h"

#include "probes/parsers/CommandParsingError.h"
#include "probes/parsers/Regex.h"
#include "probes/parsers/ToolOutputText.h"

namespace lumra {
namespace {

constexpr std::string_view digCommand = "/usr/bin/dig";

const Regex& queryTimePattern() {
    // Compiled once on first use. Only digits are captured, so a fractional or negative figure
    // does not match at all and gives missingPattern, not invalidNumber.
    static const Regex pattern(R"((?m)Query time:\s*([0-9]+)\s*msec)");
    return pattern;
}

const Regex& replyStatusPattern() {
    // Anchored at a line start; the lazy [^\n]*? keeps the search on that header line, and the
    // capture stops at the comma, so "...QUERY, status: NXDOMAIN, id: 7" gives "NXDOMAIN".
    static const Regex pattern(R"((?m)^;; ->>HEADER<<-[^\n]*?\bstatus:\s*([A-Za-z0-9]+))");
    return pattern;
}

} // namespace

double parseDigQueryTime(std::string_view output) {
    const auto groups = queryTimePattern().firstMatchCaptureGroups(output);
    // A match without a capture group is treated like no match.
    if (!groups || groups->empty()) {
        throw CommandParsingError::missingPattern(std::string(digCommand),
                                                  "Query time: <value> msec");
    }
    const std::optional<double> milliseconds = parseDecimal(groups->front());
    if (!milliseconds) {
        throw CommandParsingError::invalidNumber(std::string(digCommand), "queryTime",
                                                 groups->front());
    }
    return *milliseconds;
}

std::optional<std::string> parseDigReplyStatus(std::string_view output) {
    auto groups = replyStatusPattern().firstMatchCaptureGroups(output);
    // Unlike the query time, a missing header line is no error here.
    if (!groups || groups->empty()) {
        return std::nullopt;
    }
    return std::move(groups->front());
}

} // namespace lumra
