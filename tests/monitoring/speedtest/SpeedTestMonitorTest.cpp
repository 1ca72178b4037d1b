// The speed-test monitor over a scripted runner and latency probe, on the
// virtual clock.
#include "monitoring/speedtest/SpeedTestMonitor.h"

#include "base/DiagnosticLog.h"
#include "concurrency/Cancellation.h"
#include "concurrency/RunLoop.h"
#include "concurrency/Sleep.h"
#include "platform/http/HttpError.h"
#include "probes/speedtest/SpeedTestRunnerError.h"
#include "tests/support/FakeProbes.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumra {
namespace {

using namespace std::chrono_literals;

// Each chunk takes chunkDuration in a cancellable wait, as a transfer in
// flight does, then reports its progress.
class FakeSpeedTestRunner final : public SpeedTesting {
public:
    // One scripted transfer: how long each chunk waits, the rate returned at the end, and
    // optionally the chunk count after which `error` is rethrown instead of going on.
    struct Script {
        std::chrono::milliseconds chunkDuration;
        double mbps;
        // Thrown once this many chunks have reported.
        std::optional<std::int64_t> failAfterChunks{};
        std::exception_ptr error{};
    };

    // Logs the call and then plays `downloadScript` over the configuration's download chunk count.
    // The cancelling test's row comment puts the download at 2 s, which at 500 ms a chunk is four
    // chunks.
    Task<double> download(SpeedTestConfiguration configuration,
                          SpeedTestProgress progress) override {
        calls.push_back("download");
        return run(downloadScript, configuration.downloadChunks, std::move(progress));
    }
    Task<double> upload(SpeedTestConfiguration configuration, SpeedTestProgress progress) override {
        calls.push_back("upload");
        return run(uploadScript, configuration.uploadChunks, std::move(progress));
    }

    Script downloadScript{500ms, 100.0};
    Script uploadScript{250ms, 20.0};
    std::vector<std::string> calls;

private:
    // Before each chunk's wait, it checks whether failAfterChunks equals the chunks already
    // reported. So 0 throws before any wait, and 1 throws right after the first chunk reports. For
    // example, with 250 ms chunks the upload fails 250 ms after it begins. An empty optional never
    // compares equal, so that script never throws.
    static Task<double> run(Script script, std::int64_t chunks, SpeedTestProgress progress) {
        for (std::int64_t chunk = 1; chunk <= chunks; ++chunk) {
            if (script.failAfterChunks == chunk - 1)
                std::rethrow_exception(script.error);
            // Cancelling the running task lands in this wait, so a cancelled transfer stops
            // between chunks.
            co_await sleepFor(script.chunkDuration);
            // Reports this phase's own fraction, chunk over chunks, so four chunks give 0.25, 0.5,
            // 0.75 and 1. The monitor's published progress halves it per phase: 0.25 of the
            // download shows as 0.125.
            co_await progress(static_cast<double>(chunk) / static_cast<double>(chunks));
        }
        // Checked after the loop so that failAfterChunks equal to the chunk count fails only once
        // every chunk has reported.
        if (script.failAfterChunks == chunks)
            std::rethrow_exception(script.error);
        // These rates, 100 down and 20 up by default, are the Mbps figures the result is expected
        // to carry.
        co_return script.mbps;
    }
};

// Answers in call order, then `otherwise`. A ping runs to its end even when
// its caller is cancelled: the worst case for a sample that comes back late.
class FakeLatencyProbe final : public SpeedTestLatencyProbing {
public:
    // A nullopt latency stands for a failed ping. Duration is how long the ping keeps its caller
    // waiting.
    struct Answer {
        std::optional<double> latency;
        std::chrono::milliseconds duration = 10ms;
    };
    // Each call's host, timeout and virtual uptime at the moment it started, so tests can check
    // the spacing between pings.
    struct Call {
        std::string host;
        double timeout;
        std::chrono::nanoseconds at;
    };

