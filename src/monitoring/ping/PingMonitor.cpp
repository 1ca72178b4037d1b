/*
 * Polls two ping targets per round. Each poll resolves the router address, then pings the router
 * and the internet target together, or only the internet target when no router is found. Results
 * carry the time taken at the poll's start, are published as latest values and are appended to
 * bounded histories. A run of polls where the internet answers but the router does not raises the
 * router-ignored flag once it reaches the configured threshold; any other outcome resets the run.
 */
#include "monitoring/ping/PingMonitor.h"

#include "concurrency/Cancellation.h"
#include "concurrency/WhenAll.h"
#include "model/UnicodeText.h"
#include "monitoring/polling/BoundedHistory.h"

namespace lumra {

std::shared_ptr<PingMonitor> PingMonitor::create(std::shared_ptr<PingProbeRunning> pingProbeRunner,
                                                 std::shared_ptr<SleepProviding> sleeper,
                                                 DateProvider dateProvider,
                                                 Configuration configuration) {
    return makeBound<PingMonitor>(std::move(pingProbeRunner), std::move(sleeper),
                                  std::move(dateProvider), std::move(configuration));
}

PingMonitor::PingMonitor(std::shared_ptr<PingProbeRunning> pingProbeRunner,
                         std::shared_ptr<SleepProviding> sleeper, DateProvider dateProvider,
                         Configuration configuration)
    : PolledMonitor(std::move(sleeper), configuration.pollInterval),
      m_internetTarget(std::move(configuration.internetTarget)),
      m_maxHistorySampleCount(configuration.maxHistorySampleCount),
      m_commandTimeout(configuration.commandTimeout),
      m_routerIgnoreFailureThreshold(configuration.routerIgnoreFailureThreshold),
      m_pingProbeRunner(std::move(pingProbeRunner)), m_dateProvider(std::move(dateProvider)) {}

void PingMonitor::resetTransientState() {
    // Clears everything a poll publishes, including the router-failure run, so the ignore flag
    // restarts from zero failures.
    m_routerIPAddress.set(std::nullopt);
    m_routerResult.set(std::nullopt);
    m_internetResult.set(std::nullopt);
    m_routerHistory.set({});
    m_internetHistory.set({});
    m_consecutiveRouterFailures = 0;
    m_isRouterIgnored.set(false);
}

void PingMonitor::setInternetTarget(const std::string& target) {
    // Blank or whitespace-only input is ignored and the previous target is kept.
    std::string trimmed = trimmedWhitespaceAndNewlines(target);
    if (!trimmed.empty())
        m_internetTarget = std::move(trimmed);
}

PingResult PingMonitor::resultOf(PingTarget target, std::chrono::system_clock::time_point timestamp,
                                 const PingProbeMeasurement& measurement) const {
    // Only copies the probe's figures; both results of one poll share the poll's timestamp.
    return PingResult{target,
                      timestamp,
                      measurement.latencyMilliseconds,
                      measurement.jitterMilliseconds,
                      measurement.packetLossPercent,
                      measurement.didSucceed};
}

// The target is read when this child starts, not when the poll began.
Task<PingProbeMeasurement> PingMonitor::pingInternet() {
    co_return co_await m_pingProbeRunner->ping(m_internetTarget, m_commandTimeout);
}

// The poll action keeps the monitor alive for the length of one poll.
Task<void> PingMonitor::pollOnce() {
    // Taken before any probe, so router and internet results of one poll carry the same moment.
    const auto timestamp = m_dateProvider();
    // A stop that cuts the poll short ends it with CancellationError from
    // the probe: what the tools saw of the stop is never published.
    const std::optional<std::string> router =
        co_await m_pingProbeRunner->resolveRouterAddress(m_commandTimeout);
    // Published even when null, so a lost router shows at once.
    m_routerIPAddress.set(router);
    // With no router address there is nothing to compare against, so the failure run resets and
    // the ignore flag clears.
    if (!router) {
        const PingProbeMeasurement measurement = co_await pingInternet();
        PingResult internet = resultOf(PingTarget::internet, timestamp, measurement);
        m_routerResult.set(std::nullopt);
        m_internetResult.set(internet);
        appendBoundedHistory(m_internetHistory, std::move(internet), m_maxHistorySampleCount);
        m_consecutiveRouterFailures = 0;
        m_isRouterIgnored.set(false);
        co_return;
    }
    auto routerPing = m_pingProbeRunner->ping(*router, m_commandTimeout);
    auto internetPing = pingInternet();
    // whenAll joins both children and yields their measurements in argument order: router, then
    // internet.
    const auto [routerMeasurement, internetMeasurement] =
        co_await whenAll(std::move(routerPing), std::move(internetPing));
    // The join resumes this poll in a later turn, after both children ended:
    // a stop may land in between.
    if (isCancelled())
        co_return;
    PingResult routerResult = resultOf(PingTarget::router, timestamp, routerMeasurement);
    PingResult internetResult = resultOf(PingTarget::internet, timestamp, internetMeasurement);
    m_routerResult.set(routerResult);
    m_internetResult.set(internetResult);
    appendBoundedHistory(m_routerHistory, routerResult, m_maxHistorySampleCount);
    appendBoundedHistory(m_internetHistory, internetResult, m_maxHistorySampleCount);
    updateRouterIgnoreState(routerResult, internetResult);
}

void PingMonitor::updateRouterIgnoreState(const PingResult& router, const PingResult& internet) {
    // Only a poll with internet success and router failure extends the run. With a threshold of 3:
    // two such polls leave the flag off, and the third sets it. A poll where both succeed or both
    // fail resets the count to 0 and clears the flag.
    if (internet.didSucceed && !router.didSucceed) {
        ++m_consecutiveRouterFailures;
        if (m_consecutiveRouterFailures >= m_routerIgnoreFailureThreshold)
            m_isRouterIgnored.set(true);
        return;
    }
    m_consecutiveRouterFailures = 0;
    m_isRouterIgnored.set(false);
}

} // namespace lumra
