/*
 * Collects a diagnostics report on the main actor as a chain of stages (metrics, wifi, latency,
 * channel, speed, finalize), publishing each stage's message and progress, then builds the report
 * and its text from the monitors' current state. runCollection sets m_isCollectingReport before
 * its first suspension, so requests from viewDidAppear, regenerate or runCollectionIfIdle that
 * arrive during a run end at once. Steps after a suspension re-lock a weak pointer and stop if the
 * model is gone. The channel scan and speed test are started when idle and polled until they end,
 * are replaced, or reach their deadline. Copy and save then act on the finished text.
 */
#include "export/collection/DiagnosticsExportViewModel.h"

#include "base/DiagnosticLog.h"
#include "concurrency/Cancellation.h"
#include "concurrency/Sleep.h"
#include "export/report/DiagnosticsReportBuilder.h"
#include "export/report/DiagnosticsReportWriter.h"
#include "monitoring/captive/CaptivePortalMonitor.h"
#include "monitoring/channelscan/ChannelScanMonitor.h"
#include "monitoring/connection/ConnectionMonitor.h"
#include "monitoring/health/HealthAggregationController.h"
#include "monitoring/lifecycle/MonitoringLifecycleController.h"
#include "monitoring/speedtest/SpeedTestMonitor.h"
#include "platform/bundle/Bundle.h"
#include "platform/defaults/AtomicFileWriter.h"

#include <algorithm>
#include <ctime>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <utility>