    // Takes the answer from the script when the ping starts, not when it ends. A ping still in
    // flight has therefore already used up its answer, and later callers get the next one.
    Task<std::optional<double>> measureLatency(std::string host, double timeout) override {
        calls.push_back(Call{host, timeout, runtimeClock().uptimeNow().time_since_epoch()});
        // Copied first so that an empty script falls back to `otherwise`.
        Answer answer = otherwise;
        if (!script.empty()) {
            answer = script.front();
            script.pop_front();
        }
        // This wait cannot be cancelled, so a sampler cancelled mid-ping still gets its latency
        // back afterwards. The late-sample tests depend on this.
        co_await test::uncancellableWait(answer.duration);
        co_return answer.latency;
    }

    // Appends to whatever is already queued, so consecutive calls line up in call order. Every
    // latency in one call shares the same duration.
    void answer(const std::vector<std::optional<double>>& latencies,
                std::chrono::milliseconds duration = 10ms) {
        for (const std::optional<double>& latency : latencies)
            script.push_back(Answer{latency, duration});
    }

    std::deque<Answer> script;
    Answer otherwise{std::nullopt};
    std::vector<Call> calls;
};

// Prints an optional for SCOPED_TRACE, with "none" for an empty one.
std::string text(const std::optional<double>& value) {
    return value ? fmt::format("{}", *value) : "none";
}

class SpeedTestMonitorTest : public ::testing::Test {
protected:
    // Starts a test and runs the clock until it has ended.
    void runTest() {
        // Thirty virtual seconds is far past the whole run: 50 ms of baseline, 2 s of download and
        // 1 s of upload with the default scripts.
        monitor->start();
        loop.advanceBy(30s);
        ASSERT_FALSE(monitor->isRunning().get());
    }

    // Checks, in the main-actor job queued right after progress drops to 0
    // (the first step of a failed or cancelled ending), that the test had
    // already ended by then.
    void expectTheEndingInOneStep() {
        // Only the first zero after arming counts. m_endingChecked is cleared only after subscribe
        // returns, and it starts true, so a value handed over while subscribing is ignored.
        m_endingWatch = monitor->progress().subscribe([this](double progress) {
            if (progress != 0 || m_endingChecked)
                return;
            m_endingChecked = true;
            mainActor().post([this] {
                // Passes only if, by the very next main-actor job, the run is no longer running,
                // has no task handle, and has reached cancelled or failed.
                endedInOneStep = !monitor->isRunning().get() && !monitor->runningTask() &&
                                 (monitor->phase().get() == SpeedTestPhase::cancelled ||
                                  monitor->phase().get() == SpeedTestPhase::failed);
            });
        });
        m_endingChecked = false;
        endedInOneStep = false;
    }

