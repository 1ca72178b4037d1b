/*
 * Builds the application's object graph on demand. Each getter creates its monitor or controller
 * on first call from the platform parts held in m_platform, appends its name to m_creationLog and
 * returns the same shared instance on every later call. Getters call one another, so
 * lifecycleController, healthAggregationController, engine and menuBarController pull in whatever
 * they depend on, in a fixed order. startUp wires the tray item, subscriptions, notification
 * handling and periodic update checks, and shutDown undoes them; a test host skips both. Callbacks
 * handed to other objects hold the delegate weakly, so the delegate must be owned by a shared_ptr,
 * which create provides.
 */
#include "app/AppDelegate.h"

#include "app/ClosedWindowMemory.h"
#include "app/MissingTrayNotice.h"
#include "app/ToolWindow.h"
#include "concurrency/Spawn.h"
#include "monitoring/ping/BuiltInInternetTarget.h"
#include "platform/process/FreedMemory.h"
#include "probes/captive/CaptivePortalProbe.h"
#include "probes/dns/CommandLineDNSLookupRunner.h"
#include "probes/metadata/ShellWiFiNetworkMetadataResolver.h"
#include "probes/ping/CommandLinePingProbeRunner.h"
#include "probes/runner/ShellCommandRunner.h"
#include "probes/speedtest/CloudflareSpeedTestRunner.h"
#include "probes/speedtest/PingProbeLatencyProber.h"
#include "probes/tcp/CommandLineTCPConnectionCounter.h"
#include "qt/LocaleDateFormat.h"
#include "qt/ScreenFittedWindow.h"
#include "settings/widgets/SettingsView.h"
#include "shell/buildinfo/AppBuildMetadataDisplayInfo.h"
#include "shell/location/SystemSettingsLocationOpener.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <chrono>

