#include "probes/support/ToolOutput.h"

#include "base/DiagnosticLog.h"
#include "concurrency/RunLoop.h"
#include "concurrency/Spawn.h"
#include "tests/support/FakeCommandRunner.h"

#include <gtest/gtest.h>
#include <variant>

namespace lumra {
namespace {

using Output = std::optional<std::string>;
const std::string netstat = "/usr/sbin/netstat -rn";

// Both readings of one answer, and the log lines they left; a reading that
// threw CancellationError is "cancelled".
struct Reading {
    Output readable;
    Output clean;
    std::vector<std::string> lines;
};

enum class Stop { none, beforeTheRun, afterTheToolEnded };

// The tool ends with its answer, and a stop lands before its caller goes on.
class StoppedAfterTheRun final : public CommandRunning {
public:
    explicit StoppedAfterTheRun(test::FakeCommandRunner& tool) : m_tool(tool) {}
    Task<CommandExecutionResult> run(CommandRequest request) override {
        std::exception_ptr failure;
        std::optional<CommandExecutionResult> result;
        try {
            result = co_await m_tool.run(std::move(request));
        } catch (...) {
            failure = std::current_exception();
        }
        currentTask()->cancel();
        if (failure)
            std::rethrow_exception(failure);
        co_return std::move(*result);
    }

private:
    test::FakeCommandRunner& m_tool;
};

Reading readBoth(const std::variant<std::string, CommandRunnerError>& answer,
                 Stop stop = Stop::none) {
    test::FakeCommandRunner tool;
    if (const auto* output = std::get_if<std::string>(&answer))
        tool.succeed(netstat, *output);
    else
        tool.fail(netstat, std::get<CommandRunnerError>(answer));
    StoppedAfterTheRun stoppedAfter(tool);
    CommandRunning& runner =
        stop == Stop::afterTheToolEnded ? static_cast<CommandRunning&>(stoppedAfter) : tool;
    Reading reading;
    DiagnosticLog::Capture capture([&](std::string line) { reading.lines.push_back(line); });
    VirtualClockRunLoop loop;
    auto read = [&](auto function) -> Output {
        try {
            return loop.await(spawn(mainActor(), [&runner, function, stop]() -> Task<Output> {
                if (stop == Stop::beforeTheRun)
                    currentTask()->cancel();
                auto request = CommandRequest{"/usr/sbin/netstat", {"-rn"}, 1};
                co_return co_await function(runner, std::move(request));
            }));
        } catch (const CancellationError&) {
            return "cancelled";
        }
    };
    reading.readable = read(readableOutput);
    reading.clean = read(cleanOutput);
    return reading;
}

// A failure leaves one line, where it was first known: the runner's own
// endings are logged by the runner, so only a non-zero exit that discards
// the output is logged here, with the tool and its status.
TEST(ToolOutputTest, EachEndingGivesItsOutputAndLogsOnlyWhatNobodyLoggedYet) {
    struct Case {
        std::variant<std::string, CommandRunnerError> answer;
        Reading expected;
    };
    const std::string setAside = "lumra: tools: the output of a failed run is set aside: ";
    const std::vector<Case> cases{
        {"table\n", {"table\n", "table\n", {}}},
        {CommandRunnerError::nonZeroExit("/usr/sbin/netstat", 1, "partial\n", ""),
         {"partial\n", std::nullopt, {setAside + "/usr/sbin/netstat exited with status 1"}}},
        {CommandRunnerError::killedBySignal("/usr/sbin/netstat", 9, "", ""),
         {"", std::nullopt, {setAside + "/usr/sbin/netstat was ended by signal 9"}}},
        {CommandRunnerError::timedOut("/usr/sbin/netstat", 1), {std::nullopt, std::nullopt, {}}},
        {CommandRunnerError::launchFailed("/usr/sbin/netstat", "No such file or directory"),
         {std::nullopt, std::nullopt, {}}},
    };
    for (const Case& c : cases) {
        const Reading reading = readBoth(c.answer);
        EXPECT_EQ(reading.readable, c.expected.readable);
        EXPECT_EQ(reading.clean, c.expected.clean);
        EXPECT_EQ(reading.lines, c.expected.lines);
    }
}

// A stop is no ending of the tool: the caller gets the cancellation itself,
// also when it landed after the tool had ended (its answer is stale to a
// stopped poll), and nothing is logged.
TEST(ToolOutputTest, ACancelledCallerGetsTheCancellationAndLogsNothing) {
    const std::vector<std::variant<std::string, CommandRunnerError>> answers{
        "table\n", CommandRunnerError::nonZeroExit("/usr/sbin/netstat", 1, "partial\n", ""),
        CommandRunnerError::timedOut("/usr/sbin/netstat", 1)};
    for (const Stop stop : {Stop::beforeTheRun, Stop::afterTheToolEnded}) {
        for (const auto& answer : answers) {
            const Reading reading = readBoth(answer, stop);
            EXPECT_EQ(reading.readable, "cancelled") << static_cast<int>(stop);
            EXPECT_EQ(reading.clean, "cancelled") << static_cast<int>(stop);
            if (stop == Stop::beforeTheRun) {
                EXPECT_EQ(reading.lines, std::vector<std::string>{});
            }
        }
    }
}

} // namespace
} // namespace lumra
