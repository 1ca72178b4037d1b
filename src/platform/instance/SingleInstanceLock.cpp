#include "platform/instance/SingleInstanceLock.h"

#include "base/DiagnosticLog.h"
#include "platform/defaults/AtomicFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace lumra {

namespace {

constexpr std::string_view lockName = "lumra.lock";

enum class Attempt { locked, heldElsewhere, unusable };

// The descriptor is kept only when locked: empty otherwise.
Attempt tryLock(const std::filesystem::path& path, UniqueFd& fd) {
    fd.reset(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) {
        LUMRA_LOG("lock", "cannot open " + path.string() + ": " + std::strerror(errno));
        return Attempt::unusable;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
        return Attempt::locked;
    const int error = errno;
    fd.reset();
    if (error == EWOULDBLOCK)
        return Attempt::heldElsewhere;
    LUMRA_LOG("lock", "cannot lock " + path.string() + ": " + std::strerror(error));
    return Attempt::unusable;
}

// Whether the runtime folder may hold the lock.
bool runtimeFolderUsable(const std::filesystem::path& runtime) {
    if (runtime.empty())
        return false;
    if (SingleInstanceLock::isPrivateDirectory(runtime))
        return true;
    LUMRA_LOG("lock", "XDG_RUNTIME_DIR " + runtime.string() +
                          " is no private directory: the lock goes beside the settings");
    return false;
}

// Makes the settings folder when missing, as the settings store would on its
// first write; whether it may then hold the lock.
bool settingsFolderUsable(const std::filesystem::path& settings) {
    if (settings.empty())
        return false;
    if (auto failure = createDirectories(settings, 0700)) {
        LUMRA_LOG("lock", *failure);
        return false;
    }
    if (SingleInstanceLock::isPrivateDirectory(settings))
        return true;
    // Shared or someone else's: a lock elsewhere could let a second copy
    // write the same settings.
    LUMRA_LOG("lock", settings.string() + " is no private directory: no lock");
    return false;
}

} // namespace

std::optional<SingleInstanceLock> SingleInstanceLock::acquire(const std::filesystem::path& path) {
    if (path.empty())
        return SingleInstanceLock(UniqueFd(), {});
    UniqueFd fd;
    const Attempt attempt = tryLock(path, fd);
    if (attempt == Attempt::heldElsewhere)
        return std::nullopt;
    if (attempt == Attempt::unusable)
        LUMRA_LOG("lock", "starting without the lock");
    // Empty when unusable.
    return SingleInstanceLock(std::move(fd), path);
}

std::optional<SingleInstanceLock> SingleInstanceLock::acquireDefault(const XdgFolders& folders) {
    // The settings folder is made only when the runtime folder fails.
    const std::pair<std::filesystem::path, bool (*)(const std::filesystem::path&)> places[]{
        {folders.runtime, &runtimeFolderUsable},
        {folders.lumraConfiguration(), &settingsFolderUsable}};
    for (const auto& [folder, usable] : places) {
        if (!usable(folder))
            continue;
        const std::filesystem::path path = folder / lockName;
        UniqueFd fd;
        const Attempt attempt = tryLock(path, fd);
        if (attempt == Attempt::heldElsewhere)
            return std::nullopt;
        if (attempt == Attempt::locked)
            return SingleInstanceLock(std::move(fd), path);
    }
    std::fputs("Lumra: no private folder can hold its lock (see XDG_RUNTIME_DIR, XDG_CONFIG_HOME "
               "and HOME): starting without it, so a second copy would not be stopped.\n",
               stderr);
    return SingleInstanceLock(UniqueFd(), {});
}

bool SingleInstanceLock::isPrivateDirectory(const std::filesystem::path& directory) {
    struct stat status {};
    return ::lstat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::getuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace lumra
