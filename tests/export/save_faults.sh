#!/bin/sh
# save_faults.sh BINARY ARGS...: runs the test binary in a mount namespace of
# its own (and a user namespace, which an ordinary user may make) with
#   LUMRA_TEST_FULL_DIR      a 64 KiB tmpfs filled to the last byte
#   LUMRA_TEST_READONLY_DIR  a tmpfs holding report.json, remounted read-only
# Where no such namespace can be made the binary runs as it is and the
# cases that need them say they were not made.
set -u
if [ -z "${LUMRA_SAVE_FAULTS_INSIDE:-}" ]; then
    if unshare -rm true 2>/dev/null; then
        exec unshare -rm env LUMRA_SAVE_FAULTS_INSIDE=1 sh "$0" "$@"
    fi
    echo "save_faults.sh: no mount namespace here: the full and read-only file systems are not made" >&2
    exec "$@"
fi
base=$(mktemp -d)
trap 'umount "$base/full" "$base/readonly" 2>/dev/null; rm -rf "$base"' EXIT
mkdir "$base/full" "$base/readonly"
mount -t tmpfs -o size=64k,mode=0755 lumra-full "$base/full" || exit 1
mount -t tmpfs -o size=64k,mode=0755 lumra-readonly "$base/readonly" || exit 1
dd if=/dev/zero of="$base/full/filler" bs=4096 2>/dev/null
printf 'old' > "$base/readonly/report.json"
chmod 0666 "$base/readonly/report.json"
# Read-only for this mount: a user namespace may not remount the file system itself.
mount -o remount,bind,ro "$base/readonly" || exit 1
LUMRA_TEST_FULL_DIR="$base/full" LUMRA_TEST_READONLY_DIR="$base/readonly" "$@"