    // Time moves only when the test advances it. That is why the ping timestamps can be compared
    // to the exact millisecond.
    VirtualClockRunLoop loop;
    std::shared_ptr<FakeSpeedTestRunner> runner = std::make_shared<FakeSpeedTestRunner>();
    std::shared_ptr<FakeLatencyProbe> probe = std::make_shared<FakeLatencyProbe>();
    // A fixed wall-clock time, handed to the monitor as its clock, so result.timestamp can be
    // compared exactly.
    const std::chrono::system_clock::time_point testTime =
        std::chrono::system_clock::time_point(1'800'000'000s);
    // One monitor per test. Tests with several rows start it again on each row, so every row also
    // checks that a new run begins from the previous run's end state.
    std::shared_ptr<SpeedTestMonitor> monitor = SpeedTestMonitor::create(
        runner, probe, [this] { return testTime; }, SpeedTestMonitor::Settings{});
    bool endedInOneStep = false;

private:
    // Starts true so that nothing is checked until expectTheEndingInOneStep arms it.
    bool m_endingChecked = true;
    Subscription m_endingWatch;
};

// Attempts are numbered from 1. In the first row, 30, fail, 10, fail and 20 leave 10, 20 and 30,
// giving a median of 20 with attempts 2 and 4 failed. In the second row the four answers 12, 18,
// 20 and 30 give the mean of the middle two, 19.
TEST_F(SpeedTestMonitorTest,
       BaselineIsTheMedianOfFiveBackToBackPingsWithTheFailedAttemptsNumbered) {
    struct Row {
        std::vector<std::optional<double>> answers;
        std::optional<double> baseline;
        std::vector<std::int64_t> failedAttempts;
    };
    const std::vector<Row> rows{
        {{30.0, std::nullopt, 10.0, std::nullopt, 20.0}, 20.0, {2, 4}},
        {{12.0, 30.0, std::nullopt, 18.0, 20.0}, 19.0, {3}},
        {{50.0, 10.0, 40.0, 20.0, 30.0}, 30.0, {}},
        // No baseline at all does not stop the test; it only leaves no ratios.
        {{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
         std::nullopt,
         {1, 2, 3, 4, 5}},
    };
    // Once the five baseline answers are used up, every loaded ping returns 40, so both phases'
    // loaded figure is 40.
    probe->otherwise = {40.0};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.failedAttempts));
        // Cleared per row so calls[0] is this row's first baseline attempt.
        probe->calls.clear();
        probe->answer(row.answers);
        runTest();
        EXPECT_EQ(monitor->baselineLatencyMilliseconds().get(), row.baseline);
        EXPECT_EQ(monitor->baselineProbeFailedAttemptIndices().get(), row.failedAttempts);
        // Five baseline attempts plus at least one loaded ping from a sampler.
        ASSERT_GE(probe->calls.size(), 6u);
        for (std::size_t attempt = 0; attempt < 5; ++attempt) {
            EXPECT_EQ(probe->calls[attempt].host, "1.1.1.1");
            EXPECT_EQ(probe->calls[attempt].timeout, 2.0);
            // No pause between attempts: each starts as the previous one ends.
            EXPECT_EQ(probe->calls[attempt].at - probe->calls[0].at, attempt * 10ms);
        }
        ASSERT_TRUE(monitor->latestResult().get());
        const SpeedTestResult result = *monitor->latestResult().get();
        EXPECT_TRUE(result.didSucceed);
        EXPECT_EQ(result.baselineLatencyMilliseconds, row.baseline);
        EXPECT_EQ(result.downloadLoadedLatencyMilliseconds, 40.0);
        // A ratio, and with it a grade, exists exactly when a baseline does.
        EXPECT_EQ(result.downloadBufferbloatRatio.has_value(), row.baseline.has_value());
        EXPECT_EQ(result.uploadBufferbloatGrade.has_value(), row.baseline.has_value());
    }
}

