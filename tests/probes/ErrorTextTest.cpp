// The probes' own errors say what failed in words a person reads: the
// monitors put them into their sentences and the log.
#include "probes/speedtest/SpeedTestRunnerError.h"
#include "probes/wifi/WiFiNetworkScannerError.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lumra {
namespace {

// Checks that describe() and what() agree and that a copy reports the same what() text, then
// returns the description.
template <typename Error> std::string textOf(const Error& error) {
    EXPECT_EQ(error.describe(), error.what());
    // A copy says the same (the text lives in the error, not beside it).
    const Error copy = error;
    // Wrapping what() in std::string compares the characters rather than the pointers.
    EXPECT_EQ(std::string(copy.what()), error.what());
    return error.describe();
}

TEST(ProbeErrorTextTest, EachScanAndSpeedTestErrorSaysWhatFailed) {
    struct Row {
        std::string text;
        std::string expected;
    };
    const std::vector<Row> rows{
        {textOf(WiFiNetworkScannerError::interfaceUnavailable()),
         "no Wi-Fi interface to scan with"},
        {textOf(SpeedTestRunnerError::invalidRequest()),
         "the speed-test settings or server address make no valid request"},
        {textOf(SpeedTestRunnerError::invalidResponse(503)),
         "the speed-test server answered with status 503"},
        {textOf(SpeedTestRunnerError::invalidResponse(404)),
         "the speed-test server answered with status 404"},
        {textOf(SpeedTestRunnerError::invalidResponse()),
         "the speed-test server answered with an error status"},
        {textOf(SpeedTestRunnerError::noDataTransferred()),
         "every speed-test transfer ended without a byte counted"},
    };
    // Besides the exact wording, each text must not contain "couldn" or "Lumra.".
    for (const Row& row : rows) {
        EXPECT_EQ(row.text, row.expected);
        EXPECT_EQ(row.text.find("couldn"), std::string::npos) << row.text;
        EXPECT_EQ(row.text.find("Lumra."), std::string::npos) << row.text;
    }
}

// Equality takes the status code into account: the same kind of error with 503 and with 500
// compares unequal.
TEST(ProbeErrorTextTest, TheStatusTellsResponseErrorsApart) {
    EXPECT_EQ(SpeedTestRunnerError::invalidResponse(503),
              SpeedTestRunnerError::invalidResponse(503));
    EXPECT_FALSE(SpeedTestRunnerError::invalidResponse(503) ==
                 SpeedTestRunnerError::invalidResponse(500));
    EXPECT_FALSE(SpeedTestRunnerError::invalidResponse(503) ==
                 SpeedTestRunnerError::noDataTransferred());
    EXPECT_EQ(SpeedTestRunnerError::invalidResponse(503).statusCode(), 503);
}

} // namespace
} // namespace lumra
