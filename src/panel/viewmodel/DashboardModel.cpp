/*
 * Builds the dashboard page's view model from the engine's published values in two steps.
 * dashboardInput reads each monitor's current value and history into a DashboardInput, and
 * makeDashboardModel turns that input into the badge, chip, message rows, metric rows and location
 * notice. Every trend row goes through trendRow, which pairs the row's samples with a sentence
 * written by the same figure formatter the row uses for its value. The message, banner,
 * router-ping and location helpers take only plain flags and statuses, so they work without an
 * engine.
 */
#include "panel/viewmodel/DashboardModel.h"

#include "panel/viewmodel/PanelSeries.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace lumra {

namespace {

// Writes an integer and its unit with one space between them, so 54 and "Mbps" give "54 Mbps". An
// absent value gives the shared missing-value text alone, with no unit.
template <class Integer>
std::string integerWithUnit(const std::optional<Integer>& value, std::string_view unit) {
    if (!value) {
        return std::string{kMissingValueText};
    }
    return fmt::format("{} {}", *value, unit);
}

// Reads one member through a pointer-to-member and returns it as an optional<double>. An absent
// result gives nullopt, which the formatter then receives in place of a number.
template <class Field>
std::optional<double> fieldOf(const std::optional<PingResult>& result, Field field) {
    if (!result) {
        return std::nullopt;
    }
    return (*result).*field;
}

// A sample of a whole-number series, written as its row writes the value.
std::function<std::string(double)> wholeWithUnit(std::string_view unit) {
    // Rounds each sample with llround, where halves go away from zero, before writing it the way
    // the row writes its value. For example, 53.6 with "Mbps" gives "54 Mbps". The unit view is
    // captured as it is, and every caller passes a string literal, so the view stays valid.
    return [unit](double value) {
        return integerWithUnit(std::optional{std::llround(value)}, unit);
    };
}

// The separators are captured by value, so the formatter still works after the caller's object is
// gone. Each sample gets one decimal and "ms", the same form as the latency values in those rows.
std::function<std::string(double)> milliseconds(const NumberSeparators& separators) {
    return [separators](double value) {
        return formatMetricValue(value, "ms", 1, separators);
    };
}

} // namespace

// The empty case returns before minmax_element, whose end iterators must not be dereferenced.
// "Latest" is the last sample in the span. For example, "SNR" with samples {30, 25, 41} and whole
// dB figures gives "SNR trend of 3 samples: latest 41 dB, lowest 25 dB, highest 41 dB"; one sample
// drops the plural "s".
std::string trendSummary(std::string_view title, std::span<const double> samples,
                         const std::function<std::string(double)>& figure) {
    if (samples.empty()) {
        return fmt::format("{} trend: no samples", title);
    }
    const auto [lowest, highest] = std::minmax_element(samples.begin(), samples.end());
    return fmt::format("{} trend of {} sample{}: latest {}, lowest {}, highest {}", title,
                       samples.size(), samples.size() == 1 ? "" : "s", figure(samples.back()),
                       figure(*lowest), figure(*highest));
}

MetricRowModel trendRow(std::string title, std::string value, std::vector<double> samples,
                        ChartDomain yDomain, StatusColor stroke,
                        const std::function<std::string(double)>& figure) {
    // The summary must be built from the row's own fields rather than the parameters. After the
    // moves, the parameters are left in an unspecified state. The samples optional is always
    // engaged here, so dereferencing it is valid.
    MetricRowModel row{std::move(title), std::move(value), std::move(samples), yDomain, stroke, {}};
    row.trendSummary = trendSummary(row.title, *row.samples, figure);
    return row;
}

// Having no connection outranks a missing snapshot. A message is withheld only when the device is
// connected and a snapshot exists.
std::optional<std::string> dashboardMessage(bool isConnected, bool hasSnapshot) {
    if (!isConnected) {
        return "No Wi-Fi connection detected. Connect to a network to see diagnostics.";
    }
    if (!hasSnapshot) {
        return "Connected. Waiting for the first Wi-Fi samples...";
    }
    return std::nullopt;
}

