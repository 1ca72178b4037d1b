// Why a speed-test transfer gave no throughput, other than a transport error
// or cancellation (which reach the caller unchanged). The monitor chooses
// the sentence the user reads; describe() says what failed, for the log.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace lumra {

class SpeedTestRunnerError final : public std::exception {
public:
    enum class Case {
        invalidRequest,    // the configuration or an endpoint cannot make a request
        invalidResponse,   // a chunk was answered with a status outside 200...299
        noDataTransferred, // every chunk finished, and not one byte was counted
    };

    explicit SpeedTestRunnerError(Case errorCase,
                                  std::optional<int> statusCode = std::nullopt) noexcept;
    static SpeedTestRunnerError invalidRequest() noexcept {
        return SpeedTestRunnerError(Case::invalidRequest);
    }
    // statusCode: the status the server answered with.
    static SpeedTestRunnerError
    invalidResponse(std::optional<int> statusCode = std::nullopt) noexcept {
        return SpeedTestRunnerError(Case::invalidResponse, statusCode);
    }
    static SpeedTestRunnerError noDataTransferred() noexcept {
        return SpeedTestRunnerError(Case::noDataTransferred);
    }

    Case errorCase() const noexcept { return m_case; }
    std::optional<int> statusCode() const noexcept { return m_statusCode; }
    // What failed, in words ("the speed-test server answered with status 503").
    const char* what() const noexcept override { return m_text; }
    std::string describe() const { return m_text; }

    bool operator==(const SpeedTestRunnerError& other) const noexcept {
        return m_case == other.m_case && m_statusCode == other.m_statusCode;
    }

private:
    Case m_case;
    std::optional<int> m_statusCode;
    // Kept in the object so that copying an exception cannot throw.
    char m_text[96];
};

} // namespace lumra

template <> struct std::hash<lumra::SpeedTestRunnerError> {
    std::size_t operator()(const lumra::SpeedTestRunnerError& error) const noexcept {
        return std::hash<int>{}(static_cast<int>(error.errorCase()) * 1000 +
                                error.statusCode().value_or(0));
    }
};
