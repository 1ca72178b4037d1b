/*
 * Table-driven tests for two readers of dig output: parseDigQueryTime, which yields the query time
 * in milliseconds or a CommandParsingError, and parseDigReplyStatus, which yields the header's
 * status word or nothing. Each table is walked by a check function, and that function is both
 * registered by the parser's name through CaseTableRegistration and called from a gtest TEST.
 * SCOPED_TRACE labels each failing case with its fixture or inline description.
 */
#include "probes/parsers/DigQueryTimeParser.h"

#include "tests/probes/parsers/ParserCases.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace lumra {
namespace {

struct DigQueryTimeCase {
    ToolOutput output;
    ParseOutcome<double> expected;
};

// The error every unmatched case expects. The table shows what fails to match: an empty output, a
// unit other than msec, and a fractional figure such as 2.5.
CommandParsingError missingQueryTime() {
    return CommandParsingError::missingPattern("/usr/bin/dig", "Query time: <value> msec");
}

// Worked readings: "007" gives 7.0, blanks around the figure are optional, and with two lines the
// first (4) wins. Four hundred nines do match the pattern but overflow a double, so the error
// changes to invalidNumber and carries the digits.
std::vector<DigQueryTimeCase> digQueryTimeCases() {
    return {
        {fixture("dig/answer.txt"), 23.0},
        {fixture("dig/cached-answer.txt"), 0.0},
        {fixture("dig/timed-out.txt"), missingQueryTime()},
        {inlineOutput("the line alone", ";; Query time: 17 msec\n"), 17.0},
        {inlineOutput("no blanks around the figure", "Query time:305msec"), 305.0},
        {inlineOutput("leading zeros", ";; Query time: 007 msec"), 7.0},
        {inlineOutput("the first of two lines", ";; Query time: 4 msec\n;; Query time: 9 msec\n"),
         4.0},
        {inlineOutput("empty output", ""), missingQueryTime()},
        {inlineOutput("another unit", ";; Query time: 23 usec"), missingQueryTime()},
        {inlineOutput("a fractional figure", ";; Query time: 2.5 msec"), missingQueryTime()},
        {inlineOutput("a figure beyond any double",
                      ";; Query time: " + std::string(400, '9') + " msec"),
         CommandParsingError::invalidNumber("/usr/bin/dig", "queryTime", std::string(400, '9'))},
    };
}

void checkDigQueryTimeCases() {
    for (const DigQueryTimeCase& c : digQueryTimeCases()) {
        SCOPED_TRACE(c.output.description);
        // Comparing through ParseOutcome lets one table hold both readings and errors.
        EXPECT_EQ(outcomeOf([&] { return parseDigQueryTime(c.output.text); }), c.expected);
    }
}

const CaseTableRegistration registration{"parseDigQueryTime", checkDigQueryTimeCases};

TEST(DigQueryTimeParserTest, ReadsTheQueryTimeOrReportsItMissing) {
    checkDigQueryTimeCases();
}

// An expected nullopt means no status is reported for that output.
struct DigReplyStatusCase {
    ToolOutput output;
    std::optional<std::string> expected;
};

// Real dig (9.10 and 9.18) and lumra-systool's dig print the status the same
// way, and time every reply whatever it says.
std::vector<DigReplyStatusCase> digReplyStatusCases() {
    // Prefix for outputs captured from runs against deliberately failing test names.
    const std::string captured = "systool/captured/faults/";
    return {
        {fixture("dig/answer.txt"), "NOERROR"},
        {fixture("dig/cached-answer.txt"), "NOERROR"},
        {fixture("dig/noerror.txt"), "NOERROR"},
        {fixture("dig/servfail.txt"), "SERVFAIL"},
        {fixture("dig/nxdomain.txt"), "NXDOMAIN"},
        {fixture("dig/refused.txt"), "REFUSED"},
        {fixture(captured + "dig_+time=1_+tries=1_fault.lumra.test.servfail.txt"), "SERVFAIL"},
        {fixture("dig/timed-out.txt"), std::nullopt},
        {fixture(captured + "dig_+time=1_+tries=1_fault.lumra.test.silent.txt"), std::nullopt},
        {inlineOutput("the query time alone", ";; Query time: 17 msec\n"), std::nullopt},
        {inlineOutput("a number dig has no name for",
                      ";; ->>HEADER<<- opcode: QUERY, status: RESERVED11, id: 7\n"),
         "RESERVED11"},
        {inlineOutput("a status outside the header line",
                      "a.test. 60 IN TXT \";; ->>HEADER<<- status: NOERROR\"\n"),
         std::nullopt},
        {inlineOutput("a header without a status", ";; ->>HEADER<<- opcode: QUERY, id: 7\n"),
         std::nullopt},
    };
}

void checkDigReplyStatusCases() {
    for (const DigReplyStatusCase& c : digReplyStatusCases()) {
        SCOPED_TRACE(c.output.description);
        EXPECT_EQ(parseDigReplyStatus(c.output.text), c.expected);
    }
}

const CaseTableRegistration statusRegistration{"parseDigReplyStatus", checkDigReplyStatusCases};

TEST(DigQueryTimeParserTest, ReadsTheStatusOfTheReplyFromItsHeaderLine) {
    checkDigReplyStatusCases();
}

} // namespace
} // namespace lumra