namespace lumra {

namespace {

// Each call to the returned provider reads the system clock afresh; every monitor gets its own
// copy of the provider.
DateProvider wallClock() {
    return [] {
        return std::chrono::system_clock::now();
    };
}

} // namespace

// Always yields a shared_ptr-owned delegate, which the getters and startUp need: their
// weak_from_this() would return an empty weak pointer for a delegate owned any other way, and
// every weakly held callback would then do nothing.
std::shared_ptr<AppDelegate> AppDelegate::create(AppPlatform platform) {
    return std::shared_ptr<AppDelegate>(new AppDelegate(std::move(platform)));
}

// The store and the location controller read from m_platform after it has been moved in, so
// m_platform must be declared before them in the class, or they would read a moved-from or
// unconstructed member.
AppDelegate::AppDelegate(AppPlatform platform)
    : m_platform(std::move(platform)),
      m_appSettingsStore(std::make_shared<UserDefaultsAppSettingsStore>(m_platform.userDefaults)),
      m_locationPermissionController(LocationPermissionController::create(
          m_platform.makeLocationAuthorizer(),
          // No settings application here holds a location page to fall
          // back to.
          std::make_shared<SystemSettingsLocationOpener>(m_platform.urlOpener, std::nullopt))),
      m_networkChangeObserver(m_platform.makeNetworkChangeObserver()),
      m_sleepWakeObserver(m_platform.makeSleepWakeObserver()) {
    keepLargeBlocksOutOfTheHeap();
}

// The subscriptions are dropped and the settings window is destroyed in the body, before the
// monitors and controllers are destroyed as members, so neither outlives what it observes.
AppDelegate::~AppDelegate() {
    m_subscriptions.clear();
    m_settingsWindow.reset();
}

// True only when the process environment holds testConfigurationKey; startUp and shutDown then
// return at once and leave the graph unwired.
bool AppDelegate::isTestHost() const {
    const auto& environment = m_platform.process.environment();
    return !environment.empty() && environment.contains(testConfigurationKey);
}

// A new runner on every call, limited to makeAllowedExecutables(), so each monitor that calls it
// gets its own runner rather than a shared one.
std::shared_ptr<CommandRunning> AppDelegate::makeCommandRunner() {
    return m_platform.makeCommandRunner(makeAllowedExecutables());
}

// The metadata resolver runs shell commands with a 2.0 timeout; the monitor polls at 2.0, keeps at
// most 60 history samples and refreshes network metadata every 10.0.
std::shared_ptr<WiFiMonitor> AppDelegate::wifiMonitor() {
    if (!m_wifiMonitor) {
        auto resolver = std::make_shared<ShellWiFiNetworkMetadataResolver>(makeCommandRunner(),
                                                                           /*commandTimeout=*/2.0);
        m_wifiMonitor = WiFiMonitor::create(
            m_platform.services.makeInterfaceProvider(), std::move(resolver),
            std::make_shared<TaskSleeper>(), wallClock(),
            WiFiMonitor::Configuration{
                .pollInterval = 2.0, .maxHistorySampleCount = 60, .metadataRefreshInterval = 10.0});
        m_creationLog.emplace_back("WiFiMonitor");
    }
    return m_wifiMonitor;
}

// Each probe sends two packets and allows 0.5 beyond the 1.5 command timeout. The internet target
// starts as builtInInternetTarget; startUp replaces it with the stored setting.
std::shared_ptr<PingMonitor> AppDelegate::pingMonitor() {
    if (!m_pingMonitor) {
        auto probe = std::make_shared<CommandLinePingProbeRunner>(
            makeCommandRunner(), /*pingPacketCount=*/2,
            /*commandTimeoutGracePeriod=*/0.5, m_platform.wifiInterfaceNameProvider);
        m_pingMonitor =
            PingMonitor::create(std::move(probe), std::make_shared<TaskSleeper>(), wallClock(),
                                PingMonitor::Configuration{.pollInterval = 2.0,
                                                           .internetTarget = builtInInternetTarget,
                                                           .maxHistorySampleCount = 60,
                                                           .commandTimeout = 1.5,
                                                           .routerIgnoreFailureThreshold = 3});
        m_creationLog.emplace_back("PingMonitor");
    }
    return m_pingMonitor;
}

// The default test domains go through sanitizedTestDomains before the monitor sees them.
std::shared_ptr<DNSMonitor> AppDelegate::dnsMonitor() {
    if (!m_dnsMonitor) {
        m_dnsMonitor = DNSMonitor::create(
            std::make_shared<CommandLineDNSLookupRunner>(makeCommandRunner()),
            std::make_shared<TaskSleeper>(), wallClock(),
            DNSMonitor::Configuration{.pollInterval = 2.0,
                                      .testDomains =
                                          DNSMonitor::sanitizedTestDomains(defaultDNSTestDomains()),
                                      .maxHistorySampleCount = 60,
                                      .commandTimeout = 1.5});
        m_creationLog.emplace_back("DNSMonitor");
    }
    return m_dnsMonitor;
}

std::shared_ptr<ConnectionMonitor> AppDelegate::connectionMonitor() {
    if (!m_connectionMonitor) {
        m_connectionMonitor = ConnectionMonitor::create(
            std::make_shared<CommandLineTCPConnectionCounter>(makeCommandRunner()),
            std::make_shared<TaskSleeper>(), wallClock(),
            ConnectionMonitor::Configuration{
                .pollInterval = 2.0, .maxHistorySampleCount = 60, .commandTimeout = 1.5});
        m_creationLog.emplace_back("ConnectionMonitor");
    }
    return m_connectionMonitor;
}

// The captive-portal fetcher sends its probes through m_platform.httpSession, the same client as
// the speed test and the update service, and gets the longest timeout here, 3.5.
std::shared_ptr<CaptivePortalMonitor> AppDelegate::captivePortalMonitor() {
    if (!m_captivePortalMonitor) {
        auto checker = std::make_shared<URLSessionCaptivePortalChecker>(
            std::make_shared<URLSessionCaptivePortalProbeFetcher>(m_platform.httpSession),
            defaultCaptivePortalProbeEndpoints());
        m_captivePortalMonitor = CaptivePortalMonitor::create(
            std::move(checker), std::make_shared<TaskSleeper>(), wallClock(),
            CaptivePortalMonitor::Configuration{
                .pollInterval = 2.0, .maxHistorySampleCount = 60, .commandTimeout = 3.5});
        m_creationLog.emplace_back("CaptivePortalMonitor");
    }
    return m_captivePortalMonitor;
}

// A test moves 4 chunks of 8,000,000 bytes down (32,000,000 in all) and 4 of 3,000,000 up
// (12,000,000); latency comes from one-packet pings, with 5 baseline attempts and a sample every
// 0.35 during each phase.
std::shared_ptr<SpeedTestMonitor> AppDelegate::speedTestMonitor() {
    if (!m_speedTestMonitor) {
        auto runner = std::make_shared<CloudflareSpeedTestRunner>(
            m_platform.httpSession, speedTestDownloadURLFactory(), speedTestUploadURL());
        auto latencyProbe =
            std::make_shared<PingProbeLatencyProber>(std::make_shared<CommandLinePingProbeRunner>(
                makeCommandRunner(), /*pingPacketCount=*/1, /*commandTimeoutGracePeriod=*/0.5,
                m_platform.wifiInterfaceNameProvider));
        SpeedTestMonitor::Settings settings{
            .configuration = SpeedTestConfiguration{.downloadChunkSizeBytes = 8'000'000,
                                                    .downloadChunks = 4,
                                                    .uploadChunkSizeBytes = 3'000'000,
                                                    .uploadChunks = 4,
                                                    .requestTimeout = 10.0},
            .latencyProbeHost = builtInInternetTarget,
            .latencyProbeTimeout = 2.0,
            .baselineProbeAttempts = 5,
            .phaseLatencySamplingInterval = 0.35,
            .gradeThresholds = BufferbloatGradeThresholds{2.0, 3.0, 5.0}};
        m_speedTestMonitor = SpeedTestMonitor::create(std::move(runner), std::move(latencyProbe),
                                                      wallClock(), std::move(settings));
        // A test's transfer buffers, freed on the runner's threads, would
        // otherwise stay with the allocator.
        m_subscriptions.push_back(
            m_speedTestMonitor->isRunning().subscribe([](const bool& running) {
                // Only a false value acts. singleShot with qApp as context queues the release on
                // the main thread's event loop, after the current event, rather than inside the
                // emission.
                if (!running)
                    QTimer::singleShot(0, qApp, [] { returnFreedMemoryToSystem(); });
            }));
        m_creationLog.emplace_back("SpeedTestMonitor");
    }
    return m_speedTestMonitor;
}

std::shared_ptr<ChannelScanMonitor> AppDelegate::channelScanMonitor() {
    if (!m_channelScanMonitor) {
        std::weak_ptr<AppDelegate> weakSelf = weak_from_this();
        m_channelScanMonitor = ChannelScanMonitor::create(
            ChannelScanConfiguration{.passCount = 3, .pauseBetweenPasses = 0.35},
            m_platform.services.makeNetworkScanner(),
            [weakSelf] { return currentWiFiSnapshotForChannelScan(weakSelf); },
            std::make_shared<TaskSleeper>(), wallClock());
        m_creationLog.emplace_back("ChannelScanMonitor");
    }
    return m_channelScanMonitor;
}

// Returns nullopt once the delegate is gone; otherwise the Wi-Fi monitor's latest snapshot, which
// may itself be empty.
std::optional<WiFiSnapshot>
AppDelegate::currentWiFiSnapshotForChannelScan(const std::weak_ptr<AppDelegate>& weakSelf) {
    auto self = weakSelf.lock();
    if (!self)
        return std::nullopt;
    return self->wifiMonitor()->latestSnapshot().get();
}

std::shared_ptr<MonitoringLifecycleController> AppDelegate::lifecycleController() {
    if (!m_lifecycleController) {
        // Read through the getters, so any not built yet is built now, in this order.
        std::vector<std::shared_ptr<AdaptiveMonitoringControlling>> monitors{
            wifiMonitor(), pingMonitor(), dnsMonitor(), connectionMonitor(),
            captivePortalMonitor()};
        // m_wifiMonitor is set by the wifiMonitor() call above. The controller receives a raw
        // pointer into that monitor's latestIdentity, valid only while the monitor lives, which
        // the delegate ensures by holding it.
        m_lifecycleController = MonitoringLifecycleController::create(
            std::move(monitors), m_networkChangeObserver, m_sleepWakeObserver,
            std::make_shared<TaskSleeper>(), m_appSettingsStore, &m_wifiMonitor->latestIdentity(),
            MonitoringLifecycleController::Configuration{.activePollInterval = 0.5,
                                                         .backgroundPollInterval = 4.0,
                                                         .networkChangeFastPollingDuration = 30.0});
        m_creationLog.emplace_back("MonitoringLifecycleController");
    }
    return m_lifecycleController;
}

std::shared_ptr<HealthAggregationController> AppDelegate::healthAggregationController() {
    if (!m_healthAggregationController) {
        // The lifecycle controller is built first; its getter already creates the Wi-Fi, ping and
        // DNS monitors, so the three calls after it return those same instances.
        auto lifecycle = lifecycleController();
        auto wifi = wifiMonitor();
        auto ping = pingMonitor();
        auto dns = dnsMonitor();
        m_healthAggregationController = HealthAggregationController::create(
            std::move(lifecycle), std::move(wifi), std::move(ping), std::move(dns), wallClock());
        m_creationLog.emplace_back("HealthAggregationController");
    }
    return m_healthAggregationController;
}

// Each call returns a new Engine struct holding the same shared instances. Calling it creates the
// speed-test, channel-scan and update controllers if nothing needed them yet.
Engine AppDelegate::engine() {
    // Through the getters, so any part not built yet is built now, in this order.
    Engine built;
    built.lifecycleController = lifecycleController();
    built.healthAggregationController = healthAggregationController();
    built.wifiMonitor = wifiMonitor();
    built.pingMonitor = pingMonitor();
    built.dnsMonitor = dnsMonitor();
    built.connectionMonitor = connectionMonitor();
    built.captivePortalMonitor = captivePortalMonitor();
    built.speedTestMonitor = speedTestMonitor();
    built.channelScanMonitor = channelScanMonitor();
    built.appUpdateController = appUpdateController();
    built.locationPermissionController = m_locationPermissionController;
    return built;
}

// Built once; the Engine it receives fixes which parts exist from then on. The settings callback
// holds the delegate weakly, and the hosting's services come from viewServices, so views share one
// launch-at-login controller.
std::shared_ptr<MenuBarController> AppDelegate::menuBarController() {
    if (!m_menuBarController) {
        Engine parts = engine();
        std::weak_ptr<AppDelegate> weakSelf = weak_from_this();
        MenuBarHosting hosting{m_platform.statusBar,
                               m_platform.userDefaults,
                               viewServices(),
                               [weakSelf] {
                                   if (auto self = weakSelf.lock())
                                       self->openSettings();
                               },
                               m_platform.terminate,
                               m_platform.displayPresses};
        m_menuBarController = MenuBarController::create(
            std::move(parts),
            std::make_shared<UserDefaultsColorfulIconSettingsProvider>(m_appSettingsStore),
            std::move(hosting));
        m_creationLog.emplace_back("MenuBarController");
    }
    return m_menuBarController;
}

// Not cached: each call builds a new service and logs it. Only appUpdateController calls it, and
// only when building the controller.
std::shared_ptr<AppUpdateService> AppDelegate::makeAppUpdateService() {
    const Bundle& bundle = *m_platform.bundle;
    auto service = std::make_shared<AppUpdateService>(
        AppUpdateService::resolveUpdateEndpointURL(m_platform.process, bundle),
        AppUpdateService::resolveDownloadBaseURL(m_platform.process, bundle),
        AppUpdateService::readBuildNumber(bundle), m_platform.httpSession);
    m_creationLog.emplace_back("AppUpdateService");
    return service;
}

std::shared_ptr<AppUpdateController> AppDelegate::appUpdateController() {
    if (!m_appUpdateController) {
        m_appUpdateController =
            AppUpdateController::create(makeAppUpdateService(), updateCheckInterval,
                                        m_platform.notificationCenter, m_platform.urlOpener);
        m_creationLog.emplace_back("AppUpdateController");
    }
    return m_appUpdateController;
}

// The stored ping target is applied before monitoring starts, and the tray item is installed
// before the missing-tray notice begins checking for it.
void AppDelegate::startUp() {
    if (isTestHost())
        return;
    pingMonitor()->setInternetTarget(m_appSettingsStore->internetPingTarget());
    bindLastSSID();
    auto menuBar = menuBarController();
    menuBar->installStatusItem();
    startMissingTrayNotice();
    startMonitoringIfNeeded();
    std::weak_ptr<AppDelegate> weakSelf = weak_from_this();
    m_platform.notificationCenter->setResponseHandler(
        [weakSelf](const NotificationUserInfo& userInfo) {
            if (auto self = weakSelf.lock())
                self->handleNotificationResponse(userInfo);
        });
    appUpdateController()->startPeriodicChecks();
}

// The check holds the menu bar weakly. It reports a tray once the menu bar is gone, and none when
// no status item exists, as when the platform's statusBar factory is null.
void AppDelegate::startMissingTrayNotice() {
    std::weak_ptr<MenuBarController> weakMenuBar = menuBarController();
    auto isTrayThere = [weakMenuBar] {
        const auto menuBar = weakMenuBar.lock();
        if (!menuBar)
            return true; // gone with the application: nothing to say
        const StatusItemHosting* item = menuBar->statusItem();
        return item != nullptr && item->isTrayThere();
    };
    // The task runs on the main actor; its handle is kept so shutDown can cancel it.
    m_missingTrayNotice = spawn(mainActor(), [isTrayThere, center = m_platform.notificationCenter,
                                              writeLine = m_platform.writeStandardError] {
        return MissingTrayNotice::run(isTrayThere, center, writeLine);
    });
}

void AppDelegate::bindLastSSID() {
    std::weak_ptr<AppDelegate> weakSelf = weak_from_this();
    // Readings without a name (no snapshot, none, or "") are dropped before
    // repeats are: A, none, A writes A once, and "" never erases the name.
    auto lastWritten = std::make_shared<std::optional<std::string>>();
    m_subscriptions.push_back(wifiMonitor()->latestSnapshot().subscribe(
        [weakSelf, lastWritten](const std::optional<WiFiSnapshot>& snapshot) {
            if (!snapshot || !snapshot->ssid || snapshot->ssid->empty())
                return;
            if (*lastWritten == snapshot->ssid)
                return;
            *lastWritten = snapshot->ssid;
            // lastWritten is updated before the delegate is locked, so a name seen after the
            // delegate is gone still counts as written.
            if (auto self = weakSelf.lock())
                self->m_appSettingsStore->setLastSSID(*snapshot->ssid);
        }));
}

// The flag makes repeat calls no-ops until stopMonitoring clears it. Location permission is
// requested only while its status is still notDetermined; lifecycleController() may build all five
// polling monitors here.
void AppDelegate::startMonitoringIfNeeded() {
    if (m_hasStartedMonitoring)
        return;
    m_hasStartedMonitoring = true;
    if (m_locationPermissionController->status().get() == LocationPermissionStatus::notDetermined)
        m_locationPermissionController->requestAuthorizationIfNeeded();
    lifecycleController()->start();
}

// Does nothing unless monitoring was started. The controller already exists in that case, so this
// call creates nothing, and clearing the flag lets startMonitoringIfNeeded start again.
void AppDelegate::stopMonitoring() {
    if (!m_hasStartedMonitoring)
        return;
    m_hasStartedMonitoring = false;
    lifecycleController()->stop();
}

// Touches only parts that already exist: members are tested directly rather than through the
// getters, so shutting down builds nothing new. Order: the tray notice, any pending update check,
// monitoring, then the menu bar.
void AppDelegate::shutDown() {
    if (isTestHost())
        return;
    if (m_missingTrayNotice) {
        m_missingTrayNotice->cancel();
        m_missingTrayNotice.reset();
    }
    if (m_appUpdateController && m_appUpdateController->checkTask()) {
        m_appUpdateController->checkTask()->cancel();
        m_appUpdateController->checkTask().reset();
    }
    stopMonitoring();
    if (m_menuBarController)
        m_menuBarController->tearDown();
}

// Cancels the speed-test and channel-scan tasks only when those monitors were built and have a
// running task; it asks for cancellation and does not wait for it.
void AppDelegate::cancelOnDemandWork() {
    if (m_speedTestMonitor && m_speedTestMonitor->runningTask())
        m_speedTestMonitor->runningTask()->cancel();
    if (m_channelScanMonitor && m_channelScanMonitor->runningTask())
        m_channelScanMonitor->runningTask()->cancel();
}

// Only responses whose "type" is exactly "app-update" act. A missing "downloadURL" is passed on as
// nullopt; an empty one is passed as an empty string.
void AppDelegate::handleNotificationResponse(const NotificationUserInfo& userInfo) {
    const auto type = userInfo.find("type");
    if (type == userInfo.end() || type->second != "app-update")
        return;
    const auto address = userInfo.find("downloadURL");
    std::optional<std::string> downloadURL;
    if (address != userInfo.end())
        downloadURL = address->second;
    appUpdateController()->openDownloadPage(std::move(downloadURL));
}

// A copy of the platform's services with the launch-at-login factory replaced: the replacement
// builds the controller on its first call and caches it on the delegate, so every view gets the
// same one. It returns nullptr when the delegate is gone or the platform supplies no factory.
PlatformServices AppDelegate::viewServices() {
    PlatformServices services = m_platform.services;
    std::weak_ptr<AppDelegate> weakSelf = weak_from_this();
    services.makeLaunchAtLoginController =
        [weakSelf]() -> std::shared_ptr<LaunchAtLoginController> {
        auto self = weakSelf.lock();
        if (!self || !self->m_platform.services.makeLaunchAtLoginController)
            return nullptr;
        if (!self->m_launchAtLoginController)
            self->m_launchAtLoginController =
                self->m_platform.services.makeLaunchAtLoginController();
        return self->m_launchAtLoginController;
    };
    return services;
}

// The window is built once and kept; later calls only show, raise and activate it. Before the menu
// bar exists it is centred against an empty QRect instead of the menu bar's window area.
void AppDelegate::openSettings() {
    if (!m_settingsWindow) {
        const WindowDesign design{{760, 460}, {720, 440}, std::nullopt};
        auto window = std::make_unique<ScreenFittedWindow>(
            new SettingsView(
                storedBatteryFriendly(m_appSettingsStore, m_platform.userDefaults),
                appUpdateController(), viewServices(),
                AppBuildMetadataDisplayInfo(*m_platform.bundle, LocaleLongDateFormatter())),
            design);
        window->setWindowTitle(QStringLiteral("Lumra Settings"));
        window->setFrame(centredWindowFrame(
            design, m_menuBarController ? m_menuBarController->windowArea() : QRect()));
        addCloseShortcut(window.get());
        releaseMemoryWhenClosed(window.get());
        m_settingsWindow = std::move(window);
    }
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
}

} // namespace lumra
