/*
 * Builds the toolbox overlay's models: a connection monitor card with five counted trend rows, a
 * captive portal card with badge, state, reason, portal URL and last check, and the fixed list of
 * toolbox entries. Each card has a make function that takes plain values, plus an engine wrapper
 * that reads the monitor's current published values and passes them in. The status sentences show
 * a monitor's last error before its latest result and show a waiting sentence when neither exists.
 */
#include "panel/viewmodel/OverlayCardModels.h"

#include "panel/viewmodel/PanelSeries.h"

#include <array>
#include <cmath>
#include <fmt/format.h>

namespace lumra {

std::string connectionStatusText(const std::optional<std::string>& lastErrorMessage,
                                 const std::optional<ConnectionPressureResult>& latestResult) {
    // An error message wins even when a newer result is also present.
    if (lastErrorMessage) {
        return *lastErrorMessage;
    }
    if (latestResult) {
        return fmt::format("Connection pressure is currently {}.", rawValue(latestResult->quality));
    }
    return "Collecting TCP connection state counts from netstat.";
}

ConnectionMonitorCardModel
makeConnectionMonitorCardModel(const std::optional<ConnectionPressureResult>& latestResult,
                               std::span<const ConnectionPressureResult> history,
                               const std::optional<std::string>& lastErrorMessage) {
    ConnectionMonitorCardModel model;
    // Total and orphaned are computed once. They are copied into combined for the shared domain
    // and then moved into their own rows, which are built last so the moves happen after that use.
    auto total = totalConnectionHistory(history);
    auto orphaned = orphanedConnectionHistory(history);
    std::vector<double> combined = total;
    combined.insert(combined.end(), orphaned.begin(), orphaned.end());
    // One range for every row, so their trends compare.
    const ChartDomain domain = connectionChartDomain(combined);

    // Reads one figure from the latest counts through the given reader. With no result it shows
    // the missing-value text. For example, 40 established, 7 TIME_WAIT and 2 CLOSE_WAIT give a
    // Total of 49 and Orphaned of 9.
    const auto count = [&](auto read) {
        return latestResult ? fmt::format("{}", read(latestResult->counts))
                            : std::string{kMissingValueText};
    };
    using Counts = TCPConnectionStateCounts;
    // Rounds a sample to a whole number with no unit, so the trend sentence matches the bare
    // counts shown as values.
    const auto whole = [](double value) {
        return fmt::format("{}", std::llround(value));
    };
    model.rows = {
        trendRow("Established", count([](const Counts& c) { return c.established; }),
                 establishedHistory(history), domain, StatusColor::green, whole),
        trendRow("TIME_WAIT", count([](const Counts& c) { return c.timeWait; }),
                 timeWaitHistory(history), domain, StatusColor::orange, whole),
        trendRow("CLOSE_WAIT", count([](const Counts& c) { return c.closeWait; }),
                 closeWaitHistory(history), domain, StatusColor::red, whole),
        trendRow("Total",
                 count([](const Counts& c) { return c.established + c.timeWait + c.closeWait; }),
                 std::move(total), domain, StatusColor::white, whole),
        trendRow("Orphaned", count([](const Counts& c) { return c.timeWait + c.closeWait; }),
                 std::move(orphaned), domain, StatusColor::yellow, whole),
    };
    // With no result, the badge keeps its default value.
    if (latestResult) {
        model.badge = signalQualityBadge(latestResult->quality);
    }
    model.statusText = connectionStatusText(lastErrorMessage, latestResult);
    return model;
}

std::string captivePortalStatusText(const std::optional<std::string>& lastErrorMessage,
                                    const std::optional<CaptivePortalStatus>& latestStatus) {
    // The order is: error, then waiting for a first status, then the open case, and only after
    // these the captive wording.
    if (lastErrorMessage) {
        return *lastErrorMessage;
    }
    if (!latestStatus) {
        return "Running periodic captive portal probes.";
    }
    if (!latestStatus->isCaptivePortal) {
        return "No captive portal detected.";
    }
    // A captive status always names how it was seen; an unexpected "none"
    // still reads as a whole sentence.
    const char* phrase = latestStatus->reason == CaptivePortalDetectionReason::redirect
                             ? "an HTTP redirect"
                             : "unexpected probe content";
    return fmt::format("Captive portal detected via {}.", phrase);
}

CaptivePortalCardModel
makeCaptivePortalCardModel(const std::optional<CaptivePortalStatus>& latestStatus,
                           const std::optional<std::string>& lastErrorMessage) {
    CaptivePortalCardModel model;
    model.statusText = captivePortalStatusText(lastErrorMessage, latestStatus);
    // The URL starts as the missing-value text and is replaced only when the status carries a URL.
    // An empty URL string is still copied, unlike in the dashboard banner.
    model.portalURL = std::string{kMissingValueText};
    // Before any probe result, the card shows a warning badge and lastCheck keeps its default
    // value.
    if (!latestStatus) {
        model.badge = signalQualityBadge(SignalQuality::warning);
        model.state = "Unknown";
        model.reason = "Awaiting probes";
        return model;
    }
    // A captive status maps to a poor badge, and an open one to a good badge.
    model.badge = signalQualityBadge(latestStatus->isCaptivePortal ? SignalQuality::poor
                                                                   : SignalQuality::good);
    model.state = latestStatus->isCaptivePortal ? "Captive" : "Open Internet";
    // Each of the three listed reasons sets its own text. Any other value leaves reason at its
    // default.
    switch (latestStatus->reason) {
    case CaptivePortalDetectionReason::none:
        model.reason = "No anomalies";
        break;
    case CaptivePortalDetectionReason::redirect:
        model.reason = "HTTP redirect detected";
        break;
    case CaptivePortalDetectionReason::contentInjection:
        model.reason = "Probe content mismatch";
        break;
    }
    if (latestStatus->portalURL) {
        model.portalURL = latestStatus->portalURL->absoluteString();
    }
    model.lastCheck = latestStatus->timestamp;
    return model;
}

std::span<const ToolboxRowModel> toolboxRows() {
    // A function-local static is built once, on the first call. The returned span points into it,
    // so the span stays valid for the rest of the program. Entries appear in this order.
    static const std::array<ToolboxRowModel, 6> rows{{
        {ToolboxTool::wifiRadar, "scope", "Wi-Fi Radar",
         "See live signal strength and nearby network crowding."},
        {ToolboxTool::channelScan, "dot.radiowaves.left.and.right", "Channel Scan",
         "Scan nearby networks and suggest a cleaner channel."},
        {ToolboxTool::speedTest, "speedometer", "Speed Test",
         "Measure throughput and bufferbloat with Cloudflare's speed test."},
        {ToolboxTool::connectionMonitor, "point.3.connected.trianglepath.dotted",
         "Connection Monitor", "Track TCP connection pressure from socket state activity."},
        {ToolboxTool::captivePortal, "wifi.exclamationmark", "Captive Portal",
         "Detect captive portal redirects and injected login pages."},
        {ToolboxTool::diagnosticsExport, "square.and.arrow.up.on.square", "Diagnostics Export",
         "Capture current network diagnostics and export them as JSON."},
    }};
    return rows;
}

ConnectionMonitorCardModel connectionMonitorCardModel(const Engine& engine) {
    // The monitor pointer is dereferenced without a check, and its values are read at the moment
    // of the call.
    const auto& monitor = *engine.connectionMonitor;
    return makeConnectionMonitorCardModel(monitor.latestResult().get(), monitor.history().get(),
                                          monitor.lastErrorMessage().get());
}

CaptivePortalCardModel captivePortalCardModel(const Engine& engine) {
    // The monitor pointer is dereferenced without a check. Its latest status and last error are
    // read together at this call.
    const auto& monitor = *engine.captivePortalMonitor;
    return makeCaptivePortalCardModel(monitor.latestStatus().get(),
                                      monitor.lastErrorMessage().get());
}

} // namespace lumra
