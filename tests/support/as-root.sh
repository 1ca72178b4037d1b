#!/bin/sh
# Runs a command with what the tests that make network namespaces need of
# root. Root (CI) runs it as it is. An ordinary user runs it as root of a user
# namespace of the user's own (unshare -r): no privilege over anything outside
# it, and every file it writes belongs to the user. With it come a mount
# namespace whose /run (where ip netns keeps its names) and /etc/netns are
# its own, and a network namespace with loopback alone; all of it ends with
# the command.
#   as-root.sh COMMAND [ARG...]
set -eu
if [ "${1:-}" = --inside ]; then
    shift
    mount -t tmpfs -o mode=0755 lumra-run /run
    mkdir /run/netns
    # ip netns exec binds /etc/netns/NAME/* over /etc; the folder itself
    # needs root to make (./setup --tests makes it).
    if [ -d /etc/netns ]; then
        mount -t tmpfs -o mode=0755 lumra-netns /etc/netns
    else
        echo "as-root.sh: no /etc/netns to mount over (./setup --tests makes it)" >&2
    fi
    ip link set lo up
    # The runtime directory of the user's session is under the /run left behind.
    case "${XDG_RUNTIME_DIR:-}" in /run/*) unset XDG_RUNTIME_DIR ;; esac
    PATH=/usr/local/sbin:/usr/sbin:/sbin:$PATH
    export PATH
    exec "$@"
fi
if [ "$(id -u)" -eq 0 ]; then
    exec "$@"
fi
exec unshare --user --map-root-user --mount --net -- sh "$0" --inside "$@"
