/*
 * Drives DiagnosticsExportViewModel against an ExportRig of fake monitors and jobs on a virtual
 * clock, so seconds of collection pass in no real time. A collection walks six stages in order,
 * pausing 180 ms between the first four, starts or joins a channel scan and a speed test, and
 * cancels them at deadlines counted from their stage's start (24 s and 95 s). The tests check the
 * progress and messages as they change, the JSON report's sections, what closing the window
 * cancels and that only one collection runs at once. Copy and save go through scripted pasteboards
 * and save panels; SaveFaultTest checks failed saves through the log lines they write.
 */
#include "base/DiagnosticLog.h"
#include "base/UniqueFd.h"
#include "concurrency/RunLoop.h"
#include "export/report/DiagnosticsReportWriter.h"
#include "probes/speedtest/SpeedTestRunnerError.h"
#include "tests/export/ExportRig.h"
#include "tests/export/ReportSamples.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace lumra {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using Stages = std::set<CollectionStage>;

// Each test gets a fresh loop, rig and model; SetUp builds the model after the fields are
// initialised, since it needs the rig's engine and the bundle provider.
class CollectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument, empty here, supplies the export time;
        // TheFileNameIsTheExportTimeInLocalTime passes a fixed one instead.
        model = DiagnosticsExportViewModel::create(rig.engine(), {}, bundle, {});
    }

    // Virtual uptime as a duration, so the times of two events can be subtracted and compared with
    // literals such as 180ms.
    std::chrono::nanoseconds now() { return loop.clock().uptimeNow().time_since_epoch(); }

    // The parsed text of the collected report, kept for the schema check.
    Json collectedJson(const std::string& name) {
        // A reference to the property's current value: an empty optional means no report text was
        // produced.
        const auto& text = model->collectedReportJSONString().get();
        EXPECT_TRUE(text.has_value());
        if (!text)
            return {};
        test::keepGeneratedReport("collection-" + name, *text);
        return Json::parse(*text);
    }

    // Runs a collection that nothing cancels to its end.
    void collect() {
        model->regenerate();
        // 200 s of virtual time is past both deadlines (24 s and 95 s) plus the stage pauses, so
        // every collection here has ended by then.
        loop.advanceBy(200s);
        ASSERT_TRUE(model->isReportReady());
    }

    VirtualClockRunLoop loop;
    test::ExportRig rig;
    // Read as the app's version and build in the report's "app" section.
    std::map<std::string, std::string> bundleValues{{"CFBundleShortVersionString", "1.4.0"},
                                                    {"CFBundleVersion", "42"}};
    // The lambda reads bundleValues at each call, so a test that edits the map after SetUp still
    // changes what the model sees.
    DiagnosticsExportViewModel::BundleValueProvider bundle =
        [this](std::string_view key) -> std::optional<std::string> {
        // A missing key gives nullopt; AMissingVersionLeavesOnlyTheVersionOut shows that this
        // leaves the field out of the report.
        auto found = bundleValues.find(std::string(key));
        return found == bundleValues.end() ? std::nullopt : std::optional(found->second);
    };
    std::shared_ptr<DiagnosticsExportViewModel> model;
};

TEST_F(CollectionTest, ANewModelWaitsWithItsInitialState) {
    // Nothing collects until a collection is asked for: no report, no text, zero progress, no
    // stage completed and no action message.
    EXPECT_FALSE(model->isCollectingReport().get());
    EXPECT_FALSE(model->collectedReport().get());
    EXPECT_FALSE(model->collectedReportJSONString().get());
    EXPECT_EQ(model->collectionMessage().get(), "Collecting metrics...");
    EXPECT_EQ(model->collectionProgress().get(), 0.0);
    EXPECT_TRUE(model->completedStages().get().empty());
    EXPECT_FALSE(model->actionMessage().get());
    EXPECT_EQ(model->actionMessageTone().get(), StatusColor::secondary);
}

TEST_F(CollectionTest, StagesTableAndRawValues) {
    // Each stage's title and the progress shown on entering it, in the order of
    // allCollectionStages.
    const std::vector<std::pair<std::string_view, double>> expected{
        {"Collecting metrics", 0.06},         {"Collecting Wi-Fi metrics", 0.20},
        {"Collecting latency metrics", 0.34}, {"Collecting channel info", 0.54},
        {"Running speed test", 0.76},         {"Finalizing report", 0.92}};
    for (std::size_t i = 0; i < allCollectionStages.size(); ++i) {
        const CollectionStage stage = allCollectionStages[i];
        // The raw value of a stage is its index, and collectionStageFromRawValue turns the index
        // back into the stage.
        EXPECT_EQ(rawValue(stage), static_cast<int>(i));
        EXPECT_EQ(collectionStageFromRawValue(static_cast<int>(i)), stage);
        EXPECT_EQ(title(stage), expected[i].first);
        EXPECT_EQ(entryProgress(stage), expected[i].second);
    }
    // Values below 0 or from 6 up, one past the last stage, give no stage.
    for (int raw : {-1, 6, 100})
        EXPECT_FALSE(collectionStageFromRawValue(raw)) << raw;
}

TEST_F(CollectionTest, EnterStageHoldsTheProgressWithinZeroAndOne) {
    for (auto [given, shown] : std::vector<std::pair<double, double>>{
             {-0.5, 0.0}, {0.0, 0.0}, {0.54, 0.54}, {1.0, 1.0}, {1.7, 1.0}, {std::nan(""), 0.0}}) {
        model->enterStage(CollectionStage::speed, given);
        EXPECT_EQ(model->collectionProgress().get(), shown) << given;
        // The message is the stage's title with "..." added.
        EXPECT_EQ(model->collectionMessage().get(), "Running speed test...");
    }
}