std::optional<std::string> captivePortalBanner(bool isMonitoringEnabled,
                                               const std::optional<CaptivePortalStatus>& status) {
    // Nothing is shown unless monitoring is on, a status exists and that status reports a portal.
    if (!isMonitoringEnabled || !status || !status->isCaptivePortal) {
        return std::nullopt;
    }
    // A URL whose absoluteString is empty counts as no URL, so the generic sentence is used
    // instead of one that would end in "at .".
    if (status->portalURL && !status->portalURL->absoluteString().empty()) {
        return "Captive portal detected. Login may be required at " +
               status->portalURL->absoluteString() + ".";
    }
    return "Captive portal detected. Login may be required before internet access works.";
}

std::string routerPingText(bool isRouterIgnored, const std::optional<PingResult>& routerResult,
                           const NumberSeparators& separators) {
    // While the router is ignored, this fixed text replaces any result that exists.
    if (isRouterIgnored) {
        return "ICMP blocked";
    }
    // An absent router result reaches the formatter as nullopt. Otherwise the latency is written
    // with one decimal and "ms".
    return formatMetricValue(fieldOf(routerResult, &PingResult::latencyMilliseconds), "ms", 1,
                             separators);
}

LocationNotice locationNotice(LocationPermissionStatus status) {
    // Only notDetermined, denied and restricted get a button title. Authorized breaks out of the
    // switch to the text that has no button, and so does any value outside the four listed cases.
    switch (status) {
    case LocationPermissionStatus::notDetermined:
        return {"Location permission is only needed to read this computer's current Wi-Fi SSID and "
                "BSSID for local diagnostics. Lumra does not use, store, or send your location.",
                "Allow Location Access"};
    case LocationPermissionStatus::denied:
        return {"Location permission is off, so SSID and BSSID are unavailable. Lumra only uses "
                "this permission locally for Wi-Fi diagnostics and does not use, store, or send "
                "your location.",
                "Open Settings"};
    case LocationPermissionStatus::restricted:
        return {"Location permission is restricted on this computer, so SSID and BSSID may remain "
                "unavailable. Lumra only uses this permission locally for Wi-Fi diagnostics and "
                "does not use, store, or send your location.",
                "Open Settings"};
    case LocationPermissionStatus::authorized:
        break;
    }
    return {"Location permission is enabled so Lumra can read SSID and BSSID locally for "
            "diagnostics. Your location is not used, stored, or sent anywhere.",
            std::nullopt};
}

LocationAction locationAction(LocationPermissionStatus status) {
    // This matches locationNotice's buttons. Denied and restricted both open settings, and
    // notDetermined asks for authorization. Authorized, like any unlisted value, falls through to
    // none.
    switch (status) {
    case LocationPermissionStatus::denied:
    case LocationPermissionStatus::restricted:
        return LocationAction::openSettings;
    case LocationPermissionStatus::notDetermined:
        return LocationAction::requestAuthorization;
    case LocationPermissionStatus::authorized:
        break;
    }
    return LocationAction::none;
}

DashboardInput dashboardInput(const Engine& engine) {
    DashboardInput input;
    // Each engine service pointer is dereferenced without a null check, so every service must be
    // set before this call. Each published value is read once with get().
    const auto& lifecycle = *engine.lifecycleController;
    const auto& wifi = *engine.wifiMonitor;
    const auto& ping = *engine.pingMonitor;
    input.isMonitoringEnabled = lifecycle.isMonitoringEnabled().get();
    input.monitoringStatusText = lifecycle.statusText();
    input.healthState = engine.healthAggregationController->healthState().get();
    input.isConnected = wifi.isConnected().get();
    input.latestSnapshot = wifi.latestSnapshot().get();
    input.wifiHistory = wifi.history().get();
    input.routerResult = ping.routerResult().get();
    input.internetResult = ping.internetResult().get();
    input.routerHistory = ping.routerHistory().get();
    input.internetHistory = ping.internetHistory().get();
    input.isRouterIgnored = ping.isRouterIgnored().get();
    input.dnsResult = engine.dnsMonitor->latestResult().get();
    input.dnsHistory = engine.dnsMonitor->history().get();
    input.captiveStatus = engine.captivePortalMonitor->latestStatus().get();
    input.locationStatus = engine.locationPermissionController->status().get();
    return input;
}

