/*
 * Funnels every observer callback and the identity subscription, each holding the controller
 * weakly, into handlers that act only while monitoring is enabled. applyPollInterval recomputes
 * the pace from three inputs and pushes it to every monitor: battery-friendly mode, popover
 * presentation and the fast-polling flag. Two spawned main-actor tasks carry the timing: one ends
 * fast polling after its duration, the other closes the merge window and replays a merged change.
 * Each restart cancels the previous task, and stopMonitoring and the destructor cancel both.
 */
#include "monitoring/lifecycle/MonitoringLifecycleController.h"

#include "base/DiagnosticLog.h"
#include "concurrency/Cancellation.h"
#include "concurrency/Runtime.h"

#include <utility>

namespace lumra {

// With no previous identity, any new identity counts. Interface, SSID or BSSID differing counts,
// including one side lacking the value. An IP address counts only when both sides have one and
// they differ.
bool isMeaningfulNetworkIdentityChange(const std::optional<NetworkIdentity>& previous,
                                       const std::optional<NetworkIdentity>& next) {
    if (!previous)
        return next.has_value();
    if (!next)
        return false;
    if (previous->interfaceName != next->interfaceName || previous->ssid != next->ssid ||
        previous->bssid != next->bssid)
        return true; // optional comparison: presence counts
    if (!previous->ipAddress || !next->ipAddress)
        return false;
    return *previous->ipAddress != *next->ipAddress;
}

std::shared_ptr<MonitoringLifecycleController> MonitoringLifecycleController::create(
    std::vector<std::shared_ptr<AdaptiveMonitoringControlling>> monitorControllers,
    std::shared_ptr<NetworkChangeObserving> networkChangeObserver,
    std::shared_ptr<SleepWakeObserving> sleepWakeObserver, std::shared_ptr<SleepProviding> sleeper,
    std::shared_ptr<AppSettingsStoring> settingsStore,
    const Publisher<std::optional<NetworkIdentity>>* networkIdentityPublisher,
    Configuration configuration) {
    // Built with new because the constructor is private. bind runs only once the shared_ptr
    // exists, since weak_from_this would be empty inside the constructor.
    std::shared_ptr<MonitoringLifecycleController> controller(new MonitoringLifecycleController(
        std::move(monitorControllers), std::move(networkChangeObserver),
        std::move(sleepWakeObserver), std::move(sleeper), std::move(settingsStore), configuration));
    controller->bind(networkIdentityPublisher);
    return controller;
}

MonitoringLifecycleController::MonitoringLifecycleController(
    std::vector<std::shared_ptr<AdaptiveMonitoringControlling>> monitorControllers,
    std::shared_ptr<NetworkChangeObserving> networkChangeObserver,
    std::shared_ptr<SleepWakeObserving> sleepWakeObserver, std::shared_ptr<SleepProviding> sleeper,
    std::shared_ptr<AppSettingsStoring> settingsStore, Configuration configuration)
    : m_monitorControllers(std::move(monitorControllers)),
      m_networkChangeObserver(std::move(networkChangeObserver)),
      m_sleepWakeObserver(std::move(sleepWakeObserver)), m_sleeper(std::move(sleeper)),
      m_settingsStore(std::move(settingsStore)), m_configuration(configuration) {
    // Loads the stored setting so statusText sees it before start(); start() reads it again.
    m_isBatteryFriendly.set(m_settingsStore->batteryFriendly());
}

MonitoringLifecycleController::~MonitoringLifecycleController() {
    // Cancelling is enough: both tasks lock a weak pointer and return once the controller is gone.
    if (m_networkChangeFastPollingTask)
        m_networkChangeFastPollingTask->cancel();
    if (m_networkChangeMergeTask)
        m_networkChangeMergeTask->cancel();
}

void MonitoringLifecycleController::bind(
    const Publisher<std::optional<NetworkIdentity>>* networkIdentityPublisher) {
    std::weak_ptr<MonitoringLifecycleController> weak = weak_from_this();
    // Every callback captures a weak pointer, so observers and the publisher never keep the
    // controller alive. A callback arriving after destruction does nothing.
    m_networkChangeObserver->setOnNetworkChange([weak] {
        if (auto self = weak.lock())
            self->handleNetworkChange();
    });
    m_sleepWakeObserver->setOnWillSleep([weak] {
        if (auto self = weak.lock())
            self->handleWillSleep();
    });
    m_sleepWakeObserver->setOnDidWake([weak] {
        if (auto self = weak.lock())
            self->handleDidWake();
    });
    if (networkIdentityPublisher != nullptr) {
        // Kept in m_subscriptions, so the subscription lasts as long as the controller.
        m_subscriptions.push_back(networkIdentityPublisher->subscribe(
            [weak](const std::optional<NetworkIdentity>& identity) {
                if (auto self = weak.lock())
                    self->handleNetworkIdentityChange(identity);
            }));
    }
}

// Safe to repeat: observers start only once, and startMonitoring and stopMonitoring do nothing
// when already in the requested state. The stored monitoring setting decides which one runs.
void MonitoringLifecycleController::start() {
    m_isBatteryFriendly.set(m_settingsStore->batteryFriendly());
    if (!m_hasStartedObservers) {
        m_hasStartedObservers = true;
        m_networkChangeObserver->startObserving();
        m_sleepWakeObserver->startObserving();
    }
    if (m_settingsStore->monitoringEnabled())
        startMonitoring();
    else
        stopMonitoring();
}

// Stops the observers if running, then monitoring. The stored monitoring setting is left as it
// was, so the next start() restores it.
void MonitoringLifecycleController::stop() {
    if (m_hasStartedObservers) {
        m_hasStartedObservers = false;
        m_networkChangeObserver->stopObserving();
        m_sleepWakeObserver->stopObserving();
    }
    stopMonitoring();
}

void MonitoringLifecycleController::startMonitoring() {
    if (m_isMonitoringEnabled.get())
        return;
    // Set before applyPollInterval, which does nothing while monitoring is disabled.
    m_isMonitoringEnabled.set(true);
    for (const auto& monitor : m_monitorControllers)
        monitor->start();
    applyPollInterval();
}

void MonitoringLifecycleController::stopMonitoring() {
    if (!m_isMonitoringEnabled.get())
        return;
    // Both timers and transient flags are cleared before monitors stop. A later start then begins
    // with no pending merge replay, fast polling or sleep pause.
    cancelFastPolling();
    cancelMergeWindow();
    m_isNetworkFastPollingActive = false;
    m_isPausedForSystemSleep = false;
    for (const auto& monitor : m_monitorControllers)
        monitor->stop();
    m_isMonitoringEnabled.set(false);
}

void MonitoringLifecycleController::setMonitoringEnabled(bool enabled) {
    // The stored setting first: it decides what the next launch does.
    m_settingsStore->setMonitoringEnabled(enabled);
    if (enabled)
        startMonitoring();
    else
        stopMonitoring();
}

void MonitoringLifecycleController::setBatteryFriendly(bool batteryFriendly) {
    m_settingsStore->setBatteryFriendly(batteryFriendly);
    m_isBatteryFriendly.set(batteryFriendly);
    // Turning battery-friendly off ends fast polling at once, since the active interval now
    // applies anyway. Turning it on does not start fast polling.
    if (!batteryFriendly) {
        cancelFastPolling();
        m_isNetworkFastPollingActive = false;
    }
    applyPollInterval();
}

void MonitoringLifecycleController::applyPollInterval() {
    if (!m_isMonitoringEnabled.get())
        return;
    // The background interval applies only when all three hold. With defaults: battery-friendly,
    // popover closed and no recent change gives 4.0 s; reversing any one gives 0.5 s.
    const bool background =
        m_isBatteryFriendly.get() && !m_isPopoverPresented.get() && !m_isNetworkFastPollingActive;
    const double interval =
        background ? m_configuration.backgroundPollInterval : m_configuration.activePollInterval;
    for (const auto& monitor : m_monitorControllers)
        monitor->setPollInterval(interval);
}

void MonitoringLifecycleController::refreshAll() {
    for (const auto& monitor : m_monitorControllers)
        monitor->refreshNow();
}

// Checked in priority order. Fast polling after a network change does not alter the text.
std::string MonitoringLifecycleController::statusText() const {
    if (!m_isMonitoringEnabled.get())
        return "Monitoring is paused.";
    if (!m_isBatteryFriendly.get())
        return "Monitoring active in high-frequency mode.";
    if (m_isPopoverPresented.get())
        return "Monitoring active in detailed mode.";
    return "Monitoring active in background mode.";
}

void MonitoringLifecycleController::resetMonitors() {
    // Identity updates published during the resets are ignored by handleNetworkIdentityChange
    // instead of being taken as a new network change.
    m_isApplyingTransientReset = true;
    for (const auto& monitor : m_monitorControllers)
        monitor->resetTransientState();
    m_isApplyingTransientReset = false;
}

void MonitoringLifecycleController::handleNetworkChange() {
    if (!m_isMonitoringEnabled.get())
        return;
    // A change while the window is open is only recorded and restarts the window. Example with a 1
    // s window and changes at 0, 0.5 and 1.0 s: the first applies at once, and one more apply runs
    // at 2.0 s.
    if (m_networkChangeMergeTask) {
        m_hasMergedNetworkChange = true;
        startMergeWindow();
        // Each change, merged or not, restarts the 30 s of fast polling.
        if (m_isNetworkFastPollingActive)
            startFastPollingTask();
        return;
    }
    applyNetworkChange();
    startMergeWindow();
}

void MonitoringLifecycleController::applyNetworkChange() {
    // Monitors are reset before the interval change and refresh, so refreshed readings start from
    // cleared state. Fast polling is switched on only in battery-friendly mode, where it actually
    // changes the interval.
    resetMonitors();
    m_isNetworkFastPollingActive = m_isBatteryFriendly.get();
    applyPollInterval();
    refreshAll();
    if (m_isBatteryFriendly.get())
        startFastPollingTask();
}

void MonitoringLifecycleController::cancelFastPolling() {
    if (m_networkChangeFastPollingTask)
        m_networkChangeFastPollingTask->cancel();
    // Resetting after cancel means an empty handle always means no fast-polling timer is pending.
    m_networkChangeFastPollingTask.reset();
}

void MonitoringLifecycleController::startFastPollingTask() {
    // Replaces any pending timer, so the fast-polling period is measured from the latest change.
    cancelFastPolling();
    std::weak_ptr<MonitoringLifecycleController> weak = weak_from_this();
    m_networkChangeFastPollingTask =
        spawn(mainActor(), [weak] { return closeFastPollingWindow(weak); });
}

Task<void> MonitoringLifecycleController::closeFastPollingWindow(
    std::weak_ptr<MonitoringLifecycleController> weakSelf) {
    // Holds the controller strongly across the sleep; cancellation from a restart, stopMonitoring
    // or setBatteryFriendly ends it early.
    auto self = weakSelf.lock();
    if (!self)
        co_return;
    bool slept = true;
    try {
        co_await self->m_sleeper->sleepSeconds(
            self->m_configuration.networkChangeFastPollingDuration);
    } catch (const CancellationError&) {
        slept = false; // a newer change or the end of fast polling took over
    } catch (...) {
        LUMRA_LOG_CAUGHT("lifecycle", "the fast-polling wait failed");
        slept = false;
    }
    // Pace is left alone if the wait was cut short or fast polling already ended. Otherwise the
    // interval falls back to background when the other conditions allow.
    if (!slept || !self->m_isNetworkFastPollingActive)
        co_return;
    self->m_isNetworkFastPollingActive = false;
    self->applyPollInterval();
}

void MonitoringLifecycleController::cancelMergeWindow() {
    if (m_networkChangeMergeTask)
        m_networkChangeMergeTask->cancel();
    m_networkChangeMergeTask.reset();
    // Also drops a recorded merged change, so it is never replayed after monitoring stops.
    m_hasMergedNetworkChange = false;
}

void MonitoringLifecycleController::startMergeWindow() {
    // Only the task is replaced; m_hasMergedNetworkChange is kept, so a change recorded earlier
    // survives the restart.
    if (m_networkChangeMergeTask)
        m_networkChangeMergeTask->cancel();
    std::weak_ptr<MonitoringLifecycleController> weak = weak_from_this();
    m_networkChangeMergeTask = spawn(mainActor(), [weak] { return closeMergeWindow(weak); });
}

Task<void> MonitoringLifecycleController::closeMergeWindow(
    std::weak_ptr<MonitoringLifecycleController> weakSelf) {
    std::shared_ptr<SleepProviding> sleeper;
    double window = 0;
    {
        // Not held during the wait: the window keeps nothing alive.
        auto self = weakSelf.lock();
        if (!self)
            co_return;
        sleeper = self->m_sleeper;
        window = self->m_configuration.networkChangeMergeWindow;
    }
    try {
        co_await sleeper->sleepSeconds(window);
    } catch (const CancellationError&) {
        co_return; // a newer change restarted the window, or monitoring stopped
    } catch (...) {
        LUMRA_LOG_CAUGHT("lifecycle", "the wait for a burst of network changes to end failed");
    }
    // Cancelled after the wait ended but before this task resumed.
    if (isCancelled())
        co_return;
    auto self = weakSelf.lock();
    if (!self)
        co_return;
    // The handle is cleared first so the window counts as closed. std::exchange reads and clears
    // the merged flag in one step. With nothing recorded, the burst is over and no new window
    // opens.
    self->m_networkChangeMergeTask.reset();
    if (!std::exchange(self->m_hasMergedNetworkChange, false))
        co_return;
    // The merged changes are applied once, and a fresh window opens so changes still arriving keep
    // being merged.
    self->applyNetworkChange();
    self->startMergeWindow();
}

void MonitoringLifecycleController::handleWillSleep() {
    // m_isMonitoringEnabled stays true while monitors stop, so the wake handler can tell this
    // pause from a user pause. A second will-sleep is ignored.
    if (!m_isMonitoringEnabled.get() || m_isPausedForSystemSleep)
        return;
    m_isPausedForSystemSleep = true;
    for (const auto& monitor : m_monitorControllers)
        monitor->stop();
}

void MonitoringLifecycleController::handleDidWake() {
    // Undoes only a pause this controller made. Monitors are reset before restarting, so readings
    // from before the sleep are not kept.
    if (!m_isMonitoringEnabled.get() || !m_isPausedForSystemSleep)
        return;
    resetMonitors();
    for (const auto& monitor : m_monitorControllers)
        monitor->start();
    m_isPausedForSystemSleep = false;
    applyPollInterval();
    refreshAll();
}

void MonitoringLifecycleController::handleNetworkIdentityChange(
    const std::optional<NetworkIdentity>& identity) {
    // Updates published during resets are dropped without becoming the stored identity.
    if (m_isApplyingTransientReset)
        return;
    // The first non-empty identity only sets the baseline. Nulls before it are skipped, so
    // starting offline and then connecting is not a change.
    if (!m_hasObservedInitialNetworkIdentity) {
        if (!identity)
            return;
        m_latestObservedNetworkIdentity = identity;
        m_hasObservedInitialNetworkIdentity = true;
        return;
    }
    const bool changed =
        isMeaningfulNetworkIdentityChange(m_latestObservedNetworkIdentity, identity);
    // Stored even while monitoring is off, so turning it back on compares against the current
    // network.
    m_latestObservedNetworkIdentity = identity;
    if (changed && m_isMonitoringEnabled.get())
        handleNetworkChange();
}

} // namespace lumra
