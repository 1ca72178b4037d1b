// One latency reading for the speed test's baseline and loaded-latency
// samples. Any failure is no latency; a cancelled caller gets
// CancellationError instead.
#pragma once

#include "concurrency/Task.h"

#include <optional>
#include <string>

namespace lumra {

class SpeedTestLatencyProbing {
public:
    virtual ~SpeedTestLatencyProbing() = default;
    // Milliseconds, or none.
    virtual Task<std::optional<double>> measureLatency(std::string host, double timeout) = 0;
};

} // namespace lumra
