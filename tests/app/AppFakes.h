// Fakes of the platform the composition root takes, with one shared event
// log, so tests see the order in which things happen; the monitors stay
// real.
#pragma once

#include "app/AppPlatform.h"
#include "app/StatusIcon.h"
#include "probes/runner/CommandRunnerError.h"
#include "probes/wifi/WiFiNetworkScanning.h"
#include "tests/shell/ShellFakes.h"
#include "tests/support/FakeProbes.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace lumra::test {

using EventLog = std::shared_ptr<std::vector<std::string>>;

// Every run fails at once, as a tool that cannot start: the monitors record
// failures and nothing is launched.
class RefusingRunner final : public CommandRunning {
public:
    // Kept only for inspection; run never consults it.
    explicit RefusingRunner(std::set<std::string> allowed)
        : allowedExecutables(std::move(allowed)) {}
    // The attempt is counted before the throw, so runs counts every request even though each one
    // fails with launchFailed. The co_return is never reached and only makes this a coroutine.
    Task<CommandExecutionResult> run(CommandRequest request) override {
        ++runs;
        throw CommandRunnerError::launchFailed(request.executable, "fake");
        co_return CommandExecutionResult{};
    }
    std::set<std::string> allowedExecutables;
    int runs = 0;
};

// Every scan completes with an empty list.
class NoNetworksScanner final : public WiFiNetworkScanning {
public:
    Task<std::vector<WiFiScannedNetwork>> scanNetworks() override {
        co_return std::vector<WiFiScannedNetwork>{};
    }
};

// Start and stop are written to the shared event log. fire lets a test trigger the stored
// network-change callback by hand, and does nothing when no callback is set.
class LoggingNetworkObserver final : public NetworkChangeObserving {
public:
    explicit LoggingNetworkObserver(EventLog log) : m_log(std::move(log)) {}
    Callback onNetworkChange() const override { return m_callback; }
    void setOnNetworkChange(Callback callback) override { m_callback = std::move(callback); }
    void startObserving() override { m_log->push_back("network observer started"); }
    void stopObserving() override {
        if (beforeStop)
            beforeStop();
        m_log->push_back("network observer stopped");
    }
    void fire() {
        if (m_callback)
            m_callback();
    }
    // Runs first in stopObserving: a test looks at what happened before.
    std::function<void()> beforeStop;

private:
    EventLog m_log;
    Callback m_callback;
};

// Start and stop are logged, while the sleep and wake callbacks are only stored, for a test to
// fetch and call.
class LoggingSleepWakeObserver final : public SleepWakeObserving {
public:
    explicit LoggingSleepWakeObserver(EventLog log) : m_log(std::move(log)) {}
    Callback onWillSleep() const override { return m_willSleep; }
    void setOnWillSleep(Callback callback) override { m_willSleep = std::move(callback); }
    Callback onDidWake() const override { return m_didWake; }
    void setOnDidWake(Callback callback) override { m_didWake = std::move(callback); }
    void startObserving() override { m_log->push_back("sleep observer started"); }
    void stopObserving() override { m_log->push_back("sleep observer stopped"); }

private:
    EventLog m_log;
    Callback m_willSleep;
    Callback m_didWake;
};

// status is public so a test can change it between calls. A request only increments requests and
// never changes status or calls the stored change callback.
class FakeLocationAuthorizer final : public LocationAuthorizing {
public:
    explicit FakeLocationAuthorizer(LocationPermissionStatus initial) : status(initial) {}
    LocationPermissionStatus authorizationStatus() const override { return status; }
    const StatusChangeCallback& onAuthorizationStatusChange() const override { return m_callback; }
    void setOnAuthorizationStatusChange(StatusChangeCallback callback) override {
        m_callback = std::move(callback);
    }
    void requestWhenInUseAuthorization() override { ++requests; }

    LocationPermissionStatus status;
    int requests = 0;

private:
    StatusChangeCallback m_callback;
};

