/*
 * Tests the pure builders behind the connection monitor card, the captive portal card and the
 * toolbox list, checking each model's strings, colours, chart ranges and trend summaries for given
 * inputs. The connection card is built from the latest result, the history and an optional error
 * sentence. The captive card is built from the last status and an optional error. The helpers
 * `sample` and `status` build inputs with only the fields each test looks at filled in.
 */
#include "panel/viewmodel/OverlayCardModels.h"

#include <gtest/gtest.h>

namespace lumra {
namespace {

// Builds a result whose first three counts are e, t and c, in that order, with quality good unless
// given.
ConnectionPressureResult sample(std::int64_t e, std::int64_t t, std::int64_t c,
                                SignalQuality q = SignalQuality::good) {
    // The first member is left value-initialised; the counts and the quality are the only parts
    // these tests read.
    return {{}, {e, t, c}, q};
}

// Collects each row's displayed value in row order, so a whole card can be compared in one
// assertion.
std::vector<std::string> values(const ConnectionMonitorCardModel& m) {
    std::vector<std::string> v;
    for (const auto& row : m.rows) {
        v.push_back(row.value);
    }
    return v;
}

// With no latest result, an empty history and no error, every row shows the dash placeholder. Each
// row keeps the default 0 to 1000 range, and there is no badge.
TEST(ConnectionCard, BeforeTheFirstSample) {
    const auto m = makeConnectionMonitorCardModel(std::nullopt, {}, std::nullopt);
    EXPECT_FALSE(m.badge);
    EXPECT_EQ(values(m), std::vector<std::string>(5, "\u2014"));
    for (const auto& row : m.rows) {
        EXPECT_EQ(row.yDomain, (ChartDomain{0, 1000}));
    }
    EXPECT_EQ(m.statusText, "Collecting TCP connection state counts from netstat.");
    for (const auto& row : m.rows) {
        // Samples is present but empty here, so it is dereferenced without a check, and each
        // summary takes the "no samples" form.
        EXPECT_TRUE(row.samples->empty());
        EXPECT_EQ(row.trendSummary, row.title + " trend: no samples");
    }
}

TEST(ConnectionCard, CountsRowsAndRange) {
    // History is oldest first; the card's values come from the last entry, whose quality is
    // warning.
    std::vector<ConnectionPressureResult> history{sample(50, 30, 20),
                                                  sample(5, 3, 2, SignalQuality::warning)};
    const auto m = makeConnectionMonitorCardModel(history.back(), history, std::nullopt);
    // Rows are Established, TIME_WAIT, CLOSE_WAIT, Total and Orphaned. From counts 5, 3 and 2,
    // Total reads 10 and Orphaned reads 5.
    EXPECT_EQ(values(m), (std::vector<std::string>{"5", "3", "2", "10", "5"}));
    const std::vector<std::string> titles{"Established", "TIME_WAIT", "CLOSE_WAIT", "Total",
                                          "Orphaned"};
    const std::vector<StatusColor> strokes{StatusColor::green, StatusColor::orange,
                                           StatusColor::red, StatusColor::white,
                                           StatusColor::yellow};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(m.rows[i].title, titles[i]);
        EXPECT_EQ(m.rows[i].stroke, strokes[i]);
        // One shared range.
        EXPECT_EQ(m.rows[i].yDomain, (ChartDomain{0, 120}));
    }
    // Total's series takes one point per history entry, oldest first: 50+30+20 gives 100, then 10.
    // The highest point on the card, 100, yields the shared range 0 to 120.
    EXPECT_EQ(m.rows[3].samples, (std::vector<double>{100, 10}));
    // Each sparkline in words, its counts written as the rows write them.
    EXPECT_EQ(m.rows[3].trendSummary,
              "Total trend of 2 samples: latest 10, lowest 10, highest 100");
    EXPECT_EQ(m.rows[0].trendSummary,
              "Established trend of 2 samples: latest 5, lowest 5, highest 50");
    // The badge follows the latest sample's quality, so warning gives an orange "Warning".
    EXPECT_EQ(m.badge, (BadgeModel{"Warning", StatusColor::orange}));
    EXPECT_EQ(m.statusText, "Connection pressure is currently warning.");
    // Large counts are written without grouping.
    const auto big = sample(12345, 0, 0);
    // Passing an empty history is enough here, because only the value of the latest result is
    // read.
    EXPECT_EQ(makeConnectionMonitorCardModel(big, {}, std::nullopt).rows[0].value, "12345");
}

// When an error sentence is given, it replaces the quality sentence word for word, with markup
// left unescaped. Without an error, the sentence names the quality.
TEST(ConnectionCard, ErrorSentenceWinsAndIsVerbatim) {
    const auto last = sample(1, 1, 1);
    EXPECT_EQ(connectionStatusText("Connection monitor failed to read TCP states.", last),
              "Connection monitor failed to read TCP states.");
    EXPECT_EQ(connectionStatusText("<b>x</b><img src=x>", std::nullopt), "<b>x</b><img src=x>");
    EXPECT_EQ(connectionStatusText(std::nullopt, sample(1, 1, 1, SignalQuality::poor)),
              "Connection pressure is currently poor.");
    // An error does not blank the card: the counts still come from the last result.
    const auto m = makeConnectionMonitorCardModel(last, std::vector{last}, "failed");
    EXPECT_EQ(m.rows[0].value, "1");
    EXPECT_EQ(m.statusText, "failed");
}

// The fixed timestamp gives every status a last-check time. The portal URL is parsed only when one
// is passed, so it is otherwise left empty.
CaptivePortalStatus status(bool captive, CaptivePortalDetectionReason reason,
                           std::optional<std::string> url = std::nullopt) {
    CaptivePortalStatus s{};
    s.timestamp = std::chrono::system_clock::time_point{std::chrono::seconds{1700000000}};
    s.isCaptivePortal = captive;
    s.reason = reason;
    if (url) {
        s.portalURL = Url::parse(*url);
    }
    return s;
}

// One row per detection state: no status yet, open, captive by redirect, and captive by content
// injection. Each row gives the badge, the labels and the sentence it must produce.
TEST(CaptiveCard, EveryState) {
    using R = CaptivePortalDetectionReason;
    struct Case {
        std::optional<CaptivePortalStatus> status;
        BadgeModel badge;
        const char* state;
        const char* reason;
        const char* url;
        const char* sentence;
    };
    const Case cases[] = {
        {std::nullopt,
         {"Warning", StatusColor::orange},
         "Unknown",
         "Awaiting probes",
         "\u2014",
         "Running periodic captive portal probes."},
        {status(false, R::none),
         {"Good", StatusColor::green},
         "Open Internet",
         "No anomalies",
         "\u2014",
         "No captive portal detected."},
        {status(true, R::redirect, "http://portal.test/login?next=1"),
         {"Poor", StatusColor::red},
         "Captive",
         "HTTP redirect detected",
         "http://portal.test/login?next=1",
         "Captive portal detected via an HTTP redirect."},
        {status(true, R::contentInjection),
         {"Poor", StatusColor::red},
         "Captive",
         "Probe content mismatch",
         "\u2014",
         "Captive portal detected via unexpected probe content."},
    };
    // Every case is built with no error, so the sentence comes from the status alone.
    for (const auto& c : cases) {
        const auto m = makeCaptivePortalCardModel(c.status, std::nullopt);
        EXPECT_EQ(m.badge, c.badge);
        EXPECT_EQ(m.state, c.state);
        EXPECT_EQ(m.reason, c.reason);
        EXPECT_EQ(m.portalURL, c.url);
        EXPECT_EQ(m.statusText, c.sentence);
        // The last-check time exists exactly when a status does.
        EXPECT_EQ(m.lastCheck.has_value(), c.status.has_value());
    }
}

// An error replaces only the sentence; the state and portal URL still come from the last status.
TEST(CaptiveCard, ErrorKeepsTheLastStatus) {
    const auto last = status(true, CaptivePortalDetectionReason::redirect, "http://p.test/");
    const auto m = makeCaptivePortalCardModel(last, "Captive portal check failed.");
    EXPECT_EQ(m.statusText, "Captive portal check failed.");
    EXPECT_EQ(m.state, "Captive");
    EXPECT_EQ(m.portalURL, "http://p.test/");
}

// The list is fixed at six rows, in the order the titles and symbols arrays give.
TEST(Toolbox, RowsInOrder) {
    const auto rows = toolboxRows();
    ASSERT_EQ(rows.size(), 6u);
    const char* titles[] = {"Wi-Fi Radar",        "Channel Scan",   "Speed Test",
                            "Connection Monitor", "Captive Portal", "Diagnostics Export"};
    const char* symbols[] = {"scope",
                             "dot.radiowaves.left.and.right",
                             "speedometer",
                             "point.3.connected.trianglepath.dotted",
                             "wifi.exclamationmark",
                             "square.and.arrow.up.on.square"};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(rows[i].title, titles[i]);
        EXPECT_EQ(rows[i].symbolName, symbols[i]);
        // Each row's tool enum value equals its position, so the enum order must match the list
        // order.
        EXPECT_EQ(static_cast<std::size_t>(rows[i].tool), i);
    }
    EXPECT_EQ(rows[2].subtitle, "Measure throughput and bufferbloat with Cloudflare's speed test.");
}

} // namespace
} // namespace lumra
