/*
 * Builds the AppPlatform that the running application uses, filling each field with a
 * system-backed implementation. The observers, command runners and location authorizer are handed
 * over as factories, so each call makes a new object, while the HTTP client, notification center
 * and display presses are made once here. The one URL opener is given both to the platform
 * services and to the platform's own urlOpener field.
 */
#include "app/SystemAppPlatform.h"

#include "app/QtStatusItem.h"
#include "concurrency/Runtime.h"
#include "monitoring/observers/NWPathNetworkChangeObserver.h"
#include "monitoring/observers/WorkspaceSleepWakeObserver.h"
#include "platform/http/CurlHttpClient.h"
#include "platform/network/RtnetlinkPathSource.h"
#include "platform/notifications/FreedesktopNotificationCenter.h"
#include "platform/power/LogindSleepSource.h"
#include "platform/wireless/Nl80211Client.h"
#include "probes/runner/ShellCommandRunner.h"
#include "probes/wifi/CurrentWiFiInterfaceName.h"
#include "qt/DisplayPresses.h"
#include "qt/QtApplicationActivationNotifier.h"
#include "qt/QtURLOpener.h"
#include "shell/location/CoreLocationAuthorizer.h"

#include <cstdio>
#include <filesystem>

namespace lumra {

namespace {

// When the bundle gives no executable path, the /proc/self/exe link stands in for it. Both the
// systool path and the platform services start from this path.
std::filesystem::path executablePath(const Bundle& bundle) {
    return bundle.executablePath().value_or(std::filesystem::path("/proc/self/exe"));
}

} // namespace

AppPlatform makeSystemAppPlatform(const XdgFolders& folders, std::function<void()> terminate) {
    AppPlatform platform;
    platform.process = ProcessInformation::current();
    platform.bundle = std::make_shared<Bundle>(Bundle::main());
    platform.userDefaults = DefaultsStore::ofUser(folders);
    // Every built program sits in one directory: the stand-in for the
    // system tools is beside the application.
    const std::string systool =
        (executablePath(*platform.bundle).parent_path() / "lumra-systool").string();
    // The systool path is captured by value, so the factory keeps working after this function
    // returns. Each runner it makes gets its own allowed set.
    platform.makeCommandRunner =
        [systool](std::set<std::string> allowed) -> std::shared_ptr<CommandRunning> {
        return std::make_shared<ShellCommandRunner>(std::move(allowed),
                                                    makeStandInExecutables(systool));
    };
    // One nl80211 client is made here and shared by every call of the provider, not made anew for
    // each lookup.
    platform.wifiInterfaceNameProvider = [wireless = std::make_shared<Nl80211Client>()] {
        return currentWiFiInterfaceName(*wireless);
    };
    auto urlOpener = std::make_shared<QtURLOpener>();
    // The deleter hands the notifier to deleteLater, so it is destroyed from the event loop rather
    // than inside whatever drops the last reference.
    auto activation = std::shared_ptr<QtApplicationActivationNotifier>(
        new QtApplicationActivationNotifier(),
        [](QtApplicationActivationNotifier* notifier) { notifier->deleteLater(); });
    platform.services = makeSystemPlatformServices(activation, urlOpener, folders,
                                                   executablePath(*platform.bundle));
    platform.httpSession = std::make_shared<CurlHttpClient>();
    platform.makeNetworkChangeObserver = []() -> std::shared_ptr<NetworkChangeObserving> {
        return std::make_shared<NWPathNetworkChangeObserver>(
            mainActor(), std::make_shared<RtnetlinkPathSource>());
    };
    platform.makeSleepWakeObserver = []() -> std::shared_ptr<SleepWakeObserving> {
        return std::make_shared<WorkspaceSleepWakeObserver>(std::make_shared<LogindSleepSource>());
    };
    platform.makeLocationAuthorizer = []() -> std::shared_ptr<LocationAuthorizing> {
        return CoreLocationAuthorizer::create();
    };
    platform.urlOpener = urlOpener;
    platform.notificationCenter = std::make_shared<FreedesktopNotificationCenter>();
    // Each call asks the tray for a new item. The item lasts as long as the returned pointer.
    platform.statusBar = [] {
        return std::make_unique<QtStatusItem>();
    };
    platform.displayPresses = std::make_shared<DisplayPresses>();
    platform.terminate = std::move(terminate);
    // Each line is flushed at once, so it is not lost if the process ends right after writing it.
    platform.writeStandardError = [](const std::string& line) {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    };
    return platform;
}

} // namespace lumra
