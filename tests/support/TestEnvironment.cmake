# What every test runs with, set in ctest's own environment.
# Python scripts importing their neighbours write no __pycache__ into the
# source tree (root's, when the tests ran as root, which its user's checkout
# could then not remove).
set(ENV{PYTHONDONTWRITEBYTECODE} 1)