TEST_F(CollectionTest, WalksTheSixStagesTickingEachOneStageLate) {
    struct Step {
        std::string message;
        double progress;
        Stages completed;
        std::chrono::nanoseconds at;
    };
    std::vector<Step> steps;
    // Records every progress change with the message, the completed stages and the time at that
    // moment.
    auto watch = model->collectionProgress().subscribe([&](double progress) {
        steps.push_back(
            {model->collectionMessage().get(), progress, model->completedStages().get(), now()});
    });
    // Anything delivered while subscribing is dropped, so steps holds only what the collection
    // changed.
    steps.clear();
    std::vector<std::string> states;
    // Records the report's presence together with the collecting flag and the number of completed
    // stages at each change of the report.
    auto readiness = model->collectedReport().subscribe([&](const auto& report) {
        states.push_back(fmt::format("report={} collecting={} stages={}", report.has_value(),
                                     model->isCollectingReport().get(),
                                     model->completedStages().get().size()));
    });
    states.clear();

    const auto start = now();
    // The collection runs as a task on the main actor; advancing the clock drives it to its end.
    auto task = spawn(mainActor(), [this] { return model->runCollectionIfIdle(); });
    loop.advanceBy(200s);
    ASSERT_TRUE(task.isFinished());

    using S = CollectionStage;
    // Seven changes: one per stage entered, then 1.0 at the end; the completed set at each is the
    // stages before it. The times are left zero and checked below.
    const std::vector<Step> expected{
        {"Collecting metrics...", 0.06, {}, {}},
        {"Collecting Wi-Fi metrics...", 0.20, {S::metrics}, {}},
        {"Collecting latency metrics...", 0.34, {S::metrics, S::wifi}, {}},
        {"Collecting channel info...", 0.54, {S::metrics, S::wifi, S::latency}, {}},
        {"Running speed test...", 0.76, {S::metrics, S::wifi, S::latency, S::channel}, {}},
        {"Finalizing report...", 0.92, {S::metrics, S::wifi, S::latency, S::channel, S::speed}, {}},
        {"Finalizing report...",
         1.0,
         {S::metrics, S::wifi, S::latency, S::channel, S::speed, S::finalize},
         {}},
    };
    // Nothing beyond these seven is published, not even a repeat of a value.
    ASSERT_EQ(steps.size(), expected.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        // The message of a step is read before it is stored: it lags by one.
        EXPECT_EQ(steps[i].progress, expected[i].progress);
        EXPECT_EQ(steps[i].completed, expected[i].completed);
    }
    EXPECT_EQ(model->collectionMessage().get(), "Report ready.");
    // Three pauses of 180 ms before the channel stage begins.
    EXPECT_EQ(steps[1].at - start, 180ms);
    EXPECT_EQ(steps[2].at - start, 360ms);
    EXPECT_EQ(steps[3].at - start, 540ms);
    // The report is cleared at the start with no stage done and set at the end when five stages
    // are done, while the collecting flag is still true.
    EXPECT_EQ(states, (std::vector<std::string>{"report=false collecting=true stages=0",
                                                "report=true collecting=true stages=5"}))
        << "cleared at the start; set first at the end, before the last stage is ticked";
    // After the end the flag is false, progress is 1.0 and all six stages are done.
    EXPECT_FALSE(model->isCollectingReport().get());
    EXPECT_EQ(model->collectionProgress().get(), 1.0);
    EXPECT_EQ(model->completedStages().get().size(), 6u);
}

TEST_F(CollectionTest, MessagesFollowTheStagesAsTheyAreEntered) {
    std::vector<std::string> messages;
    auto watch = model->collectionMessage().subscribe(
        [&](const std::string& message) { messages.push_back(message); });
    // Drops what was delivered while subscribing, so only the collection's messages are compared.
    messages.clear();
    collect();
    // One message per stage entered and "Report ready." at the end, each change published once.
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Collecting metrics...", "Collecting Wi-Fi metrics...",
                            "Collecting latency metrics...", "Collecting channel info...",
                            "Running speed test...", "Finalizing report...", "Report ready."}));
}

TEST_F(CollectionTest, StartsAScanAndATestWhenNoneRunsAndReportsThem) {
    // Monitoring runs for 5 s first, so Wi-Fi, pressure and captive portal data exist when the
    // collection reads them.
    rig.startMonitoring();
    loop.advanceBy(5s);
    collect();
    // With no scan or test running, the collection starts one of each; the three scanner calls are
    // the passes of that one scan.
    EXPECT_EQ(rig.scanner->calls, 3);
    EXPECT_EQ(rig.speedRunner->downloads, 1);
    const Json report = collectedJson("started-jobs");
    EXPECT_EQ(report["channelScan"]["status"], "available");
    EXPECT_EQ(report["channelScan"]["data"]["passCount"], 3);
    EXPECT_FALSE(report["channelScan"].contains("errorMessage"));
    EXPECT_EQ(report["speedTest"]["status"], "available");
    EXPECT_EQ(report["speedTest"]["phase"], "completed");
    EXPECT_EQ(report["speedTest"]["data"]["downloadMbps"], 245.5);
    // Name, version and build come from the bundle values set in the fixture.
    EXPECT_EQ(report["app"], (Json{{"name", "Lumra"}, {"version", "1.4.0"}, {"build", "42"}}));
    EXPECT_EQ(report["runtime"]["monitoringEnabled"], true);
    EXPECT_EQ(report["wifi"]["status"], "available");
    EXPECT_EQ(report["connectionPressure"]["data"]["totalCount"], 4);
    EXPECT_EQ(report["captivePortal"]["status"], "available");
    // The report writes its exportedAt as RFC 3339 UTC text.
    EXPECT_EQ(report["exportedAt"], rfc3339UtcText(model->collectedReport().get()->exportedAt));
}

TEST_F(CollectionTest, JoinsAScanAndATestAlreadyRunningWithoutRestartingThem) {
    // Both jobs run before the collection begins; their tasks are kept to check that the
    // collection joins them and cancels neither.
    rig.channelScan->startScan();
    rig.speedTest->start();
    const auto scanTask = rig.channelScan->runningTask();
    const auto speedTask = rig.speedTest->runningTask();
    loop.advanceBy(100ms);
    collect();
    // Three calls, the passes of one scan: joining started no second scan.
    EXPECT_EQ(rig.scanner->calls, 3) << "one scan of three passes";
    EXPECT_EQ(rig.speedRunner->downloads, 1);
    EXPECT_FALSE(scanTask->isCancelled());
    EXPECT_FALSE(speedTask->isCancelled());
    EXPECT_EQ(collectedJson("joined-jobs")["speedTest"]["phase"], "completed");
}

