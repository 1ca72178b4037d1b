#include "platform/instance/SingleInstanceLock.h"

#include "base/DiagnosticLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace lumra {

namespace {

std::optional<std::filesystem::path> absoluteValue(const ProcessInformation& process,
                                                   std::string_view name) {
    auto value = process.environmentValue(name);
    if (!value || value->empty() || value->front() != '/')
        return std::nullopt;
    return std::filesystem::path(*value);
}

// mkdir -p with mode 0700 for what it makes.
void makeDirectories(const std::filesystem::path& directory) {
    std::filesystem::path partial;
    for (const auto& part : directory) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return;
    }
}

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

} // namespace

std::optional<SingleInstanceLock> SingleInstanceLock::acquire(const std::filesystem::path& path) {
    if (path.empty())
        return SingleInstanceLock(UniqueFd());
    UniqueFd fd;
    const Attempt attempt = tryLock(path, fd);
    if (attempt == Attempt::heldElsewhere)
        return std::nullopt;
    if (attempt == Attempt::unusable)
        LUMRA_LOG("lock", "starting without the lock");
    // Empty when unusable.
    return SingleInstanceLock(std::move(fd));
}

std::optional<SingleInstanceLock>
SingleInstanceLock::acquireDefault(const ProcessInformation& process) {
    // The settings directory is made only when the runtime directory fails.
    const std::vector<std::filesystem::path (*)(const ProcessInformation&)> places{&runtimePath,
                                                                                   &settingsPath};
    for (const auto place : places) {
        const std::filesystem::path path = place(process);
        if (path.empty())
            continue;
        UniqueFd fd;
        const Attempt attempt = tryLock(path, fd);
        if (attempt == Attempt::heldElsewhere)
            return std::nullopt;
        if (attempt == Attempt::locked)
            return SingleInstanceLock(std::move(fd));
    }
    std::fputs("Lumra: no private folder can hold its lock (see XDG_RUNTIME_DIR, XDG_CONFIG_HOME "
               "and HOME): starting without it, so a second copy would not be stopped.\n",
               stderr);
    return SingleInstanceLock(UniqueFd());
}

bool SingleInstanceLock::isPrivateDirectory(const std::filesystem::path& directory) {
    struct stat status {};
    return ::lstat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::getuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::filesystem::path SingleInstanceLock::defaultPath(const ProcessInformation& process) {
    if (auto path = runtimePath(process); !path.empty())
        return path;
    return settingsPath(process);
}

std::filesystem::path SingleInstanceLock::runtimePath(const ProcessInformation& process) {
    const auto runtime = absoluteValue(process, "XDG_RUNTIME_DIR");
    if (!runtime)
        return {};
    if (isPrivateDirectory(*runtime))
        return *runtime / "lumra.lock";
    LUMRA_LOG("lock", "XDG_RUNTIME_DIR " + runtime->string() +
                          " is no private directory: the lock goes beside the settings");
    return {};
}

std::filesystem::path SingleInstanceLock::settingsPath(const ProcessInformation& process) {
    std::vector<std::filesystem::path> directories;
    if (const auto configHome = absoluteValue(process, "XDG_CONFIG_HOME"))
        directories.push_back(*configHome / "lumra");
    if (const auto home = absoluteValue(process, "HOME"))
        directories.push_back(*home / ".config" / "lumra");
    for (const auto& directory : directories) {
        makeDirectories(directory);
        if (isPrivateDirectory(directory))
            return directory / "lumra.lock";
        struct stat status {};
        if (::lstat(directory.c_str(), &status) == 0) {
            // There, but shared or someone else's: a lock elsewhere could
            // let a second copy write the same settings.
            LUMRA_LOG("lock", directory.string() + " is no private directory: no lock");
            return {};
        }
        LUMRA_LOG("lock", "cannot make " + directory.string());
    }
    return {};
}

} // namespace lumra
