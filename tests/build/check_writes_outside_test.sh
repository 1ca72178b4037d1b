#!/bin/sh
# Runs the build tree's tests again, but for the labels given, in a ctest of
# their own with TMPDIR a private folder, and fails naming what they left
# outside the checkout and the build tree: anything in that TMPDIR, or an
# entry made or changed in the build tree's test home, the HOME every test
# gets (tests/support/TestEnvironment.cmake), which the tests leave as they
# found it. With TMPDIR set, the tests that would work in /dev/shm work in
# it instead, so a folder left there is seen too. Files written straight
# into /tmp are not looked for: other users of the machine write there too.
#   check_writes_outside_test.sh <ctest> <build tree> <labels left out (regex)>
set -u
ctest=$1
build=$2
skip=$3
work=$(mktemp -d)
trap 'chmod -R u+rwX "$work" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/tmp" "$work/run"
# TMPDIR stands for /tmp: tests that run a child as nobody make folders there.
chmod 755 "$work"
chmod 1777 "$work/tmp"

# The run's top test file is the build tree's with its folders named in
# full: the tests run where they always do, while the run's logs go to
# $work/run instead of over those of the ctest running this script.
sed "s|^subdirs(\"\(.*\)\")|subdirs(\"$build/\1\")|" "$build/CTestTestfile.cmake" \
    >"$work/run/CTestTestfile.cmake"

test_home() {
    if [ -d "$build/test-home" ]; then
        (cd "$build/test-home" && find . -mindepth 1 -printf '%p %T@\n' | sort)
    fi
}
test_home >"$work/test-home.before"

TMPDIR="$work/tmp" "$ctest" --test-dir "$work/run" -LE "$skip" -j "$(nproc)" \
    --no-tests=error --output-on-failure >"$work/run.log" 2>&1
status=$?

test_home >"$work/test-home.after"
{
    (cd "$work/tmp" && find . -mindepth 1 -maxdepth 2 | sort | sed 's|^\./|  in TMPDIR: |')
    comm -13 "$work/test-home.before" "$work/test-home.after" |
        sed 's|^\./\(.*\) [0-9.]*$|  in the test home: \1|'
} >"$work/left"

if [ "$status" -ne 0 ]; then
    cat "$work/run.log"
    echo "the tests failed (ctest exited with $status)"
    exit 1
fi
# A run that found no test to run checked nothing.
if ! grep -E '^100% tests passed, 0 tests failed out of [1-9]' "$work/run.log"; then
    cat "$work/run.log"
    echo "the tests did not run"
    exit 1
fi
if [ -s "$work/left" ]; then
    echo "the tests left behind:"
    cat "$work/left"
    exit 1
fi
echo "nothing written outside the checkout and the build tree"