TEST_F(CollectionTest, AScanStillRunningAtTwentyFourSecondsIsCancelledAndTimesOut) {
    // A previous scan's result stays the report's data.
    collect();
    const auto previous = rig.channelScan->latestResult().get();
    ASSERT_TRUE(previous);
    // A 60 s pass keeps the next scan running past the 24 s deadline.
    rig.scanner->passDuration = 60s;

    model->regenerate();
    // 540 ms is the three 180 ms pauses, so the channel stage has just begun and its scan is
    // running.
    loop.advanceBy(540ms);
    ASSERT_EQ(model->collectionMessage().get(), "Collecting channel info...");
    const auto scanTask = rig.channelScan->runningTask();
    ASSERT_TRUE(scanTask);
    const auto stageStart = now();
    // The deadline counts from the stage's start: 1 ms before it the scan still runs, at it the
    // scan is cancelled and the next stage begins.
    loop.advanceBy(24s - 1ms);
    EXPECT_FALSE(scanTask->isCancelled());
    loop.advanceBy(1ms);
    EXPECT_TRUE(scanTask->isCancelled())
        << "cancelled at the deadline, " << (now() - stageStart).count();
    EXPECT_EQ(model->collectionMessage().get(), "Running speed test...");
    loop.advanceBy(200s);
    const Json report = collectedJson("scan-timed-out");
    EXPECT_EQ(report["channelScan"]["errorMessage"], "Channel scan timed out.");
    EXPECT_EQ(report["channelScan"]["status"], "available");
    // The report keeps the previous result's data, with its capture time, and adds the timeout
    // message; the status stays available.
    EXPECT_EQ(report["channelScan"]["data"]["capturedAt"], rfc3339UtcText(previous->timestamp));
}

TEST_F(CollectionTest, AJoinedScanFromTheScanWindowIsCancelledAtTheDeadlineCountedFromTheStage) {
    // The scan outlasts the deadline, and it started before the collection existed; the deadline
    // still counts from the channel stage's start.
    rig.scanner->passDuration = 60s;
    rig.channelScan->startScan(); // from the Channel Scan window
    const auto scanTask = rig.channelScan->runningTask();
    collect();
    EXPECT_TRUE(scanTask->isCancelled());
    const Json report = collectedJson("joined-scan-timed-out");
    // With no earlier result the section has no data, only the unavailable status and the timeout
    // message.
    EXPECT_EQ(report["channelScan"],
              (Json{{"status", "unavailable"}, {"errorMessage", "Channel scan timed out."}}));
}

TEST_F(CollectionTest, ATestStillRunningAtNinetyFiveSecondsIsCancelledAndTimesOut) {
    // 30 s chunks keep the test running past the 95 s deadline.
    rig.speedRunner->chunkDuration = 30s;
    std::optional<std::chrono::nanoseconds> stageStart;
    // Notes the moment the speed stage is entered, so the deadline can be measured from it.
    auto watch = model->collectionMessage().subscribe([&](const std::string& message) {
        if (message == "Running speed test...")
            stageStart = now();
    });
    model->regenerate();
    // runUntil may stop short of the stage; stepping 1 ms at a time then halts the clock right
    // when the stage is entered, so 95 s counts from there.
    loop.runUntil([&] { return stageStart.has_value(); }, 5s);
    while (!stageStart)
        loop.advanceBy(1ms);
    const auto testTask = rig.speedTest->runningTask();
    ASSERT_TRUE(testTask);
    // 1 ms before 95 s the test still runs; at 95 s it is cancelled and the report is ready.
    loop.advanceBy(95s - 1ms);
    EXPECT_FALSE(testTask->isCancelled());
    loop.advanceBy(1ms);
    EXPECT_TRUE(testTask->isCancelled()) << "at 95 s from the stage's start";
    ASSERT_TRUE(model->isReportReady());
    const Json report = collectedJson("test-timed-out");
    EXPECT_EQ(report["speedTest"]["errorMessage"], "Speed test timed out.");
    EXPECT_EQ(report["speedTest"]["status"], "unavailable")
        << "starting a test cleared its last result";
    EXPECT_EQ(report["speedTest"]["phase"], "download")
        << "the phase the monitor showed at finalisation";
}

TEST_F(CollectionTest, AFailedJobGivesNoStageMessageAndTheReportTakesTheMonitorsSentence) {
    // Both jobs fail at once: the scan with a plain runtime_error, the test with the runner's own
    // no-data error.
    rig.scanner->error = std::make_exception_ptr(std::runtime_error("The radio is off."));
    rig.speedRunner->downloadError =
        std::make_exception_ptr(SpeedTestRunnerError::noDataTransferred());
    const auto start = now();
    std::optional<std::chrono::nanoseconds> readyAt;
    auto watch = model->collectedReport().subscribe([&](const auto& report) {
        if (report)
            readyAt = now();
    });
    collect();
    ASSERT_TRUE(readyAt);
    // Failed jobs end their stages at once, so the report is ready within 10 s instead of waiting
    // out 24 s and 95 s.
    EXPECT_LT(*readyAt - start, 10s) << "no deadline was waited out";
    const Json report = collectedJson("failed-jobs");
    // The scan's section carries "Channel scan failed: " plus the exception's message, and no
    // data.
    EXPECT_EQ(report["channelScan"],
              (Json{{"status", "unavailable"},
                    {"errorMessage", "Channel scan failed: The radio is off."}}));
    // The speed test's sentence comes from the runner's error and the phase shows failed.
    EXPECT_EQ(report["speedTest"], (Json{{"phase", "failed"},
                                         {"status", "unavailable"},
                                         {"errorMessage", "Speed test transferred no data."}}));
}

