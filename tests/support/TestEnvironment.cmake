# What every test runs with, set in ctest's own environment.
# Python scripts importing their neighbours write no __pycache__ into the
# source tree (root's, when the tests ran as root, which its user's checkout
# could then not remove).
set(ENV{PYTHONDONTWRITEBYTECODE} 1)

# No test reads or writes the home of the person running them: HOME and the
# XDG folders under it name one folder of the build tree, removed with the
# tree. A test that keeps state there (Qt's file dialog, a window manager's
# log) makes a home of its own in a temporary folder instead, so this one
# stays empty (tests/build/check_writes_outside_test.sh).
set(home "@PROJECT_BINARY_DIR@/test-home")
file(MAKE_DIRECTORY "${home}")
set(ENV{HOME} "${home}")
set(ENV{XDG_CONFIG_HOME} "${home}/.config")
set(ENV{XDG_DATA_HOME} "${home}/.local/share")
set(ENV{XDG_STATE_HOME} "${home}/.local/state")
set(ENV{XDG_CACHE_HOME} "${home}/.cache")
