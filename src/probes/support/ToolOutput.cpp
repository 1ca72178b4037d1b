#include "probes/support/ToolOutput.h"

#include "base/DiagnosticLog.h"
#include "concurrency/Cancellation.h"
#include "probes/runner/CommandRunnerError.h"

namespace lumra {

// The runner logs every ending it makes but a non-zero exit, which some tools
// (ping, dig) end with while still answering. A stop is no failure of the
// tool: it travels on as CancellationError, also when it came after the tool
// had ended, so that no caller reads an answer its stop has made stale.
// The runner outlives every run: probes hold it for their whole life.
Task<std::optional<std::string>> readableOutput(CommandRunning& runner, CommandRequest request) {
    std::optional<std::string> output;
    try {
        output = (co_await runner.run(std::move(request))).standardOutput;
    } catch (const CommandRunnerError& error) {
        if (error.kind() == CommandRunnerError::Kind::nonZeroExit)
            output = error.standardOutput();
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        LUMRA_LOG_CAUGHT("tools", "a tool's output could not be read");
    }
    checkCancellation();
    co_return output;
}

Task<std::optional<std::string>> cleanOutput(CommandRunning& runner, CommandRequest request) {
    std::optional<std::string> output;
    try {
        output = (co_await runner.run(std::move(request))).standardOutput;
    } catch (const CommandRunnerError& error) {
        if (error.kind() == CommandRunnerError::Kind::nonZeroExit)
            LUMRA_LOG_CAUGHT("tools", "the output of a failed run is set aside");
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        LUMRA_LOG_CAUGHT("tools", "a tool's output could not be read");
    }
    checkCancellation();
    co_return output;
}

} // namespace lumra