TEST_F(CollectionTest, TextThatIsNotUtf8CostsOnlyItsOwnBytes) {
    // Two bytes that are not UTF-8 in a message that ends up in the report.
    rig.scanner->error = std::make_exception_ptr(std::runtime_error("bad bytes \xff\xfe"));
    collect();
    const auto& text = model->collectedReportJSONString().get();
    ASSERT_TRUE(text);
    // The writer has a fallback text for a report it cannot serialise; bad bytes in one field must
    // not bring the whole report down to it.
    ASSERT_NE(*text, std::string(diagnosticsExportFallbackText));
    const Json written = Json::parse(*text);
    // In the JSON each bad byte becomes U+FFFD, while the report object keeps the raw bytes, as
    // the check below shows.
    EXPECT_EQ(written["channelScan"]["errorMessage"],
              "Channel scan failed: bad bytes \uFFFD\uFFFD");
    EXPECT_EQ(written["app"]["name"], "Lumra") << "every other section is kept";
    EXPECT_TRUE(written.contains("latency"));
    ASSERT_TRUE(model->collectedReport().get());
    EXPECT_EQ(model->collectedReport().get()->channelScan.errorMessage,
              "Channel scan failed: bad bytes \xff\xfe");
    EXPECT_EQ(model->collectionMessage().get(), "Report ready.");
}

TEST_F(CollectionTest, AMissingVersionLeavesOnlyTheVersionOut) {
    // Removed after SetUp: the bundle lambda reads the map at collection time, so the report sees
    // no version.
    bundleValues.erase("CFBundleShortVersionString");
    collect();
    EXPECT_EQ(collectedJson("no-version")["app"], (Json{{"name", "Lumra"}, {"build", "42"}}));
}

// Cancelling the window's collection in each stage: it still finalises,
// starts no job after the cancellation, cancels only what it waited for and
// never reports "timed out".
TEST_F(CollectionTest, ClosingTheWindowInEveryStageStillFinalisesWithoutStartingOrTimingOut) {
    struct Case {
        const char* name;
        std::chrono::milliseconds closeAfter;
        int scans;
        int downloads;
    };
    // Each close time falls in one stage: 10 ms in metrics, 200 ms in Wi-Fi (after 180), 400 ms in
    // latency (after 360), 2000 ms in channel with two 1 s passes begun, and 6000 ms in speed
    // after the three passes. The counts are those at the end, so they also show that no job
    // started after closing.
    for (const Case& c : std::vector<Case>{{"metrics", 10ms, 0, 0},
                                           {"wifi", 200ms, 0, 0},
                                           {"latency", 400ms, 0, 0},
                                           {"channel", 2000ms, 2, 0},
                                           {"speed", 6000ms, 3, 1}}) {
        SCOPED_TRACE(c.name);
        // A rig and model of the case's own, so the job counts start at zero; only the loop and
        // its clock are shared.
        test::ExportRig stageRig;
        stageRig.scanner->passDuration = 1s;
        stageRig.speedRunner->chunkDuration = 30s;
        auto stageModel = DiagnosticsExportViewModel::create(stageRig.engine(), {}, bundle, {});
        // A collection started by showing the window is the one closing cancels, unlike one
        // started by regenerate.
        stageModel->viewDidAppear();
        loop.advanceBy(c.closeAfter);
        // Whichever jobs run at the close; only these are expected to be cancelled.
        const auto scanTask = stageRig.channelScan->runningTask();
        const auto testTask = stageRig.speedTest->runningTask();
        stageModel->viewDidDisappear();
        const auto closedAt = now();
        loop.runUntilIdle();
        ASSERT_TRUE(stageModel->isReportReady());
        // The cancelled collection finalises within 1 s of closing, without waiting for any
        // deadline.
        EXPECT_LT(now() - closedAt, 1s);
        if (scanTask) {
            EXPECT_TRUE(scanTask->isCancelled());
        }
        if (testTask) {
            EXPECT_TRUE(testTask->isCancelled());
        }
        // 120 s more would let any job started after the close run and show up in the counts.
        loop.advanceBy(120s);
        EXPECT_EQ(stageRig.scanner->calls, c.scans);
        EXPECT_EQ(stageRig.speedRunner->downloads, c.downloads);
        const std::string text = *stageModel->collectedReportJSONString().get();
        test::keepGeneratedReport(std::string("closed-in-") + c.name, text);
        // Cancellation is not reported as a timeout anywhere in the text.
        EXPECT_EQ(text.find("timed out"), std::string::npos);
        EXPECT_EQ(stageModel->collectionMessage().get(), "Report ready.");
    }
}

TEST_F(CollectionTest, ClosingCancelsOnlyTheJobItWaitsForNotOneTheUserStartedMeanwhile) {
    rig.speedRunner->chunkDuration = 30s;
    model->viewDidAppear();
    // 6 s brings the window's collection to the speed stage, with its test running.
    loop.advanceBy(6s);
    ASSERT_EQ(model->collectionMessage().get(), "Running speed test...");
    const auto testTask = rig.speedTest->runningTask();
    rig.scanner->passDuration = 60s;
    // A scan the user starts meanwhile is not the collection's job, so closing must leave it
    // running.
    rig.channelScan->startScan(); // from the Channel Scan window
    const auto userScan = rig.channelScan->runningTask();

    model->viewDidDisappear();
    loop.advanceBy(1s);
    ASSERT_TRUE(model->isReportReady());
    EXPECT_TRUE(testTask->isCancelled());
    EXPECT_FALSE(userScan->isCancelled());
    // The user's scan is still running after the close.
    EXPECT_TRUE(rig.channelScan->isScanning().get());
}

TEST_F(CollectionTest, ACollectionStartedByRegenerateIsNotCancelledByClosing) {
    // 2 s chunks let the test finish well within the 60 s advanced below.
    rig.speedRunner->chunkDuration = 2s;
    model->regenerate();
    loop.advanceBy(6s);
    const auto testTask = rig.speedTest->runningTask();
    ASSERT_TRUE(testTask);
    // This collection came from regenerate, not from showing the window, so closing cancels
    // nothing.
    model->viewDidDisappear();
    loop.advanceBy(60s);
    EXPECT_FALSE(testTask->isCancelled());
    EXPECT_EQ(collectedJson("regenerate-survives-close")["speedTest"]["phase"], "completed");
}

