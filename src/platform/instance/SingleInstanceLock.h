// One instance per user: an exclusive lock on a file in $XDG_RUNTIME_DIR (or,
// when that is no directory of this user's alone or cannot hold the file, in
// Lumra's configuration folder beside the settings), held for the life of the
// process and released by the kernel when it ends, however it ends.
#pragma once

#include "base/UniqueFd.h"
#include "platform/desktop/XdgFolders.h"

#include <filesystem>
#include <optional>
#include <utility>

namespace lumra {

class SingleInstanceLock {
public:
    // Locks path; absent when another process holds it. An empty path, or
    // one that cannot be opened, gives a lock that holds nothing (the
    // application still starts).
    static std::optional<SingleInstanceLock> acquire(const std::filesystem::path& path);
    // Locks lumra.lock in folders.runtime when that is a private directory
    // (isPrivateDirectory) that can hold the file, else beside the settings
    // in folders.lumraConfiguration(), made (mode 0700) when missing and
    // taken only when private; absent when another process holds it. A
    // shared folder such as /tmp is never used: another user could hold the
    // lock there. Only when neither place can hold it does the lock hold
    // nothing, and a line on standard error says so.
    static std::optional<SingleInstanceLock> acquireDefault(const XdgFolders& folders);
    // A directory itself (not a link), owned by this user, that neither its
    // group nor others may write.
    static bool isPrivateDirectory(const std::filesystem::path& directory);

    // Whether this lock holds a file (not the empty lock of a start without one).
    bool holdsFile() const noexcept { return m_fd.valid(); }
    // The file held; empty when none is.
    const std::filesystem::path& path() const noexcept { return m_path; }

    SingleInstanceLock(SingleInstanceLock&& other) noexcept = default;
    SingleInstanceLock& operator=(SingleInstanceLock&&) = delete;

private:
    SingleInstanceLock(UniqueFd fd, std::filesystem::path path)
        : m_fd(std::move(fd)), m_path(m_fd.valid() ? std::move(path) : std::filesystem::path()) {}
    UniqueFd m_fd;
    std::filesystem::path m_path;
};

} // namespace lumra
