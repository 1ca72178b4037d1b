// pidfd_open(2) and pidfd_send_signal(2), for the child processes the
// application runs and lumra-systool's interrupt of iputils ping. A pidfd
// names its process until the descriptor is closed, even once that process
// has ended and been reaped, so a signal sent through it never reaches
// another process that took over the number.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace lumra {

// A descriptor naming pid, or -1 with errno set.
inline int pidfdOpen(pid_t pid) noexcept {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// 0, or -1 with errno set (ESRCH once the process has ended).
inline int pidfdSendSignal(int pidfd, int signal) noexcept {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

} // namespace lumra