TEST_F(CollectionTest, ClosingAfterTheCollectionEndedCancelsNothing) {
    model->viewDidAppear();
    // 30 s finishes the collection, so nothing is left for closing to cancel, least of all a scan
    // started afterwards.
    loop.advanceBy(30s);
    ASSERT_TRUE(model->isReportReady());
    rig.channelScan->startScan();
    const auto userScan = rig.channelScan->runningTask();
    model->viewDidDisappear();
    loop.runUntilIdle();
    EXPECT_FALSE(userScan->isCancelled());
}

TEST_F(CollectionTest, OneCollectionAtATime) {
    model->viewDidAppear();
    // The window's collection is running, so the second call returns at once without running.
    loop.advanceBy(100ms);
    auto second = spawn(mainActor(), [this] { return model->runCollectionIfIdle(); });
    loop.runUntilIdle();
    EXPECT_TRUE(second.isFinished()) << "returns at once";
    // Even regenerate adds no second run here: the counts below are one scan of three passes and
    // one test in all.
    model->regenerate();
    loop.advanceBy(30s);
    EXPECT_EQ(rig.scanner->calls, 3);
    EXPECT_EQ(rig.speedRunner->downloads, 1);
    EXPECT_TRUE(model->isReportReady());
}

TEST_F(CollectionTest, ShowingTheWindowAgainAfterClosingItCollectsAgain) {
    model->viewDidAppear();
    model->viewDidAppear(); // a second show while shown starts nothing
    // 600 ms is just into the channel stage, with the first scan's pass running.
    loop.advanceBy(600ms);
    const auto firstScan = rig.channelScan->runningTask();
    model->viewDidDisappear();
    loop.runUntilIdle();
    ASSERT_TRUE(model->isReportReady()) << "the cancelled collection finalised";
    EXPECT_TRUE(firstScan->isCancelled());
    model->viewDidAppear();
    loop.runUntilIdle();
    EXPECT_TRUE(model->isCollectingReport().get());
    loop.advanceBy(60s);
    ASSERT_TRUE(model->isReportReady());
    EXPECT_EQ(rig.speedRunner->downloads, 1) << "only the second collection ran a test";
    // The cancelled scan was still finishing its pass: the second collection
    // joined it rather than start another, and reports how it ended.
    EXPECT_EQ(collectedJson("shown-again")["channelScan"]["errorMessage"],
              "Channel scan cancelled.");
}

TEST_F(CollectionTest, RegenerateClearsTheReportTextAndMessageBeforeTheFirstStage) {
    collect();
    test::TempDir dir;
    // A panel that answers at once, used only to leave an action message from a save.
    struct Panel final : ReportSavePanel {
        std::optional<std::filesystem::path> answer;
        void begin(Request,
                   std::function<void(std::optional<std::filesystem::path>)> completion) override {
            completion(answer);
        }
    } panel;
    panel.answer = std::filesystem::path(dir.path()) / "r.json";
    model->shareReport(panel);
    ASSERT_TRUE(model->actionMessage().get());

    std::vector<std::string> order;
    // The three subscriptions record, in one list, the order in which regenerate changes these
    // values.
    auto a = model->collectedReport().subscribe(
        [&](const auto& r) { order.push_back(r ? "report" : "no report"); });
    auto b = model->actionMessage().subscribe(
        [&](const auto& m) { order.push_back(m ? "message" : "no message"); });
    auto c =
        model->collectionMessage().subscribe([&](const std::string& m) { order.push_back(m); });
    // Drops what the subscriptions delivered at once, so only regenerate's changes are compared.
    order.clear();
    model->regenerate();
    loop.runUntilIdle();
    // The action message goes first, then the report, and only then does the first stage's message
    // appear.
    EXPECT_EQ(order,
              (std::vector<std::string>{"no message", "no report", "Collecting metrics..."}));
    EXPECT_FALSE(model->collectedReportJSONString().get());
    // The tone is back to secondary along with the cleared message.
    EXPECT_EQ(model->actionMessageTone().get(), StatusColor::secondary);
}

// Copy and save, with a scripted clipboard and dialog.
class RecordingPasteboard final : public ReportPasteboard {
public:
    // Starts with other text, so a test can see whether the copy touched the clipboard at all.
    std::optional<std::string> contents = std::string("earlier");
    bool accepts = true;
    std::vector<std::string> calls;
    void clearContents() override {
        calls.push_back("clear");
        contents.reset();
    }
    // Records the call and returns whether the text was taken; a refusing pasteboard keeps
    // nothing.
    bool setString(const std::string& text) override {
        calls.push_back("set");
        if (accepts)
            contents = text;
        return accepts;
    }
};

// Holds the completion, so the test chooses when the dialog answers and with which path.
class HeldSavePanel final : public ReportSavePanel {
public:
    std::vector<Request> requests;
    std::function<void(std::optional<std::filesystem::path>)> completion;
    void begin(Request request,
               std::function<void(std::optional<std::filesystem::path>)> done) override {
        requests.push_back(std::move(request));
        completion = std::move(done);
    }
};

// The file's bytes as they are, with no newline translation.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(CollectionTest, CopyAndSaveBeforeAnyReportSayItIsStillBeingCollected) {
    RecordingPasteboard pasteboard;
    HeldSavePanel panel;
    model->copyReport(pasteboard);
    // Without a report, copy only says so: the pasteboard is never called and keeps its earlier
    // text.
    EXPECT_EQ(model->actionMessage().get(), "Diagnostics report is still being collected.");
    EXPECT_EQ(model->actionMessageTone().get(), StatusColor::secondary);
    EXPECT_TRUE(pasteboard.calls.empty());
    EXPECT_EQ(pasteboard.contents, "earlier");
    model->shareReport(panel);
    // Nor does saving open a dialog before there is a report.
    EXPECT_TRUE(panel.requests.empty()) << "no dialog opens";
}