namespace lumra {

// How the collection drives one monitor's on-demand job.
struct DiagnosticsExportViewModel::Job {
    // isBusy and runningTask read the monitor afresh on every call, so a wait notices the job
    // ending or being replaced.
    std::function<bool()> isBusy;
    std::function<void()> start;
    std::function<std::optional<TaskHandle<void>>()> runningTask;
    std::function<std::optional<std::string>()> lastErrorMessage;
    // Counted on the uptime clock from the moment waiting begins, after the job was started or
    // joined.
    std::chrono::nanoseconds deadline;
    std::string_view timedOutMessage;
    // The member that records the task being waited on, so cancelAwaitedJobs can reach it from
    // outside the waiting coroutine.
    std::optional<TaskHandle<void>> DiagnosticsExportViewModel::*awaited;
};

// Empty providers fall back to the main bundle's info values and the runtime clock's wall time.
// The model is built in a shared_ptr because the methods below rely on weak_from_this.
std::shared_ptr<DiagnosticsExportViewModel>
DiagnosticsExportViewModel::create(Engine engine, Timing timing, BundleValueProvider bundleValue,
                                   DateProvider dateProvider) {
    if (!bundleValue)
        bundleValue = [](std::string_view key) {
            return Bundle::main().infoValue(key);
        };
    if (!dateProvider)
        dateProvider = [] {
            return runtimeClock().wallNow();
        };
    return std::shared_ptr<DiagnosticsExportViewModel>(new DiagnosticsExportViewModel(
        std::move(engine), timing, std::move(bundleValue), std::move(dateProvider)));
}

DiagnosticsExportViewModel::DiagnosticsExportViewModel(Engine engine, Timing timing,
                                                       BundleValueProvider bundleValue,
                                                       DateProvider dateProvider)
    : m_engine(std::move(engine)), m_timing(timing), m_bundleValue(std::move(bundleValue)),
      m_dateProvider(std::move(dateProvider)) {}

// Only a view-started collection is cancelled here; its steps hold weak pointers, so none of them
// touches this object afterwards.
DiagnosticsExportViewModel::~DiagnosticsExportViewModel() {
    if (m_viewTask)
        m_viewTask->cancel();
}

// The report and its text must both be set. finalizeReport sets them together and beginCollection
// clears both.
bool DiagnosticsExportViewModel::isReportReady() const {
    return m_collectedReport.get().has_value() && m_collectedReportJSONString.get().has_value();
}

Task<void> DiagnosticsExportViewModel::runCollectionIfIdle() {
    return runCollection(weak_from_this());
}

// At most one view task is kept. A running one is left alone, while a finished or cancelled one is
// replaced. If another path is already collecting, the new task ends at once through the flag
// check.
void DiagnosticsExportViewModel::viewDidAppear() {
    if (m_viewTask && !m_viewTask->isFinished() && !m_viewTask->isCancelled())
        return;
    std::weak_ptr<DiagnosticsExportViewModel> weakSelf = weak_from_this();
    m_viewTask = spawn(
        mainActor(), [weakSelf] { return runCollection(weakSelf); }, TaskPriority::userInitiated);
}

void DiagnosticsExportViewModel::viewDidDisappear() {
    if (m_viewTask)
        m_viewTask->cancel();
}

// The task is not kept, so viewDidDisappear cannot cancel it. A call made during a collection does
// nothing.
void DiagnosticsExportViewModel::regenerate() {
    std::weak_ptr<DiagnosticsExportViewModel> weakSelf = weak_from_this();
    spawn(mainActor(), [weakSelf] { return runCollection(weakSelf); });
}

Task<void>
DiagnosticsExportViewModel::runCollection(std::weak_ptr<DiagnosticsExportViewModel> weakSelf) {
    {
        // The strong reference lives only inside this block, so the coroutine holds none across
        // its suspensions.
        auto self = weakSelf.lock();
        if (!self || self->m_isCollectingReport.get())
            co_return;
        // Claimed before the first suspension: a second request sees it.
        self->beginCollection();
    }
    // Runs on the cancelling thread; the cancellation itself is main-actor work.
    auto onCancel = [weakSelf]() noexcept {
        // The handle is not kept. If the model is gone by the time this runs, nothing is
        // cancelled.
        spawn(mainActor(), [weakSelf]() -> Task<void> {
            if (auto self = weakSelf.lock())
                self->cancelAwaitedJobs();
            co_return;
        });
    };
    // Cancelling the task that awaits this runs onCancel, which stops the jobs being waited on.
    // collectReport itself goes on through every stage and still finalizes a report.
    auto collection = withTaskCancellationHandler(collectReport(weakSelf), onCancel);
    co_await std::move(collection);
}

// Clears every published value before a run, so the view shows no stale report or action message
// while the stages advance.
void DiagnosticsExportViewModel::beginCollection() {
    m_isCollectingReport.set(true);
    m_actionMessage.set(std::nullopt);
    m_actionMessageTone.set(StatusColor::secondary);
    m_collectedReport.set(std::nullopt);
    m_collectedReportJSONString.set(std::nullopt);
    m_completedStages.set({});
}

Task<void> DiagnosticsExportViewModel::pause(std::chrono::nanoseconds duration) {
    // A cancelled collection goes on: the pause just ends at once.
    try {
        co_await sleepFor(duration);
    } catch (const CancellationError&) {
    }
}

Task<void>
DiagnosticsExportViewModel::collectReport(std::weak_ptr<DiagnosticsExportViewModel> weakSelf) {
    // Each step re-takes the model: it may be gone after any suspension.
    std::chrono::nanoseconds stagePause{};
    // Example: with a stagePause of 300 ms, the three fixed stages take about 0.9 s before the
    // channel scan begins. A cancelled pause ends at once.
    if (auto self = weakSelf.lock()) {
        stagePause = self->m_timing.stagePause;
        self->enterStage(CollectionStage::metrics, entryProgress(CollectionStage::metrics));
    } else {
        co_return;
    }
    co_await pause(stagePause);
    // advance fails only when the model is gone; cancellation does not stop the stage chain.
    if (!advance(weakSelf, CollectionStage::metrics, CollectionStage::wifi))
        co_return;
    co_await pause(stagePause);
    if (!advance(weakSelf, CollectionStage::wifi, CollectionStage::latency))
        co_return;
    co_await pause(stagePause);

    if (!advance(weakSelf, CollectionStage::latency, CollectionStage::channel))
        co_return;
    // jobOf holds the model only while building the Job. The Job's lambdas keep the monitor itself
    // alive for the whole wait.
    auto channelWait =
        waitForJob(weakSelf, jobOf(weakSelf, &DiagnosticsExportViewModel::channelScanJob));
    const std::optional<std::string> channelMessage = co_await std::move(channelWait);

    if (!advance(weakSelf, CollectionStage::channel, CollectionStage::speed))
        co_return;
    auto speedWait =
        waitForJob(weakSelf, jobOf(weakSelf, &DiagnosticsExportViewModel::speedTestJob));
    const std::optional<std::string> speedMessage = co_await std::move(speedWait);

    if (!advance(weakSelf, CollectionStage::speed, CollectionStage::finalize))
        co_return;
    // Only finalizeReport clears the collecting flag. If the model is gone, there is no flag left
    // to clear.
    if (auto self = weakSelf.lock())
        self->finalizeReport(channelMessage, speedMessage);
}

bool DiagnosticsExportViewModel::advance(const std::weak_ptr<DiagnosticsExportViewModel>& weakSelf,
                                         CollectionStage finished, CollectionStage next) {
    auto self = weakSelf.lock();
    if (!self)
        return false;
    // Adds the finished stage in place, so observers see it join the stages already done.
    self->m_completedStages.modify(
        [finished](std::set<CollectionStage>& stages) { stages.insert(finished); });
    self->enterStage(next, entryProgress(next));
    return true;
}

void DiagnosticsExportViewModel::enterStage(CollectionStage stage, double progress) {
    // The message is the stage title followed by "...", and progress is clamped to the range 0 to
    // 1.
    m_collectionMessage.set(std::string(title(stage)) + "...");
    // NaN fails both comparisons and ends as 0.
    m_collectionProgress.set(progress > 0 ? std::min(progress, 1.0) : 0.0);
}

// The lambdas copy the monitor's shared_ptr, so the Job stays usable after the model's lock is
// released.
DiagnosticsExportViewModel::Job DiagnosticsExportViewModel::channelScanJob() {
    std::shared_ptr<ChannelScanMonitor> monitor = m_engine.channelScanMonitor;
    return Job{[monitor] { return monitor->isScanning().get(); },
               [monitor] { monitor->startScan(); },
               [monitor] { return monitor->runningTask(); },
               [monitor] { return monitor->lastErrorMessage().get(); },
               m_timing.channelScanDeadline,
               channelScanTimedOutMessage,
               &DiagnosticsExportViewModel::m_awaitedChannelScan};
}

DiagnosticsExportViewModel::Job DiagnosticsExportViewModel::speedTestJob() {
    std::shared_ptr<SpeedTestMonitor> monitor = m_engine.speedTestMonitor;
    return Job{[monitor] { return monitor->isRunning().get(); },
               [monitor] { monitor->start(); },
               [monitor] { return monitor->runningTask(); },
               [monitor] { return monitor->lastErrorMessage().get(); },
               m_timing.speedTestDeadline,
               speedTestTimedOutMessage,
               &DiagnosticsExportViewModel::m_awaitedSpeedTest};
}

// Returns nothing when the model is gone; waitForJob then returns nothing at once.
std::optional<DiagnosticsExportViewModel::Job>
DiagnosticsExportViewModel::jobOf(const std::weak_ptr<DiagnosticsExportViewModel>& weakSelf,
                                  Job (DiagnosticsExportViewModel::*make)()) {
    if (auto self = weakSelf.lock())
        return ((*self).*make)();
    return std::nullopt;
}

Task<std::optional<std::string>>
DiagnosticsExportViewModel::waitForJob(std::weak_ptr<DiagnosticsExportViewModel> weakSelf,
                                       std::optional<Job> maybeJob) {
    if (!maybeJob)
        co_return std::nullopt;
    Job& job = *maybeJob;
    // A cancelled collection neither starts a job (that would wipe the
    // monitor's last result and send traffic for nothing) nor joins one the
    // user started: the report takes the monitor's own state as it is.
    if (isCancelled())
        co_return std::nullopt;
    // A job that is already running is joined rather than restarted.
    if (!job.isBusy())
        job.start();
    const std::optional<TaskHandle<void>> awaited = job.runningTask();
    // No task after starting means the job finished at once or never began, so there is nothing to
    // wait for.
    if (!awaited)
        co_return std::nullopt;
    // Still ours: a job the user starts after ours ended is not waited for.
    const auto stillRunning = [&job, &awaited] {
        const auto running = job.runningTask();
        // Task handles are compared, so a job that ended and was started again reads as not ours
        // even while busy.
        return job.isBusy() && running && *running == *awaited;
    };
    // Recording the task lets cancelAwaitedJobs cancel it if the collection is cancelled while
    // polling. It is cleared again after the loop.
    if (auto self = weakSelf.lock())
        (*self).*job.awaited = awaited;
    else
        co_return std::nullopt;

    Clock& clock = runtimeClock();
    const Clock::UptimePoint deadline = saturatingDeadline(clock.uptimeNow(), job.deadline);
    std::chrono::nanoseconds pollInterval{};
    if (auto self = weakSelf.lock())
        pollInterval = self->m_timing.jobPollInterval;
    bool cancelled = false;
    // The loop ends when the deadline passes, when the job ends or is replaced, when the sleep is
    // cancelled, or when the model is gone.
    while (clock.uptimeNow() < deadline) {
        if (!stillRunning())
            break;
        try {
            co_await sleepFor(pollInterval);
        } catch (const CancellationError&) {
            cancelled = true;
            break;
        }
        if (weakSelf.expired())
            break;
    }

    if (auto self = weakSelf.lock())
        (*self).*job.awaited = std::nullopt;
    // A job that ended by itself, even right at the deadline, leaves its outcome to the monitor
    // and adds no message.
    if (!stillRunning())
        co_return std::nullopt;
    // Reached on time-out, on cancellation, or when the model vanished while our job still runs;
    // in every case the job is cancelled.
    awaited->cancel();
    // The monitor has not seen the cancellation yet; its sentence is the one
    // it holds now. A cancelled wait did not time out.
    std::optional<std::string> message = job.lastErrorMessage();
    // Example: a speed test still running at its deadline with no error of its own yields
    // speedTestTimedOutMessage. The same job cut off by cancellation yields nothing, and the
    // report falls back on the monitor's own error.
    if (!message && !cancelled)
        message = std::string(job.timedOutMessage);
    co_return message;
}

// Each recorded task is cancelled only while it is still the monitor's running one, so a job the
// user started afterwards is left alone.
void DiagnosticsExportViewModel::cancelAwaitedJobs() {
    const auto cancelIfRunning = [](const std::optional<TaskHandle<void>>& awaited,
                                    const std::optional<TaskHandle<void>>& running) {
        if (awaited && running && *awaited == *running)
            awaited->cancel();
    };
    cancelIfRunning(m_awaitedChannelScan, m_engine.channelScanMonitor->runningTask());
    cancelIfRunning(m_awaitedSpeedTest, m_engine.speedTestMonitor->runningTask());
}

void DiagnosticsExportViewModel::finalizeReport(const std::optional<std::string>& channelMessage,
                                                const std::optional<std::string>& speedMessage) {
    const auto exportedAt = m_dateProvider();
    const auto& speedTest = *m_engine.speedTestMonitor;
    const auto& channelScan = *m_engine.channelScanMonitor;
    // Everything is read in this one main-actor step. A message from a wait, when there is one,
    // replaces that monitor's last error.
    const DiagnosticsExportInput input{
        exportedAt,
        m_bundleValue("CFBundleShortVersionString"),
        m_bundleValue("CFBundleVersion"),
        m_engine.lifecycleController->isMonitoringEnabled().get(),
        m_engine.lifecycleController->isBatteryFriendly().get(),
        m_engine.healthAggregationController->latestDiagnosticsSnapshot().get(),
        m_engine.connectionMonitor->latestResult().get(),
        m_engine.connectionMonitor->lastErrorMessage().get(),
        m_engine.captivePortalMonitor->latestStatus().get(),
        m_engine.captivePortalMonitor->lastErrorMessage().get(),
        speedTest.latestResult().get(),
        speedTest.phase().get(),
        speedMessage ? speedMessage : speedTest.lastErrorMessage().get(),
        channelScan.latestResult().get(),
        channelMessage ? channelMessage : channelScan.lastErrorMessage().get(),
    };
    DiagnosticsExportReport report = buildDiagnosticsExportReport(input);
    // The text is a plain string rather than an optional, so isReportReady holds once both values
    // are set below.
    std::string text = diagnosticsReportTextOrFallback(report);

    m_collectedReport.set(std::move(report));
    m_collectedReportJSONString.set(std::move(text));
    m_completedStages.modify(
        [](std::set<CollectionStage>& stages) { stages.insert(CollectionStage::finalize); });
    m_collectionProgress.set(1.0);
    m_collectionMessage.set(std::string(reportReadyMessage));
    // The flag is cleared last, after the report, stages and progress are in place, so a new
    // collection cannot start before this one's results are published.
    m_isCollectingReport.set(false);
}

void DiagnosticsExportViewModel::setActionMessage(std::string_view message, StatusColor tone) {
    m_actionMessage.set(std::string(message));
    m_actionMessageTone.set(tone);
}

// Without the text, the user is told the report is still being collected, and the pasteboard is
// left untouched.
void DiagnosticsExportViewModel::copyReport(ReportPasteboard& pasteboard) {
    const auto& text = m_collectedReportJSONString.get();
    if (!text) {
        setActionMessage(stillCollectingMessage, StatusColor::secondary);
        return;
    }
    pasteboard.clearContents();
    if (pasteboard.setString(*text))
        setActionMessage(copiedMessage, StatusColor::green);
    else
        setActionMessage(copyFailedMessage, StatusColor::red);
}

void DiagnosticsExportViewModel::shareReport(ReportSavePanel& panel) {
    if (!m_collectedReportJSONString.get()) {
        setActionMessage(stillCollectingMessage, StatusColor::secondary);
        return;
    }
    // The text of this moment is what gets written, whatever the state is
    // when the dialog closes.
    std::string text = *m_collectedReportJSONString.get();
    std::weak_ptr<DiagnosticsExportViewModel> weakSelf = weak_from_this();
    panel.begin(
        {std::string(savePanelTitle), diagnosticsExportFileName()},
        [weakSelf, text = std::move(text)](const std::optional<std::filesystem::path>& location) {
            // A dismissed dialog passes nothing, and no message changes.
            if (!location)
                return;
            // The file is written even if the model is gone; only the message afterwards needs the
            // model.
            const auto failure = saveDocument(*location, text, 0666);
            if (failure)
                LUMRA_LOG("export", "the report was not saved: " + *failure);
            auto self = weakSelf.lock();
            if (!self)
                return;
            if (!failure)
                self->setActionMessage("Diagnostics report saved to " +
                                           location->filename().string() + ".",
                                       StatusColor::green);
            else
                self->setActionMessage(saveFailedMessage, StatusColor::red);
        });
}

// Uses the collected report's export time, or the current time when no report exists, floored to
// whole seconds and shown in local time. This gives a name of the form
// lumra-diagnostics-YYYYMMDD-HHMMSS.json.
std::string DiagnosticsExportViewModel::diagnosticsExportFileName() const {
    const auto& report = m_collectedReport.get();
    const auto exportedAt = report ? report->exportedAt : m_dateProvider();
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(exportedAt));
    return fmt::format("lumra-diagnostics-{:%Y%m%d-%H%M%S}.json", fmt::localtime(seconds));
}

} // namespace lumra