// The ratio is loaded over baseline. The rows pin the default grade edges: below 2 is a, 2 up to 3
// is b, 3 up to 5 is c, and 5 or more is f. A missing side gives neither ratio nor grade.
TEST_F(SpeedTestMonitorTest, RatiosAndGradesAtTheirBoundaries) {
    struct Row {
        std::optional<double> loaded;
        std::optional<double> baseline;
        std::optional<double> ratio;
        std::optional<BufferbloatGrade> grade;
    };
    const std::vector<Row> rows{
        {std::nullopt, 20.0, std::nullopt, std::nullopt},
        {40.0, std::nullopt, std::nullopt, std::nullopt},
        {39.98, 20.0, 1.999, BufferbloatGrade::a},
        {40.0, 20.0, 2.0, BufferbloatGrade::b},
        {59.98, 20.0, 2.999, BufferbloatGrade::b},
        {60.0, 20.0, 3.0, BufferbloatGrade::c},
        {99.8, 20.0, 4.99, BufferbloatGrade::c},
        {100.0, 20.0, 5.0, BufferbloatGrade::f},
        {1000.0, 20.0, 50.0, BufferbloatGrade::f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(text(row.loaded) + " / " + text(row.baseline));
        const std::optional<double> ratio =
            SpeedTestMonitor::bufferbloatRatio(row.loaded, row.baseline);
        ASSERT_EQ(ratio.has_value(), row.ratio.has_value());
        if (ratio) {
            // DOUBLE_EQ allows the few-ulp difference that dividing decimal fractions such as
            // 39.98 / 20 can leave.
            EXPECT_DOUBLE_EQ(*ratio, *row.ratio);
        }
        EXPECT_EQ(SpeedTestMonitor::grade(ratio, defaultBufferbloatGradeThresholds), row.grade);
    }

    // Through a whole test: the mean of the phase's samples over the median
    // of the baseline; an upload whose pings all failed has no figures.
    probe->answer({20.0, 20.0, 20.0, 20.0, 20.0, 40.0, 50.0, 60.0});
    // Five baseline pings of 20 are followed by download samples of 40, 50 and 60, and then the
    // fixture's default nullopt. So the download mean is 50, its ratio 2.5 and its grade b, while
    // every upload ping fails.
    runTest();
    // Failed pings add no sample, so only the three scripted answers appear.
    EXPECT_EQ(monitor->downloadLoadedLatencySamples(), (std::vector<double>{40.0, 50.0, 60.0}));
    EXPECT_EQ(monitor->downloadLoadedLatencyMilliseconds().get(), 50.0);
    EXPECT_EQ(monitor->downloadBufferbloatRatio().get(), 2.5);
    EXPECT_EQ(monitor->downloadBufferbloatGrade().get(), BufferbloatGrade::b);
    EXPECT_TRUE(monitor->uploadLoadedLatencySamples().empty());
    EXPECT_EQ(monitor->uploadLoadedLatencyMilliseconds().get(), std::nullopt);
    EXPECT_EQ(monitor->uploadBufferbloatRatio().get(), std::nullopt);
    EXPECT_EQ(monitor->uploadBufferbloatGrade().get(), std::nullopt);
    EXPECT_EQ(monitor->latestResult().get()->downloadBufferbloatGrade, BufferbloatGrade::b);
}

// A zero on either side yields no ratio, for example 40 over a 0 baseline, yet the test still
// completes.
TEST_F(SpeedTestMonitorTest, AZeroBaselineOrAZeroLoadedMeanGivesNoRatioAndNoGrade) {
    struct Row {
        double baseline;
        double loaded;
    };
    for (const Row row : {Row{0.0, 40.0}, Row{20.0, 0.0}}) {
        SCOPED_TRACE(fmt::format("{} over {}", row.loaded, row.baseline));
        probe->answer({row.baseline, row.baseline, row.baseline, row.baseline, row.baseline});
        // Order does not matter here, because the five baseline answers are taken from the script
        // before `otherwise` is used.
        probe->otherwise = {row.loaded};
        runTest();
        EXPECT_EQ(monitor->baselineLatencyMilliseconds().get(), row.baseline);
        EXPECT_EQ(monitor->downloadLoadedLatencyMilliseconds().get(), row.loaded);
        EXPECT_EQ(monitor->uploadLoadedLatencyMilliseconds().get(), row.loaded);
        EXPECT_EQ(monitor->downloadBufferbloatRatio().get(), std::nullopt);
        EXPECT_EQ(monitor->uploadBufferbloatRatio().get(), std::nullopt);
        EXPECT_EQ(monitor->downloadBufferbloatGrade().get(), std::nullopt);
        EXPECT_EQ(monitor->uploadBufferbloatGrade().get(), std::nullopt);
        EXPECT_EQ(monitor->phase().get(), SpeedTestPhase::completed);
    }
}

TEST_F(SpeedTestMonitorTest, PhasesAndProgressRunInTheirOrderAndASecondStartChangesNothing) {
    probe->otherwise = {30.0};
    std::vector<std::string> log;
    auto onPhase = monitor->phase().subscribe(
        [&](SpeedTestPhase phase) { log.push_back(fmt::format("phase {}", rawValue(phase))); });
    auto onProgress = monitor->progress().subscribe(
        [&](double progress) { log.push_back(fmt::format("progress {}", progress)); });
    auto onRunning = monitor->isRunning().subscribe([&](bool running) {
        log.push_back(
            fmt::format("running {} task {}", running, monitor->runningTask().has_value()));
    });
    auto onResult =
        monitor->latestResult().subscribe([&](const std::optional<SpeedTestResult>& result) {
            log.push_back(result ? "result" : "no result");
        });
    // Whatever the subscriptions logged while subscribing is dropped, so the log starts at
    // start().
    log.clear();

    monitor->start();
    // start() publishes in this order. The phase already reads download while the baseline is
    // still being measured.
    const std::vector<std::string> started{"no result", "progress 0", "phase download",
                                           "running true task true"};
    EXPECT_EQ(log, started);
    // The baseline: running, no progress yet and no baseline figure.
    loop.advanceBy(20ms);
    EXPECT_TRUE(monitor->isRunning().get());
    EXPECT_EQ(monitor->progress().get(), 0.0);
    EXPECT_FALSE(monitor->baselineLatencyMilliseconds().get());

    // About 1 s in, the run is midway through the download. A second start() must leave both the
    // log and the task handle untouched.
    loop.advanceBy(1s);
    const std::optional<TaskHandle<void>> task = monitor->runningTask();
    const std::vector<std::string> midway = log;
    monitor->start();
    EXPECT_EQ(log, midway);
    EXPECT_EQ(monitor->runningTask(), task);

    loop.advanceBy(30s);
    // A phase entry is logged before every progress step even when the phase has not changed. At
    // each phase's end its final progress appears once more, just before the next phase or
    // completed.
    const std::vector<std::string> expected{
        "no result",      "progress 0",
        "phase download", "running true task true",
        "phase download", "progress 0.125",
        "phase download", "progress 0.25",
        "phase download", "progress 0.375",
        "phase download", "progress 0.5",
        "progress 0.5",   "phase upload",
        "phase upload",   "progress 0.625",
        "phase upload",   "progress 0.75",
        "phase upload",   "progress 0.875",
        "phase upload",   "progress 1",
        "progress 1",     "phase completed",
        "result",         "running false task false",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(runner->calls, (std::vector<std::string>{"download", "upload"}));
    const SpeedTestResult result = *monitor->latestResult().get();
    EXPECT_EQ(result.timestamp, testTime);
    EXPECT_EQ(result.downloadMbps, 100.0);
    EXPECT_EQ(result.uploadMbps, 20.0);
}

// Each row cancels inside a different part of the run. Cancelling at 25 ms falls in the baseline,
// whose phase still reads download.
TEST_F(SpeedTestMonitorTest, CancellingEndsAsCancelledInEveryPhaseInOneStep) {
    struct Row {
        std::string name;
        // From start(): the baseline takes 50 ms, the download 2 s, the upload 1 s.
        std::chrono::milliseconds cancelAfter;
        bool baselineKept;
        bool downloadKept;
    };
    // A baseline survives only if cancelling happens after it ended at 50 ms. Download figures
    // survive only in the upload row, after the download ended at 2050 ms.
    const std::vector<Row> rows{
        {"baseline", 25ms, false, false},
        {"download", 1200ms, true, false},
        {"upload", 2400ms, true, true},
    };
    probe->otherwise = {40.0};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row queues a fresh set of five baseline answers, because the last row used up the
        // previous set.
        probe->answer({20.0, 20.0, 20.0, 20.0, 20.0});
        monitor->start();
        loop.advanceBy(row.cancelAfter);
        ASSERT_EQ(rawValue(monitor->phase().get()), row.name == "upload" ? "upload" : "download");
        expectTheEndingInOneStep();
        monitor->runningTask()->cancel();
        // 20 ms is long enough for a 10 ms ping that cannot be cancelled to come back.
        loop.advanceBy(20ms);
        EXPECT_TRUE(endedInOneStep);
        EXPECT_EQ(monitor->phase().get(), SpeedTestPhase::cancelled);
        EXPECT_EQ(monitor->progress().get(), 0.0);
        EXPECT_EQ(monitor->lastErrorMessage().get(), std::nullopt);
        EXPECT_EQ(monitor->latestResult().get(), std::nullopt);
        EXPECT_FALSE(monitor->isRunning().get());
        EXPECT_FALSE(monitor->runningTask());
        EXPECT_EQ(monitor->baselineLatencyMilliseconds().get().has_value(), row.baselineKept);
        // Every baseline ping answers in these rows, so no failed attempt may be listed.
        EXPECT_EQ(monitor->baselineProbeFailedAttemptIndices().get(), std::vector<std::int64_t>{});
        EXPECT_EQ(monitor->downloadMbps().get().has_value(), row.downloadKept);
        EXPECT_EQ(monitor->downloadBufferbloatGrade().get().has_value(), row.downloadKept);
        EXPECT_EQ(monitor->uploadMbps().get(), std::nullopt);
        // No sampler is left pinging.
        const std::size_t pings = probe->calls.size();
        // Five idle seconds without a new call show that no sampler survived the cancel.
        loop.advanceBy(5s);
        EXPECT_EQ(probe->calls.size(), pings);
    }
}

// The three runner errors become fixed sentences for the user, with detail only in the log. An
// HttpError passes its own text through. An empty `logged` skips the log check.
TEST_F(SpeedTestMonitorTest, AFailedUploadKeepsTheDownloadFiguresAndSaysWhy) {
    struct Row {
        std::exception_ptr error;
        std::string message;
        // What the log keeps of it, when more than the sentence.
        std::string logged;
    };
    const std::vector<Row> rows{
        {std::make_exception_ptr(SpeedTestRunnerError::invalidRequest()),
         "Speed test request configuration is invalid.",
         "lumra: speedtest: the test failed: the speed-test settings or server address make no "
         "valid request"},
        {std::make_exception_ptr(SpeedTestRunnerError::invalidResponse(503)),
         "Speed test server returned an unexpected response.",
         "lumra: speedtest: the test failed: the speed-test server answered with status 503"},
        {std::make_exception_ptr(SpeedTestRunnerError::noDataTransferred()),
         "Speed test transferred no data.",
         "lumra: speedtest: the test failed: every speed-test transfer ended without a byte "
         "counted"},
        // Transport errors reach the user in the HTTP layer's own words.
        {std::make_exception_ptr(HttpError(HttpErrorKind::timedOut, "Timeout was reached")),
         "Timeout was reached", ""},
    };
    probe->otherwise = {40.0};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        probe->answer({20.0, 20.0, 20.0, 20.0, 20.0});
        // The upload starts at 2050 ms and its first 250 ms chunk reports at 2300 ms, when this
        // throws. So at 2200 ms the phase is still upload.
        runner->uploadScript.failAfterChunks = 1;
        runner->uploadScript.error = row.error;
        std::vector<std::string> lines;
        const DiagnosticLog::Capture capture(
            [&lines](std::string line) { lines.push_back(std::move(line)); });
        monitor->start();
        loop.advanceBy(2200ms);
        ASSERT_EQ(monitor->phase().get(), SpeedTestPhase::upload);
        expectTheEndingInOneStep();
        loop.advanceBy(30s);
        EXPECT_TRUE(endedInOneStep);
        if (!row.logged.empty()) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), row.logged), lines.end())
                << testing::PrintToString(lines);
        }
        EXPECT_EQ(monitor->phase().get(), SpeedTestPhase::failed);
        EXPECT_EQ(monitor->lastErrorMessage().get(), row.message);
        EXPECT_EQ(monitor->progress().get(), 0.0);
        EXPECT_EQ(monitor->downloadMbps().get(), 100.0);
        EXPECT_EQ(monitor->downloadLoadedLatencyMilliseconds().get(), 40.0);
        // The download's loaded mean of 40 over the baseline of 20 gives exactly 2.0, the lowest
        // ratio graded b.
        EXPECT_EQ(monitor->downloadBufferbloatRatio().get(), 2.0);
        EXPECT_EQ(monitor->downloadBufferbloatGrade().get(), BufferbloatGrade::b);
        EXPECT_EQ(monitor->uploadMbps().get(), std::nullopt);
        EXPECT_EQ(monitor->uploadBufferbloatGrade().get(), std::nullopt);
        EXPECT_EQ(monitor->latestResult().get(), std::nullopt);
        EXPECT_FALSE(monitor->isRunning().get());
        EXPECT_FALSE(monitor->runningTask());
    }
}