TEST_F(CollectionTest, CopyClearsTheClipboardThenPutsTheText) {
    collect();
    RecordingPasteboard pasteboard;
    std::vector<std::string> order;
    auto a = model->actionMessage().subscribe(
        [&](const auto& m) { order.push_back(m.value_or("none")); });
    auto b = model->actionMessageTone().subscribe(
        [&](StatusColor t) { order.push_back(fmt::format("tone {}", static_cast<int>(t))); });
    order.clear();
    model->copyReport(pasteboard);
    // Clearing comes first, so a refused set leaves the clipboard empty rather than holding older
    // text.
    EXPECT_EQ(pasteboard.calls, (std::vector<std::string>{"clear", "set"}));
    EXPECT_EQ(pasteboard.contents, model->collectedReportJSONString().get());
    // The message changes before its tone, so a watcher of the message alone would see it paired
    // with the old tone.
    EXPECT_EQ(order, (std::vector<std::string>{
                         "Diagnostics report copied to clipboard.",
                         fmt::format("tone {}", static_cast<int>(StatusColor::green))}))
        << "text first, colour second";

    RecordingPasteboard refusing;
    refusing.accepts = false;
    model->copyReport(refusing);
    EXPECT_EQ(model->actionMessage().get(), "Unable to copy diagnostics report.");
    EXPECT_EQ(model->actionMessageTone().get(), StatusColor::red);
    // The clear ran before the refused set, so the clipboard is left empty.
    EXPECT_FALSE(refusing.contents) << "left empty";
}

TEST_F(CollectionTest, SaveWritesTheTextCapturedAtTheClickUnderTheChosenName) {
    // Local time at UTC+05:30 makes the file name differ from the UTC time; UTC is set back at the
    // end.
    test::useTimeZone("Asia/Kolkata");
    collect();
    HeldSavePanel panel;
    model->shareReport(panel);
    ASSERT_EQ(panel.requests.size(), 1u);
    EXPECT_EQ(panel.requests[0].title, "Save Diagnostics Report");
    const auto exportedAt = model->collectedReport().get()->exportedAt;
    const std::string name = model->diagnosticsExportFileName();
    EXPECT_EQ(panel.requests[0].proposedFileName, name);
    // The text shown when the dialog opened; the save must write exactly this.
    const std::string shown = *model->collectedReportJSONString().get();

    // A new collection starts while the dialog is open.
    model->regenerate();
    // After 100 ms the new collection has cleared the text the dialog was opened for.
    loop.advanceBy(100ms);
    ASSERT_FALSE(model->collectedReportJSONString().get());
    test::TempDir dir;
    const auto target = std::filesystem::path(dir.path()) / "my own name.json";
    // The answer comes after the text was cleared, yet the text captured at the click is written.
    panel.completion(target);
    EXPECT_EQ(readFile(target), shown);
    EXPECT_EQ(model->actionMessage().get(), "Diagnostics report saved to my own name.json.");
    EXPECT_EQ(model->actionMessageTone().get(), StatusColor::green);
    // Lets the new collection finish before the test ends.
    loop.advanceBy(60s);

    // The name is the export time in local time (UTC+05:30 here).
    const std::time_t seconds = std::chrono::system_clock::to_time_t(exportedAt);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The name is the export time as YYYYmmdd-HHMMSS in local time, in the form
    // lumra-diagnostics-<time>.json.
    EXPECT_EQ(name, fmt::format("lumra-diagnostics-{:%Y%m%d-%H%M%S}.json", local));
    test::useTimeZone("UTC");
}

TEST_F(CollectionTest, TheFileNameIsTheExportTimeInLocalTime) {
    test::useTimeZone("Asia/Kolkata");
    // A fixed export time, so the name can be compared with literal text.
    auto fixed = DiagnosticsExportViewModel::create(rig.engine(), {}, bundle,
                                                    [] { return test::exportTime(999ms); });
    EXPECT_EQ(fixed->diagnosticsExportFileName(), "lumra-diagnostics-20260301-143507.json")
        << "without a report: now";
    fixed->regenerate();
    loop.advanceBy(30s);
    // The collected report takes the same time, so its name is unchanged.
    EXPECT_EQ(fixed->diagnosticsExportFileName(), "lumra-diagnostics-20260301-143507.json");
    // The same report under another zone gets another name: the name is worked out at each call,
    // not stored.
    test::useTimeZone("America/New_York");
    EXPECT_EQ(fixed->diagnosticsExportFileName(), "lumra-diagnostics-20260301-040507.json");
    HeldSavePanel first, second;
    fixed->shareReport(first);
    fixed->shareReport(second);
    // Two dialogs opened one after the other propose the same name.
    EXPECT_EQ(first.requests.at(0).proposedFileName, second.requests.at(0).proposedFileName);
    test::useTimeZone("UTC");
}

TEST_F(CollectionTest, ASaveThatCannotBeWrittenFailsAndLeavesNoPartialFile) {
    collect();
    test::TempDir dir;
    const auto target = std::filesystem::path(dir.path()) / "report.json";
    // A directory stands where the file should go, and the entry inside makes it non-empty, so the
    // save cannot put a file there.
    std::filesystem::create_directory(target); // a directory where the file should go
    std::filesystem::create_directory(target / "inside");
    HeldSavePanel panel;
    model->shareReport(panel);
    panel.completion(target);
    EXPECT_EQ(model->actionMessage().get(), "Failed to save diagnostics report.");
    EXPECT_EQ(model->actionMessageTone().get(), StatusColor::red);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    // Only the directory remains in the folder, so whatever the save wrote beside the target was
    // removed.
    EXPECT_EQ(left, std::vector<std::string>{"report.json"}) << "no temporary file stays behind";
    EXPECT_TRUE(std::filesystem::is_directory(target));
}