// Keeps everything the app sets, so a test can read it back. The destructor appends to the log, so
// a test sees when the app drops its status item relative to other events.
class FakeStatusItem final : public StatusItemHosting {
public:
    explicit FakeStatusItem(EventLog log) : m_log(std::move(log)) {}
    ~FakeStatusItem() override { m_log->push_back("status item removed"); }

    void setActions(StatusItemActions newActions) override { actions = std::move(newActions); }
    void setIcon(const StatusIconStyle& newStyle) override {
        style = newStyle;
        // As a tray drawing 18 points at twice the pixels shows it.
        image = composeStatusIcon(newStyle, 2.0);
        // Counts every call, including those with an unchanged style.
        ++imageSets;
    }
    void setAccessibilityText(const QString& text) override { accessibilityText = text; }
    void setToolTip(const QString& text) override { toolTip = text; }
    QRect geometry() const override { return itemGeometry; }
    // A null widget never matches, even while itemWidget is still null.
    bool isItemWidget(const QWidget* widget) const override {
        return widget != nullptr && widget == itemWidget;
    }
    bool isTrayThere() const override { return trayThere; }

    StatusItemActions actions;
    StatusIconStyle style;
    QImage image;
    int imageSets = 0;
    QString accessibilityText;
    QString toolTip;
    // By default a 22 x 22 item at x 700 on the top edge; a test may overwrite it before the
    // popover is placed.
    QRect itemGeometry{700, 0, 22, 22};
    const QWidget* itemWidget = nullptr;
    bool trayThere = true;

private:
    EventLog m_log;
};

// Presses on the display made by hand: each reaches the handler while the
// source is started.
class FakeDisplayPresses final : public DisplayPressSource {
public:
    void start(std::function<void(QPoint)> onPress) override { m_onPress = std::move(onPress); }
    void stop() override { m_onPress = {}; }
    // Started means a handler is held; stop clears it, so later presses are ignored.
    bool isStarted() const { return static_cast<bool>(m_onPress); }
    void press(QPoint point) {
        // A copy runs: the press may stop the source.
        if (const auto onPress = m_onPress)
            onPress(point);
    }

private:
    std::function<void(QPoint)> m_onPress;
};

// The fakes behind one AppPlatform, kept reachable for the test.
struct FakeAppPlatform {
    // Declared first on purpose: networkObserver and sleepObserver are initialised from log, and
    // members are built in declaration order.
    EventLog log = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<FakeInterface> interface = std::make_shared<FakeInterface>();
    std::shared_ptr<LoggingNetworkObserver> networkObserver =
        std::make_shared<LoggingNetworkObserver>(log);
    std::shared_ptr<LoggingSleepWakeObserver> sleepObserver =
        std::make_shared<LoggingSleepWakeObserver>(log);
    std::shared_ptr<FakeLocationAuthorizer> authorizer =
        std::make_shared<FakeLocationAuthorizer>(LocationPermissionStatus::authorized);
    std::shared_ptr<RecordingURLOpener> urlOpener = std::make_shared<RecordingURLOpener>();
    std::shared_ptr<RecordingNotificationCenter> notificationCenter =
        std::make_shared<RecordingNotificationCenter>();
    std::shared_ptr<ScriptedHttpClient> http = std::make_shared<ScriptedHttpClient>();
    std::shared_ptr<ManualActivationNotifier> activation =
        std::make_shared<ManualActivationNotifier>();
    // Filled by the platform's runner factory, one entry per call.
    std::vector<std::shared_ptr<RefusingRunner>> runners;
    // Non-owning pointers; each item belongs to whoever received it from the status bar factory.
    std::vector<FakeStatusItem*> statusItems;
    std::shared_ptr<FakeDisplayPresses> displayPresses = std::make_shared<FakeDisplayPresses>();
    // What the platform hands on: the fake above unless a test sets another.
    std::shared_ptr<DisplayPressSource> displayPressSource = displayPresses;
    // Incremented by the platform's terminate in place of ending the process.
    int terminations = 0;

    // Uses an empty environment unless the test supplies one.
    AppPlatform make(std::shared_ptr<DefaultsStore> defaults,
                     ProcessInformation::Environment environment = {});
};

} // namespace lumra::test
