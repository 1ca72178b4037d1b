/*
 * Measures DNS resolution on a polled schedule. Each poll looks up the next configured test domain
 * in round-robin order and stamps the outcome with the injected clock. The outcome is published as
 * the latest result, appended to a bounded history, and its latency is graded into a signal
 * quality. Domains are trimmed once at construction and fall back to a built-in list when none
 * remain. resetTransientState clears the published values and restarts the rotation at the first
 * domain.
 */
#include "monitoring/dns/DNSMonitor.h"

#include "model/UnicodeText.h"
#include "monitoring/polling/BoundedHistory.h"

namespace lumra {

// Returns a reference to one function-local static, built on the first call; it is the fallback
// when configuration leaves no usable domain.
const std::vector<std::string>& defaultDNSTestDomains() {
    static const std::vector<std::string> domains{"cloudflare.com", "google.com", "wikipedia.org"};
    return domains;
}

std::shared_ptr<DNSMonitor> DNSMonitor::create(std::shared_ptr<DNSLookupRunning> dnsLookupRunner,
                                               std::shared_ptr<SleepProviding> sleeper,
                                               DateProvider dateProvider,
                                               Configuration configuration) {
    return makeBound<DNSMonitor>(std::move(dnsLookupRunner), std::move(sleeper),
                                 std::move(dateProvider), std::move(configuration));
}

// The poll interval goes to the PolledMonitor base. The domain list is sanitized once here, so
// later polls never see blank entries.
DNSMonitor::DNSMonitor(std::shared_ptr<DNSLookupRunning> dnsLookupRunner,
                       std::shared_ptr<SleepProviding> sleeper, DateProvider dateProvider,
                       Configuration configuration)
    : PolledMonitor(std::move(sleeper), configuration.pollInterval),
      m_testDomains(sanitizedTestDomains(configuration.testDomains)),
      m_maxHistorySampleCount(configuration.maxHistorySampleCount),
      m_commandTimeout(configuration.commandTimeout), m_dnsLookupRunner(std::move(dnsLookupRunner)),
      m_dateProvider(std::move(dateProvider)) {}

// Quality returns to poor, the grade a failed lookup gets, until the next poll grades a fresh
// result.
void DNSMonitor::resetTransientState() {
    m_latestResult.set(std::nullopt);
    m_history.set({});
    m_dnsQuality.set(SignalQuality::poor);
    m_nextDomainIndex = 0;
}

// Entries that are empty after trimming are dropped; order and duplicates are kept. Example: {"
// a.test ", "\n"} gives {"a.test"}, and {"", " "} gives the default list.
std::vector<std::string> DNSMonitor::sanitizedTestDomains(const std::vector<std::string>& domains) {
    std::vector<std::string> kept;
    for (const std::string& domain : domains) {
        std::string trimmed = trimmedWhitespaceAndNewlines(domain);
        if (!trimmed.empty())
            kept.push_back(std::move(trimmed));
    }
    return kept.empty() ? defaultDNSTestDomains() : kept;
}

// Under 50 ms is good, 50 to 100 ms inclusive is warning, and above that is poor: 49.9 is good,
// 100 is warning, 100.1 is poor. A NaN latency fails both comparisons and is poor.
SignalQuality DNSMonitor::gradeOf(const DNSResult& result) {
    if (!result.didSucceed || !result.latencyMilliseconds)
        return SignalQuality::poor;
    const double latency = *result.latencyMilliseconds;
    if (latency < 50)
        return SignalQuality::good;
    if (latency <= 100)
        return SignalQuality::warning;
    return SignalQuality::poor;
}

std::string DNSMonitor::nextTestDomain() {
    // Guards the modulo below against a zero-size list.
    if (m_testDomains.empty())
        return reservedExampleDomain;
    std::string domain = m_testDomains[m_nextDomainIndex];
    // With three domains the index runs 0, 1, 2, 0.
    m_nextDomainIndex = (m_nextDomainIndex + 1) % m_testDomains.size();
    return domain;
}

Task<void> DNSMonitor::pollOnce() {
    std::string domain = nextTestDomain();
    // A stop that cuts the lookup short ends the poll with CancellationError.
    const DNSLookupOutcome outcome = co_await m_dnsLookupRunner->lookup(domain, m_commandTimeout);
    // The timestamp is taken after the lookup returns, so it marks the end of the lookup.
    DNSResult result{std::move(domain), m_dateProvider(), outcome.latencyMilliseconds,
                     outcome.didSucceed};
    m_latestResult.set(result);
    // Graded before the result is moved into the history on the next line.
    const SignalQuality quality = gradeOf(result);
    appendBoundedHistory(m_history, std::move(result), m_maxHistorySampleCount);
    m_dnsQuality.set(quality);
}

} // namespace lumra
