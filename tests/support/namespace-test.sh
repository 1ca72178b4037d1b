#!/bin/bash
# How ctest runs a namespace test and its fixtures (lumra_add_namespace_test
# in cmake/Lumra.cmake):
#   namespace-test.sh fixture COMMAND...
#   namespace-test.sh run N SETUP(N words) M CLEANUP(M words) RUN... TEST
# Root runs the fixtures' COMMAND before and after the test, and the test as
# RUN... TEST. An ordinary user's fixtures do nothing: the test runs SETUP,
# then RUN... TEST, then CLEANUP, as root of namespaces of its own
# (as-root.sh) that end with it, so nothing it made can outlive it.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
mode=$1
shift
case "$mode" in
fixture)
    [ "$(id -u)" -eq 0 ] || exit 0
    exec "$@"
    ;;
run)
    if [ "$(id -u)" -ne 0 ]; then
        exec sh "$here/as-root.sh" bash "$0" inside "$@"
    fi
    shift $(($1 + 1))
    shift $(($1 + 1))
    exec "$@"
    ;;
inside)
    setup=("${@:2:$1}")
    shift $(($1 + 1))
    cleanup=("${@:2:$1}")
    shift $(($1 + 1))
    "${setup[@]}"
    status=0
    "$@" || status=$?
    "${cleanup[@]}" || true
    exit $status
    ;;
*)
    echo "usage: $0 fixture COMMAND... | run N SETUP... M CLEANUP... RUN... TEST" >&2
    exit 2
    ;;
esac
