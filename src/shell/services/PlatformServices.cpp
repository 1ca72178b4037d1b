/*
 * Builds the real PlatformServices bundle. The two Wi-Fi factories share one Nl80211Client. The
 * launch-at-login factory holds the activation notifier, the URL opener, the executable and an
 * autostart entry path that is worked out once, when the bundle is built. Each factory call makes
 * a new object.
 */
#include "shell/services/PlatformServices.h"

#include "platform/login/XdgAutostartLoginItem.h"
#include "platform/wireless/Nl80211Client.h"
#include "probes/wifi/CoreWLANInterfaceProvider.h"
#include "probes/wifi/CoreWLANNetworkScanner.h"

namespace lumra {

PlatformServices
makeSystemPlatformServices(std::shared_ptr<ApplicationActivationNotifying> activation,
                           std::shared_ptr<URLOpening> urlOpener, const XdgFolders& folders,
                           std::filesystem::path executable) {
    PlatformServices services;
    // One client serves every reader and scanner: it opens a socket per call.
    std::shared_ptr<WirelessClient> wireless = std::make_shared<Nl80211Client>();
    // Both factories capture the same shared client, so every provider and scanner they make uses
    // it.
    services.makeInterfaceProvider = [wireless] {
        return std::make_shared<CoreWLANInterfaceProvider>(wireless);
    };
    services.makeNetworkScanner = [wireless] {
        return std::make_shared<CoreWLANNetworkScanner>(wireless);
    };
    // The entry path is computed here, in the capture, not on each call. Every controller made
    // gets its own XdgAutostartLoginItem for that path.
    services.makeLaunchAtLoginController =
        [activation = std::move(activation), urlOpener = std::move(urlOpener),
         entry = XdgAutostartLoginItem::entryFileFor(folders), executable = std::move(executable)] {
            return LaunchAtLoginController::create(
                activation, std::make_shared<XdgAutostartLoginItem>(entry, executable), urlOpener);
        };
    return services;
}

} // namespace lumra
