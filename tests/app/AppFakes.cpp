/*
 * Builds an AppPlatform whose services all lead back to the fakes held in FakeAppPlatform, so a
 * test can drive and inspect them after the composition root has taken the platform. Most
 * factories capture this and return the same shared fake on each call. The command runner, status
 * item and network scanner factories make a new object on each call, and new runners and status
 * items are also recorded for the test. The FakeAppPlatform must outlive the platform and every
 * caller of its factories.
 */
#include "tests/app/AppFakes.h"

#include "platform/login/XdgAutostartLoginItem.h"

namespace lumra::test {

AppPlatform FakeAppPlatform::make(std::shared_ptr<DefaultsStore> defaults,
                                  ProcessInformation::Environment environment) {
    AppPlatform platform;
    platform.process = ProcessInformation(std::move(environment));
    // Fixed version strings, so every test sees the same version.
    platform.bundle = std::make_shared<Bundle>(
        Bundle::InfoDictionary{{"CFBundleShortVersionString", "1.4.0"}, {"CFBundleVersion", "7"}},
        std::nullopt, "/tmp");
    platform.userDefaults = std::move(defaults);
    // Each call makes a fresh RefusingRunner holding the requested allowed set and appends it to
    // runners, so a test can find each runner in creation order and count its runs.
    platform.makeCommandRunner =
        [this](std::set<std::string> allowed) -> std::shared_ptr<CommandRunning> {
        runners.push_back(std::make_shared<RefusingRunner>(std::move(allowed)));
        return runners.back();
    };
    platform.wifiInterfaceNameProvider = [] {
        return std::optional<std::string>("wlan0");
    };
    platform.services.makeInterfaceProvider = [this] {
        return interface;
    };
    platform.services.makeNetworkScanner = [] {
        return std::make_shared<NoNetworksScanner>();
    };
    platform.services.makeLaunchAtLoginController =
        [this, config = platform.userDefaults->filePath().parent_path()] {
            return LaunchAtLoginController::create(
                activation,
                std::make_shared<XdgAutostartLoginItem>(config / "autostart" / "lumra.desktop",
                                                        "/usr/bin/lumra"),
                urlOpener);
        };
    platform.httpSession = http;
    platform.makeNetworkChangeObserver = [this]() -> std::shared_ptr<NetworkChangeObserving> {
        return networkObserver;
    };
    platform.makeSleepWakeObserver = [this]() -> std::shared_ptr<SleepWakeObserving> {
        return sleepObserver;
    };
    platform.makeLocationAuthorizer = [this]() -> std::shared_ptr<LocationAuthorizing> {
        return authorizer;
    };
    platform.urlOpener = urlOpener;
    platform.notificationCenter = notificationCenter;
    // The caller owns the item, and statusItems keeps only a raw pointer to it. The item logs
    // "status item removed" when destroyed, after which that pointer dangles.
    platform.statusBar = [this] {
        auto item = std::make_unique<FakeStatusItem>(log);
        statusItems.push_back(item.get());
        return item;
    };
    platform.displayPresses = displayPressSource;
    // Counts terminate calls instead of ending the process.
    platform.terminate = [this] {
        ++terminations;
    };
    // Captures the log pointer rather than this, so standard-error lines join the shared event log
    // and the log stays alive with the lambda.
    platform.writeStandardError = [log = log](const std::string& line) {
        log->push_back("standard error: " + line);
    };
    return platform;
}

} // namespace lumra::test
