// The real platform of the running application: nl80211, rtnetlink and
// logind, the tools through lumra-systool beside the executable, libcurl,
// the session bus's notification service, the desktop's URL opener and
// activation notifications, the tray, and the presses on the X display.
// Main thread.
#pragma once

#include "app/AppPlatform.h"
#include "platform/desktop/XdgFolders.h"

namespace lumra {

// folders are this user's, worked out once at the start (the lock is in
// them too); terminate asks the application to quit.
AppPlatform makeSystemAppPlatform(const XdgFolders& folders, std::function<void()> terminate);

} // namespace lumra