// 200 ms chunks over four chunks make the download run from 50 to 850 ms.
TEST_F(SpeedTestMonitorTest, ASampleThatReturnsAfterItsPhaseEndedReachesNoFigure) {
    // The baseline ends at 50 ms. The download sampler's first ping (50 to
    // 350 ms) gives 40; its second (700 to 1000 ms) is still out when the
    // download ends at 850 ms, and comes back with 999.
    runner->downloadScript = {200ms, 100.0};
    probe->answer({20.0, 20.0, 20.0, 20.0, 20.0});
    // Only these two answers take 300 ms. Every later ping uses the default 10 ms with
    // `otherwise`'s 30.
    probe->answer({40.0, 999.0}, 300ms);
    probe->otherwise = {30.0};
    runTest();
    // The 999 comes back at 1000 ms, after the download ended, and is dropped.
    EXPECT_EQ(monitor->downloadLoadedLatencySamples(), std::vector<double>{40.0});
    EXPECT_EQ(monitor->downloadLoadedLatencyMilliseconds().get(), 40.0);
    ASSERT_FALSE(monitor->uploadLoadedLatencySamples().empty());
    for (const double sample : monitor->uploadLoadedLatencySamples()) {
        EXPECT_EQ(sample, 30.0);
    }
    EXPECT_EQ(monitor->phase().get(), SpeedTestPhase::completed);
}

