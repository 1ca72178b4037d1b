/*
 * Builds the error's text once at construction into the object's fixed buffer, so what() and
 * describe() read it without allocating. snprintf truncates anything longer than 95 characters and
 * always ends the text with a terminator.
 */
#include "probes/speedtest/SpeedTestRunnerError.h"

#include <cstdio>

namespace lumra {

SpeedTestRunnerError::SpeedTestRunnerError(Case errorCase, std::optional<int> statusCode) noexcept
    : m_case(errorCase), m_statusCode(statusCode), m_text{} {
    switch (m_case) {
    case Case::invalidRequest:
        std::snprintf(m_text, sizeof m_text, "%s",
                      "the speed-test settings or server address make no valid request");
        return;
    case Case::invalidResponse:
        // The status number appears only when the server's code was supplied.
        if (m_statusCode)
            std::snprintf(m_text, sizeof m_text, "the speed-test server answered with status %d",
                          *m_statusCode);
        else
            std::snprintf(m_text, sizeof m_text, "%s",
                          "the speed-test server answered with an error status");
        return;
    case Case::noDataTransferred:
        std::snprintf(m_text, sizeof m_text, "%s",
                      "every speed-test transfer ended without a byte counted");
        return;
    }
    // Reached only for a Case value outside the three enumerators.
    std::snprintf(m_text, sizeof m_text, "%s", "the speed test failed");
}

} // namespace lumra