// Saving is an editor's save: through a link, keeping a private file private.
TEST_F(CollectionTest, SavingThroughALinkReplacesTheFileItNamesAndKeepsItsMode) {
    collect();
    test::TempDir dir;
    // A private file behind a relative link; the save must keep both the link and the file's mode.
    const auto real = std::filesystem::path(dir.path()) / "private.json";
    const auto link = std::filesystem::path(dir.path()) / "report.json";
    { std::ofstream(real) << "old"; }
    std::filesystem::permissions(real, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write);
    std::filesystem::create_symlink("private.json", link);
    HeldSavePanel panel;
    model->shareReport(panel);
    panel.completion(link);
    EXPECT_EQ(model->actionMessageTone().get(), StatusColor::green);
    // The link stays a link and the file it names gets the report, still with owner read and write
    // only.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(real), *model->collectedReportJSONString().get());
    EXPECT_EQ(std::filesystem::status(real).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// A save that fails says why in the log and leaves the folder as it was.
// LUMRA_TEST_FULL_DIR (a full file system) and LUMRA_TEST_READONLY_DIR (one
// mounted read-only, holding report.json) come from save_faults.sh, which
// runs this binary in a mount namespace of its own.
class SaveFaultTest : public CollectionTest {
protected:
    // The log lines written during one save.
    struct Outcome {
        std::vector<std::string> lines;
    };
    // Saves the collected report to target through the dialog's completion.
    Outcome save(const std::filesystem::path& target) {
        Outcome outcome;
        // The capture lives for the save alone, so only its log lines are gathered.
        const DiagnosticLog::Capture capture(
            [&outcome](std::string line) { outcome.lines.push_back(std::move(line)); });
        HeldSavePanel panel;
        model->shareReport(panel);
        panel.completion(target);
        return outcome;
    }

    // Each entry's name with its contents, or a marker for anything that is not a regular file;
    // comparing two snapshots shows whether a save wrote anything.
    static std::map<std::string, std::string> contentsOf(const std::filesystem::path& directory) {
        std::map<std::string, std::string> contents;
        for (const auto& entry : std::filesystem::directory_iterator(directory))
            contents[entry.path().filename().string()] =
                entry.is_regular_file() ? readFile(entry.path()) : std::string("(not a file)");
        return contents;
    }

    // The directory a prepared fault environment names in the variable; unset or empty gives none.
    static std::optional<std::filesystem::path> preparedDirectory(const char* variable) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0')
            return std::nullopt;
        return std::filesystem::path(value);
    }
};

TEST_F(SaveFaultTest, ASaveThatFailsLogsWhyAndWritesNothing) {
    collect();
    struct Case {
        const char* name;
        // The folder and the path the dialog answers; empty when the case
        // cannot be made here (the reason in skipped).
        std::function<std::pair<std::filesystem::path, std::filesystem::path>(
            const std::filesystem::path&)>
            prepare;
        std::string reason;
    };
    std::vector<std::string> skipped;
    // Root ignores the permission bits, so the locked-folder cases can't fail for root.
    const bool root = ::geteuid() == 0;
    // A folder of mode 0555 holding file (mode 0444); root writes into it all
    // the same, so there the case is skipped.
    const auto lockedFolder =
        [&](const std::filesystem::path& dir, const char* file,
            const char* whenRoot) -> std::pair<std::filesystem::path, std::filesystem::path> {
        if (root) {
            skipped.push_back(whenRoot);
            // An empty pair makes the loop below skip the case.
            return {};
        }
        // The folder gets mode 0555 and its file 0444, so nothing in it can be made or replaced
        // without root.
        const auto folder = dir / "locked";
        std::filesystem::create_directory(folder);
        { std::ofstream(folder / file) << "old"; }
        ::chmod((folder / file).c_str(), 0444);
        ::chmod(folder.c_str(), 0555);
        return std::pair{folder, folder / "report.json"};
    };
    // A folder save_faults.sh mounted and named in variable; outside it the
    // case is skipped.
    const auto mountedFolder =
        [&](const char* variable,
            const std::string& what) -> std::pair<std::filesystem::path, std::filesystem::path> {
        const auto folder = preparedDirectory(variable);
        if (!folder) {
            skipped.push_back(what + " (runs under save_faults.sh)");
            return {};
        }
        return std::pair{*folder, *folder / "report.json"};
    };
    const std::vector<Case> cases{
        {"a folder removed while the dialog was open",
         [](const std::filesystem::path& dir) {
             // The folder is made and removed again, so the target names a folder that no longer
             // exists.
             std::filesystem::create_directory(dir / "gone");
             const auto target = dir / "gone" / "report.json";
             std::filesystem::remove(dir / "gone");
             return std::pair{dir, target};
         },
         "No such file or directory"},
        {"a named pipe",
         [](const std::filesystem::path& dir) {
             // A named pipe where the file should go, so opening it and writing would not make a
             // file.
             EXPECT_EQ(::mkfifo((dir / "report.json").c_str(), 0600), 0);
             return std::pair{dir, dir / "report.json"};
         },
         "it is a named pipe"},
        {"a read-only folder",
         [&](const std::filesystem::path& dir) {
             return lockedFolder(dir, "old.json",
                                 "a read-only folder (as root: see a read-only "
                                 "file system)");
         },
         "Permission denied"},
        {"a read-only file in a read-only folder",
         [&](const std::filesystem::path& dir) {
             return lockedFolder(dir, "report.json",
                                 "a read-only file in a read-only folder (as root)");
         },
         "Permission denied"},
        {"a file on a read-only file system",
         [&](const std::filesystem::path&) {
             return mountedFolder("LUMRA_TEST_READONLY_DIR", "a read-only file system");
         },
         "Read-only file system"},
        {"a full file system",
         [&](const std::filesystem::path&) {
             return mountedFolder("LUMRA_TEST_FULL_DIR", "a full file system");
         },
         "No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        ::chmod(dir.path().c_str(), 0755);
        // The folder to snapshot and the path the dialog answers with.
        const auto [folder, target] = c.prepare(dir.path());
        // An empty target marks a case that cannot be made here; its reason is already in skipped.
        if (target.empty())
            continue;
        const auto before = contentsOf(folder);
        // A reader on the pipe, so that a writer that opened it would not
        // block the test but leave its bytes to be seen.
        UniqueFd reader;
        // Opened non-blocking, so this open does not wait for a writer and a writer's open would
        // not block either.
        if (std::filesystem::is_fifo(target))
            reader.reset(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        const Outcome outcome = save(target);
        EXPECT_EQ(model->actionMessage().get(), "Failed to save diagnostics report.");
        EXPECT_EQ(model->actionMessageTone().get(), StatusColor::red);
        const auto said =
            std::find_if(outcome.lines.begin(), outcome.lines.end(), [](const auto& l) {
                // rfind from position 0 tests for this prefix only.
                return l.rfind("lumra: export: the report was not saved: ", 0) == 0;
            });
        EXPECT_NE(said, outcome.lines.end()) << testing::PrintToString(outcome.lines);
        if (said != outcome.lines.end()) {
            EXPECT_NE(said->find(c.reason), std::string::npos) << *said;
        }
        // No case here may log that the report was written in place.
        for (const std::string& line : outcome.lines)
            EXPECT_EQ(line.find("written in place"), std::string::npos) << line;
        // Folder contents are the same before and after, so the failed save made, replaced and
        // left nothing.
        EXPECT_EQ(contentsOf(folder), before) << "nothing was written";
        if (reader) {
            char byte = 0;
            // read gives 0 or -1 when no byte came; a byte read means the save wrote into the
            // pipe.
            EXPECT_LE(::read(reader.get(), &byte, 1), 0) << "the pipe got bytes";
        }
        ::chmod(folder.c_str(), 0755);
    }
    // Lists the cases this run could not make, so a pass with skips still says so.
    if (!skipped.empty())
        std::cout << "not made here: " << testing::PrintToString(skipped) << "\n";
}

// The dialog asks before replacing a file; a link that names no file, or
// one another user planted in a shared sticky folder, must not turn the save
// into a new file somewhere else.
TEST_F(SaveFaultTest, ASaveFollowsNoLinkItCannotTrust) {
    collect();
    const bool root = ::geteuid() == 0;
    test::TempDir dir;
    const std::filesystem::path base(dir.path());
    ::chmod(base.c_str(), 0755);
    std::filesystem::create_directory(base / "shared");
    ::chmod((base / "shared").c_str(), 01777);
    std::filesystem::create_directory(base / "elsewhere");
    std::filesystem::create_directory(base / "mine");
    { std::ofstream(base / "elsewhere" / "kept.json") << "kept"; }
    struct Case {
        const char* name;
        std::filesystem::path link;
        std::filesystem::path target;
        // Made by someone else (as root only).
        bool foreign;
        std::string reason;
    };
    // Three links whose targets do not exist: one beside it, one relative into another folder, one
    // in the sticky folder.
    std::vector<Case> cases{
        {"a dangling link", base / "mine" / "report.json", "made.json", false,
         "which does not exist: no file is made through it"},
        {"a dangling relative link to another folder", base / "mine" / "other.json",
         "../elsewhere/made.json", false, "which does not exist: no file is made through it"},
        {"a dangling link in a sticky folder", base / "shared" / "report.json",
         base / "elsewhere" / "made.json", false,
         "which does not exist: no file is made through it"},
    };
    // Only root can give a link another owner, so the foreign case is added as root only.
    if (root)
        cases.push_back({"another user's link in a sticky folder", base / "shared" / "theirs.json",
                         base / "elsewhere" / "kept.json", true,
                         "is a link another user made in the shared folder"});
    else
        std::cout << "another user's link is made as root only\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_symlink(c.target, c.link);
        // In a user namespace of the test's own nobody has no number.
        if (c.foreign && ::lchown(c.link.c_str(), 65534, 65534) != 0) {
            std::cout << "no link of another user can be made here\n";
            continue;
        }
        // The folder the links point into; it must be the same after every refused save.
        const auto before = contentsOf(base / "elsewhere");
        const Outcome outcome = save(c.link);
        EXPECT_EQ(model->actionMessage().get(), "Failed to save diagnostics report.");
        const auto said =
            std::find_if(outcome.lines.begin(), outcome.lines.end(), [](const auto& l) {
                return l.rfind("lumra: export: the report was not saved: ", 0) == 0;
            });
        EXPECT_NE(said, outcome.lines.end()) << testing::PrintToString(outcome.lines);
        if (said != outcome.lines.end()) {
            EXPECT_NE(said->find(c.reason), std::string::npos) << *said;
        }
        EXPECT_EQ(contentsOf(base / "elsewhere"), before) << "nothing made or replaced there";
        EXPECT_TRUE(std::filesystem::is_symlink(c.link)) << "the link stays";
        // A link's relative target resolves from the link's folder, so a save that followed the
        // dangling link would have made this file.
        EXPECT_FALSE(std::filesystem::exists(base / "mine" / "made.json"));
    }

    // This user's own link in the sticky folder is followed as before.
    std::filesystem::create_symlink(base / "elsewhere" / "kept.json", base / "shared" / "own.json");
    // A link in the sticky folder made by this user is followed and its target replaced.
    const Outcome outcome = save(base / "shared" / "own.json");
    EXPECT_EQ(model->actionMessageTone().get(), StatusColor::green)
        << testing::PrintToString(outcome.lines);
    EXPECT_EQ(readFile(base / "elsewhere" / "kept.json"),
              *model->collectedReportJSONString().get());
}

TEST_F(CollectionTest, ADismissedDialogChangesNothing) {
    collect();
    RecordingPasteboard pasteboard;
    model->copyReport(pasteboard);
    HeldSavePanel panel;
    model->shareReport(panel);
    std::vector<std::string> changes;
    // Records any change the dismissal makes to the message or its tone.
    auto a = model->actionMessage().subscribe([&](const auto&) { changes.push_back("message"); });
    auto b = model->actionMessageTone().subscribe([&](StatusColor) { changes.push_back("tone"); });
    changes.clear();
    // No path means the dialog was dismissed: nothing changes.
    panel.completion(std::nullopt);
    EXPECT_TRUE(changes.empty());
    // The copy's message stays, since the dismissal wrote none.
    EXPECT_EQ(model->actionMessage().get(), "Diagnostics report copied to clipboard.");
}

} // namespace
} // namespace lumra
