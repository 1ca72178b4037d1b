/*
 * Unit tests for the dashboard view model: the free text helpers are checked against exact
 * strings, and `makeDashboardModel` is run on hand-built `DashboardInput` values whose rows,
 * messages, badges, chart domains and trend summaries are compared field by field. Three local
 * builders (`snapshot`, `ping`, `captive`) supply the input pieces, and each test changes only the
 * fields its case needs. Separator-aware formatting is exercised by passing a `NumberSeparators`
 * value alongside the input.
 */
#include "panel/viewmodel/DashboardModel.h"

#include "tests/support/PlatformWording.h"

#include <gtest/gtest.h>

namespace lumra {
namespace {

// Expected whenever the link is up but no snapshot has arrived yet, both from `dashboardMessage`
// and as the model's only message.
const char* const kWaiting = "Connected. Waiting for the first Wi-Fi samples...";
const char* const kNoWiFi =
    "No Wi-Fi connection detected. Connect to a network to see diagnostics.";

// Baseline 5 GHz reading; tests copy it and change single fields, so the rows' expected values
// below trace back to these numbers.
WiFiSnapshot snapshot() {
    WiFiSnapshot s{};
    s.ssid = "Home";
    s.rssiDbm = -58;
    s.noiseFloorDbm = -91;
    s.snrDb = 33;
    s.linkRateMbps = 1201;
    s.channelNumber = 36;
    s.band = WiFiBand::fiveGigahertz;
    return s;
}

// A missing latency models a failed probe, because `didSucceed` is derived from it rather than
// passed in.
PingResult ping(std::optional<double> latency, std::optional<double> jitter, double loss) {
    PingResult r{};
    r.latencyMilliseconds = latency;
    r.jitterMilliseconds = jitter;
    r.packetLossPercent = loss;
    r.didSucceed = latency.has_value();
    return r;
}

// Always marks a redirect-detected portal; the URL is only set when one is given, so both banner
// wordings can be reached.
CaptivePortalStatus captive(std::optional<std::string> url) {
    CaptivePortalStatus s{};
    s.isCaptivePortal = true;
    s.reason = CaptivePortalDetectionReason::redirect;
    if (url) {
        s.portalURL = Url::parse(*url);
    }
    return s;
}

TEST(DashboardTexts, Message) {
    // The first argument false gives the no-Wi-Fi text whatever the second is; only true, true
    // yields no message.
    EXPECT_EQ(dashboardMessage(true, false), kWaiting);
    EXPECT_EQ(dashboardMessage(false, false), kNoWiFi);
    EXPECT_EQ(dashboardMessage(false, true), kNoWiFi);
    EXPECT_EQ(dashboardMessage(true, true), std::nullopt);
}

TEST(DashboardTexts, CaptiveBanner) {
    // A banner needs the first flag true, a status present and `isCaptivePortal` set; a default
    // `CaptivePortalStatus` fails the last check.
    EXPECT_EQ(captivePortalBanner(true, std::nullopt), std::nullopt);
    EXPECT_EQ(captivePortalBanner(false, captive("http://portal.test/login")), std::nullopt);
    CaptivePortalStatus open{};
    EXPECT_EQ(captivePortalBanner(true, open), std::nullopt);
    EXPECT_EQ(captivePortalBanner(true, captive("http://portal.test/login")),
              "Captive portal detected. Login may be required at http://portal.test/login.");
    const char* const before =
        "Captive portal detected. Login may be required before internet access works.";
    // A missing URL and an empty one both fall back to the wording without a link.
    EXPECT_EQ(captivePortalBanner(true, captive(std::nullopt)), before);
    EXPECT_EQ(captivePortalBanner(true, captive("")), before);
}

TEST(DashboardTexts, RouterPing) {
    // No result and a failed probe both show a dash; with the first flag true the text reads "ICMP
    // blocked" even when a latency exists.
    EXPECT_EQ(routerPingText(false, std::nullopt), "\u2014");
    EXPECT_EQ(routerPingText(false, ping(std::nullopt, std::nullopt, 100)), "\u2014");
    // One decimal is kept, so 2.25 ms is written as 2.2.
    EXPECT_EQ(routerPingText(false, ping(2.25, 0.1, 0)), "2.2 ms");
    EXPECT_EQ(routerPingText(true, ping(2.25, 0.1, 0)), "ICMP blocked");
    // With a comma as decimal mark and a dot as grouping mark, 1234.25 becomes "1.234,2 ms".
    EXPECT_EQ(routerPingText(false, ping(1234.25, 0.1, 0), {",", ".", "-"}), "1.234,2 ms");
}

TEST(DashboardTexts, LocationNoticeAndAction) {
    using S = LocationPermissionStatus;
    EXPECT_EQ(locationNotice(S::notDetermined).buttonTitle, "Allow Location Access");
    EXPECT_EQ(locationNotice(S::denied).buttonTitle, "Open Settings");
    EXPECT_EQ(locationNotice(S::restricted).buttonTitle, "Open Settings");
    EXPECT_EQ(locationNotice(S::authorized).buttonTitle, std::nullopt);
    EXPECT_EQ(locationNotice(S::authorized).explanation,
              "Location permission is enabled so Lumra can read SSID and BSSID locally for "
              "diagnostics. Your location is not used, stored, or sent anywhere.");
    // Only the first 63 characters are pinned, leaving the rest of the denied text free to change.
    EXPECT_EQ(locationNotice(S::denied).explanation.substr(0, 63),
              "Location permission is off, so SSID and BSSID are unavailable. ");
    EXPECT_EQ(locationAction(S::notDetermined), LocationAction::requestAuthorization);
    EXPECT_EQ(locationAction(S::denied), LocationAction::openSettings);
    EXPECT_EQ(locationAction(S::restricted), LocationAction::openSettings);
    EXPECT_EQ(locationAction(S::authorized), LocationAction::none);
}

// Every state's notice names this system's own kind of machine, never another's.
TEST(DashboardTexts, LocationNoticesSayComputer) {
    using S = LocationPermissionStatus;
    // All four permission states are covered, and a missing button title is checked as an empty
    // string.
    for (S status : {S::notDetermined, S::denied, S::restricted, S::authorized}) {
        const LocationNotice notice = locationNotice(status);
        EXPECT_FALSE(test::saysMac(notice.explanation)) << notice.explanation;
        EXPECT_FALSE(test::saysMac(notice.buttonTitle.value_or("")));
    }
    EXPECT_EQ(locationNotice(S::notDetermined).explanation.substr(0, 72),
              "Location permission is only needed to read this computer's current Wi-Fi");
    EXPECT_EQ(locationNotice(S::restricted).explanation.substr(0, 52),
              "Location permission is restricted on this computer, ");
}

// Flattens messages to their text so a whole list can be compared in one expectation.
std::vector<std::string> messageTexts(const DashboardModel& m) {
    std::vector<std::string> texts;
    for (const auto& message : m.messages) {
        texts.push_back(message.text);
    }
    return texts;
}

// Pausing overrides everything else: the disconnect and the portal status would each add a
// message, yet only the paused row remains, in orange.
TEST(DashboardModelTest, PausedShowsOnlyThePausedRow) {
    DashboardInput input;
    input.isMonitoringEnabled = false;
    input.monitoringStatusText = "Monitoring is paused.";
    input.isConnected = false;
    input.captiveStatus = captive("http://portal.test/");
    const auto model = makeDashboardModel(input);
    EXPECT_EQ(model.monitoringChip, "Paused");
    ASSERT_EQ(model.messages.size(), 1u);
    EXPECT_EQ(model.messages[0],
              (InlineMessageModel{"Monitoring is paused.", StatusColor::orange}));
}

// Connected without a snapshot yields the waiting text in secondary colour.
TEST(DashboardModelTest, MessagesWhileMonitoring) {
    DashboardInput input;
    input.isMonitoringEnabled = true;
    input.isConnected = true;
    auto model = makeDashboardModel(input);
    EXPECT_EQ(model.monitoringChip, "Monitoring");
    ASSERT_EQ(model.messages.size(), 1u);
    EXPECT_EQ(model.messages[0], (InlineMessageModel{kWaiting, StatusColor::secondary}));

    // Once a snapshot exists the waiting text disappears and the portal banner becomes the only
    // message, accented red.
    input.latestSnapshot = snapshot();
    input.captiveStatus = captive("http://portal.test/");
    model = makeDashboardModel(input);
    EXPECT_EQ(messageTexts(model),
              (std::vector<std::string>{
                  "Captive portal detected. Login may be required at http://portal.test/."}));
    EXPECT_EQ(model.messages[0].accent, StatusColor::red);
}

// Only monitoring is enabled, so there is no connection, snapshot, ping or DNS data.
TEST(DashboardModelTest, EmptyReadingsShowDashes) {
    DashboardInput input;
    input.isMonitoringEnabled = true;
    const auto model = makeDashboardModel(input);
    for (const auto* rows : {&model.wifiRows, &model.latencyRows, &model.dnsRows}) {
        for (const auto& row : *rows) {
            EXPECT_EQ(row.value, "\u2014") << row.title;
            // Rows without a chart leave `samples` unset, so only rows with one are checked for
            // emptiness.
            if (row.samples) {
                EXPECT_TRUE(row.samples->empty()) << row.title;
            }
        }
    }
    // With no link-rate samples the chart falls back to 0 to 1200.
    EXPECT_EQ(model.wifiRows[0].yDomain, (ChartDomain{0, 1200}));
    EXPECT_EQ(model.healthBadge, (BadgeModel{"Disconnected", StatusColor::gray}));
}

TEST(DashboardModelTest, ReadingsInTheirRows) {
    std::vector<WiFiSnapshot> wifi{snapshot(), snapshot()};
    wifi[0].linkRateMbps = 1190;
    std::vector<PingResult> router{ping(2.0, 0.2, 0), ping(3.0, 0.3, 0)};
    std::vector<PingResult> internet{ping(12.0, 1.0, 0), ping(std::nullopt, std::nullopt, 100),
                                     ping(14.5, 2.5, 2)};
    // The host name and the 21.25 ms lookup feed the two DNS rows, written as "example.com" and
    // "21.2 ms".
    DNSResult dns{"example.com", {}, 21.25, true};
    std::vector<DNSResult> dnsHistory{dns};
    DashboardInput input;
    input.isMonitoringEnabled = true;
    input.isConnected = true;
    input.healthState = HealthState::good;
    input.latestSnapshot = wifi.back();
    input.wifiHistory = wifi;
    input.routerResult = router.back();
    input.internetResult = internet.back();
    input.routerHistory = router;
    input.internetHistory = internet;
    input.isRouterIgnored = true;
    input.dnsResult = dns;
    input.dnsHistory = dnsHistory;
    input.locationStatus = LocationPermissionStatus::authorized;
    const auto model = makeDashboardModel(input);
    // Connected with a snapshot and no portal status, so no inline message is produced.
    EXPECT_TRUE(model.messages.empty());
    EXPECT_EQ(model.healthBadge, (BadgeModel{"Good", StatusColor::green}));

    const std::vector<std::pair<std::string, std::string>> wifiRows{
        {"Link Rate", "1201 Mbps"}, {"SNR", "33 dB"}, {"Signal", "-58 dBm"}, {"Noise", "-91 dBm"}};
    ASSERT_EQ(model.wifiRows.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(model.wifiRows[i].title, wifiRows[i].first);
        EXPECT_EQ(model.wifiRows[i].value, wifiRows[i].second);
    }
    // Link rates of 1190 and 1201 Mbps give a domain of 1120 to 1200.
    EXPECT_EQ(model.wifiRows[0].yDomain, (ChartDomain{1120, 1200}));
    // An SNR of 33 dB is drawn in yellow.
    EXPECT_EQ(model.wifiRows[1].stroke, StatusColor::yellow);
    EXPECT_EQ(model.wifiRows[2].yDomain, (ChartDomain{-95, -30}));

    ASSERT_EQ(model.latencyRows.size(), 4u);
    // Ignored router: the text changes, the history stays drawn.
    EXPECT_EQ(model.latencyRows[0].value, "ICMP blocked");
    // The ignored router replaces the text only; both router latencies stay in the chart.
    EXPECT_EQ(model.latencyRows[0].samples, (std::vector<double>{2.0, 3.0}));
    EXPECT_EQ(model.latencyRows[1].value, "14.5 ms");
    // The failed middle probe has no latency, so only 12.0 and 14.5 are charted, and the row shows
    // the last result.
    EXPECT_EQ(model.latencyRows[1].samples, (std::vector<double>{12.0, 14.5}));
    EXPECT_EQ(model.latencyRows[2].value, "2.5 ms");
    EXPECT_EQ(model.latencyRows[2].yDomain, (ChartDomain{0, 30}));
    EXPECT_EQ(model.latencyRows[3].title, "Packet Loss");
    // Packet loss comes from the latest internet result, 2 percent, and the row has no chart.
    EXPECT_EQ(model.latencyRows[3].value, "2%");
    EXPECT_FALSE(model.latencyRows[3].samples);

    ASSERT_EQ(model.dnsRows.size(), 2u);
    EXPECT_EQ(model.dnsRows[0].value, "example.com");
    EXPECT_EQ(model.dnsRows[1].value, "21.2 ms");
    EXPECT_EQ(model.dnsRows[1].yDomain, (ChartDomain{0, 300}));
    EXPECT_FALSE(model.location.buttonTitle);
    EXPECT_EQ(model.wifiHeader.bandText, "5 GHz");
}

// A sparkline is heard as its latest, lowest and highest sample, each
// written as its row writes the value, in the locale's separators.
TEST(DashboardModelTest, TrendSummariesWriteTheirFiguresAsTheRowDoes) {
    std::vector<WiFiSnapshot> wifi{snapshot(), snapshot(), snapshot()};
    wifi[0].linkRateMbps = 1190;
    wifi[0].rssiDbm = -61;
    wifi[1].rssiDbm = -52;
    // `snrDb` is optional; clearing it on the newest snapshot leaves the SNR trend with two
    // samples.
    wifi[2].snrDb.reset();
    // Router latencies 1234.5 and 0.125 test both the grouping mark and rounding to "0,1".
    std::vector<PingResult> router{ping(1234.5, 0.2, 0), ping(0.125, 0.3, 0)};
    std::vector<PingResult> internet{ping(12.0, 1.0, 0), ping(std::nullopt, std::nullopt, 100),
                                     ping(14.5, 2.5, 2)};
    DashboardInput input;
    input.isMonitoringEnabled = true;
    input.isConnected = true;
    input.latestSnapshot = wifi.back();
    input.wifiHistory = wifi;
    input.routerResult = router.back();
    input.routerHistory = router;
    input.internetResult = internet.back();
    input.internetHistory = internet;
    const NumberSeparators german{",", ".", "-"};
    // Every figure in this model, trend summaries included, uses a comma decimal and a dot
    // grouping.
    const auto model = makeDashboardModel(input, german);
    const std::vector<std::pair<const MetricRowModel*, std::string>> cases{
        {&model.wifiRows[0],
         "Link Rate trend of 3 samples: latest 1201 Mbps, lowest 1190 Mbps, highest 1201 Mbps"},
        {&model.wifiRows[1], "SNR trend of 2 samples: latest 33 dB, lowest 33 dB, highest 33 dB"},
        {&model.wifiRows[2],
         "Signal trend of 3 samples: latest -58 dBm, lowest -61 dBm, highest -52 dBm"},
        {&model.latencyRows[0],
         "Router Ping trend of 2 samples: latest 0,1 ms, lowest 0,1 ms, highest 1.234,5 ms"},
        {&model.latencyRows[1],
         "Internet Ping trend of 2 samples: latest 14,5 ms, lowest 12,0 ms, highest 14,5 ms"},
        {&model.latencyRows[2],
         "Jitter trend of 2 samples: latest 2,5 ms, lowest 1,0 ms, highest 2,5 ms"},
        {&model.dnsRows[1], "Lookup trend: no samples"},
    };
    // SNR's latest is 33 dB although the newest snapshot has none, so "latest" is the last sample
    // present; the DNS row has no history and reads "no samples".
    for (const auto& [row, summary] : cases) {
        EXPECT_EQ(row->trendSummary, summary) << row->title;
    }
    // The latest figure is the one the row shows.
    EXPECT_EQ(model.latencyRows[1].value, "14,5 ms");
    // A plain row draws nothing to summarise.
    EXPECT_EQ(model.latencyRows[3].trendSummary, "");
    // With a single sample the noun is singular, and the caller's formatter writes every figure.
    EXPECT_EQ(trendSummary("Lookup", std::vector<double>{3.0},
                           [](double v) { return std::to_string(int(v)) + " ms"; }),
              "Lookup trend of 1 sample: latest 3 ms, lowest 3 ms, highest 3 ms");
}

} // namespace
} // namespace lumra