// The model is rebuilt entirely from the input, so two equal inputs give equal models, which the
// defaulted operator== can compare.
DashboardModel makeDashboardModel(const DashboardInput& input, const NumberSeparators& separators) {
    DashboardModel model;
    model.healthBadge = healthStateBadge(input.healthState);
    model.isMonitoringEnabled = input.isMonitoringEnabled;
    model.monitoringChip = input.isMonitoringEnabled ? "Monitoring" : "Paused";
    // While paused, the orange status text replaces the waiting or no-Wi-Fi message, and
    // captivePortalBanner also returns nothing. Being paused therefore yields exactly one message.
    if (!input.isMonitoringEnabled) {
        model.messages.push_back({input.monitoringStatusText, StatusColor::orange});
    } else if (auto message =
                   dashboardMessage(input.isConnected, input.latestSnapshot.has_value())) {
        model.messages.push_back({std::move(*message), StatusColor::secondary});
    }
    if (auto banner = captivePortalBanner(input.isMonitoringEnabled, input.captiveStatus)) {
        model.messages.push_back({std::move(*banner), StatusColor::red});
    }
    model.wifiHeader = wifiHeaderModel(input.latestSnapshot, input.isConnected);

    const auto& snapshot = input.latestSnapshot;
    // The link-rate series is computed once because it feeds both the row's samples and its chart
    // domain.
    const auto linkRates = linkRateHistory(input.wifiHistory);
    // linkRateMbps and snrDb must already be optionals, since the conditional pairs them with
    // nullopt. RSSI and the noise floor are wrapped in std::optional{...} so that both arms of the
    // conditional share a type.
    model.wifiRows = {
        trendRow(
            "Link Rate", integerWithUnit(snapshot ? snapshot->linkRateMbps : std::nullopt, "Mbps"),
            linkRates, linkRateChartDomain(linkRates), StatusColor::green, wholeWithUnit("Mbps")),
        trendRow("SNR", integerWithUnit(snapshot ? snapshot->snrDb : std::nullopt, "dB"),
                 snrHistory(input.wifiHistory), kSNRChartDomain, StatusColor::yellow,
                 wholeWithUnit("dB")),
        trendRow("Signal",
                 integerWithUnit(snapshot ? std::optional{snapshot->rssiDbm} : std::nullopt, "dBm"),
                 rssiHistory(input.wifiHistory), kSignalChartDomain, StatusColor::orange,
                 wholeWithUnit("dBm")),
        trendRow("Noise",
                 integerWithUnit(snapshot ? std::optional{snapshot->noiseFloorDbm} : std::nullopt,
                                 "dBm"),
                 noiseHistory(input.wifiHistory), kNoiseChartDomain, StatusColor::green,
                 wholeWithUnit("dBm")),
    };

    // Internet Ping and Jitter read the same internet result. Packet Loss is a plain row with no
    // samples, domain or summary, and its percentage has zero decimals.
    const auto& internet = input.internetResult;
    model.latencyRows = {
        trendRow("Router Ping",
                 routerPingText(input.isRouterIgnored, input.routerResult, separators),
                 pingLatencyHistory(input.routerHistory), kRouterPingChartDomain, StatusColor::red,
                 milliseconds(separators)),
        trendRow("Internet Ping",
                 formatMetricValue(fieldOf(internet, &PingResult::latencyMilliseconds), "ms", 1,
                                   separators),
                 pingLatencyHistory(input.internetHistory), kInternetPingChartDomain,
                 StatusColor::orange, milliseconds(separators)),
        trendRow("Jitter",
                 formatMetricValue(fieldOf(internet, &PingResult::jitterMilliseconds), "ms", 1,
                                   separators),
                 internetJitterHistory(input.internetHistory), kJitterChartDomain,
                 StatusColor::yellow, milliseconds(separators)),
        {"Packet Loss",
         formatPercentValue(internet ? std::optional{internet->packetLossPercent} : std::nullopt, 0,
                            separators),
         std::nullopt,
         std::nullopt,
         StatusColor::green,
         {}},
    };

    // With no DNS result, the Domain row shows the missing-value text. DNSResult's latency is
    // already optional, so it is passed straight to the formatter.
    const auto& dns = input.dnsResult;
    model.dnsRows = {
        {"Domain",
         dns ? dns->domain : std::string{kMissingValueText},
         std::nullopt,
         std::nullopt,
         StatusColor::green,
         {}},
        trendRow(
            "Lookup",
            formatMetricValue(dns ? dns->latencyMilliseconds : std::nullopt, "ms", 1, separators),
            dnsLatencyHistory(input.dnsHistory), kDNSLookupChartDomain, StatusColor::green,
            milliseconds(separators)),
    };
    model.location = locationNotice(input.locationStatus);
    return model;
}

} // namespace lumra