// The positional fields mean 100 ms chunks with the failure after one chunk. The first chunk
// reports at 150 ms and then the error is thrown.
TEST_F(SpeedTestMonitorTest, ASampleThatReturnsAfterAFailedTestNeverReachesTheNextTest) {
    // The first test's sampler pings from 50 to 350 ms; its download fails
    // at 150 ms, and the next test starts at once.
    runner->downloadScript = {100ms, 100.0, 1,
                              std::make_exception_ptr(SpeedTestRunnerError::invalidResponse())};
    probe->answer({20.0, 20.0, 20.0, 20.0, 20.0});
    // The 999 ping, from 50 to 350 ms, takes its answer when it starts. That leaves the next five
    // answers of 20 for the second test's baseline, which starts at 150 ms.
    probe->answer({999.0}, 300ms);
    probe->answer({20.0, 20.0, 20.0, 20.0, 20.0});
    probe->otherwise = {40.0};
    monitor->start();
    loop.advanceBy(150ms);
    ASSERT_EQ(monitor->phase().get(), SpeedTestPhase::failed);

    // failAfterChunks falls back to its empty default here, so the second download runs to its
    // end.
    runner->downloadScript = {100ms, 100.0};
    monitor->start();
    loop.advanceBy(30s);
    EXPECT_EQ(monitor->phase().get(), SpeedTestPhase::completed);
    ASSERT_FALSE(monitor->downloadLoadedLatencySamples().empty());
    // The late 999 returns at 350 ms, during the second test's download, and must not be counted.
    for (const double sample : monitor->downloadLoadedLatencySamples()) {
        EXPECT_EQ(sample, 40.0);
    }
    EXPECT_EQ(monitor->downloadLoadedLatencyMilliseconds().get(), 40.0);
    EXPECT_EQ(monitor->baselineLatencyMilliseconds().get(), 20.0);
}

} // namespace
} // namespace lumra
