#!/usr/bin/python3
"""Starts of the built application that end before it runs, each in a
network namespace of its own so that nothing could leave the machine:
  - with no display (DISPLAY unset, WAYLAND_DISPLAY naming no socket, or a
    DISPLAY no X server answers) it says in one line that it needs a
    graphical session and exits with 1, not from a signal;
  - where the runtime folder cannot hold the lock (mode 0500), or with
    XDG_CONFIG_HOME relative (ignored) and XDG_RUNTIME_DIR unset, a second
    start finds the lock beside the settings held and exits at once with 0;
  - with XDG_CONFIG_HOME a regular file and XDG_RUNTIME_DIR unset, where no
    folder can be made for the settings, it says it starts without the lock.
Root writes into a folder of mode 0500 all the same, so as root the
application runs as nobody (setpriv) in folders nobody owns; an ordinary
user runs it in a user namespace that maps only that user (unshare -c),
where it has no capability over the folder either."""
import fcntl
import os
import shutil
import subprocess
import sys
import tempfile

APP = os.environ["LUMRA_APP"]
ROOT = os.geteuid() == 0
NOBODY = 65534
NEED = "Lumra needs a graphical session (X11 or Wayland): DISPLAY is not set"


def namespace_prefix():
    if ROOT:
        return ["unshare", "-n", "setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}",
                "--clear-groups", "--"]
    return ["unshare", "-c", "-n", "--"]


def own(path):
    """Everything below path is the running user's (nobody's, as root)."""
    if not ROOT:
        return
    for directory, names, files in os.walk(path):
        os.chown(directory, NOBODY, NOBODY)
        for name in names + files:
            os.lchown(os.path.join(directory, name), NOBODY, NOBODY)


def start(environment, cwd):
    env = {"PATH": "/usr/bin:/bin"}
    env.update(environment)
    return subprocess.run(namespace_prefix() + [APP], env=env, cwd=cwd, capture_output=True,
                          text=True, timeout=120)


failures = []


def check(name, condition, detail):
    print(("ok    " if condition else "FAIL  ") + name + (": " + detail if not condition else ""))
    if not condition:
        failures.append(name)


def no_display(base):
    run = os.path.join(base, "run")
    os.mkdir(run, 0o700)
    os.mkdir(os.path.join(base, "config"), 0o700)
    own(base)
    common = {"HOME": base, "XDG_RUNTIME_DIR": run,
              "XDG_CONFIG_HOME": os.path.join(base, "config")}
    cases = [
        ("no DISPLAY", {}, NEED + " and neither is WAYLAND_DISPLAY."),
        ("a WAYLAND_DISPLAY with no socket", {"WAYLAND_DISPLAY": "wayland-lumra-missing"},
         NEED + " and WAYLAND_DISPLAY names " + os.path.join(run, "wayland-lumra-missing")
         + ", which is no socket."),
    ]
    # A display no X server answers: the sockets of the namespace are its
    # own, and no file socket of that number exists.
    dead = next(n for n in range(4000, 4100) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
    cases.append((f"DISPLAY=:{dead} with no X server", {"DISPLAY": f":{dead}"},
                  "Lumra needs a graphical session (X11 or Wayland): Qt could open none with "
                  f"DISPLAY=:{dead}, WAYLAND_DISPLAY unset, QT_QPA_PLATFORM unset."))
    for name, extra, line in cases:
        result = start(dict(common, **extra), base)
        check(name + ": exits, not signalled", result.returncode == 1,
              f"status {result.returncode}, stderr {result.stderr!r}")
        check(name + ": says why in one line", result.stderr == line + "\n",
              repr(result.stderr))
        check(name + ": leaves no core", not any(n.startswith("core") for n in os.listdir(base)),
              str(os.listdir(base)))


def second_start(base, name, environment, lock_folder, before=lambda: None):
    """The first copy holds lumra.lock in lock_folder; a second start."""
    os.makedirs(lock_folder, 0o700)
    lock_path = os.path.join(lock_folder, "lumra.lock")
    with open(lock_path, "w"):
        pass
    os.chmod(lock_path, 0o600)
    own(base)
    before()
    with open(lock_path, "r+") as held:
        fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
        result = start(environment, base)
    check(name + ": the second start exits at once with 0",
          result.returncode == 0 and result.stderr == "Lumra is already running.\n",
          f"status {result.returncode}, stderr {result.stderr!r}")


def unwritable_runtime(base):
    run = os.path.join(base, "run")
    os.mkdir(run, 0o700)
    config = os.path.join(base, "config")
    second_start(base, "a runtime folder of mode 0500",
                 {"HOME": base, "XDG_RUNTIME_DIR": run, "XDG_CONFIG_HOME": config},
                 os.path.join(config, "lumra"), before=lambda: os.chmod(run, 0o500))


def config_home_relative(base):
    second_start(base, "XDG_CONFIG_HOME relative",
                 {"HOME": base, "XDG_CONFIG_HOME": "config"},
                 os.path.join(base, ".config", "lumra"))


def config_home_a_file(base):
    with open(os.path.join(base, "config-file"), "w") as f:
        f.write("x")
    own(base)
    result = start({"HOME": base, "XDG_CONFIG_HOME": os.path.join(base, "config-file")}, base)
    said = ("Lumra: no private folder can hold its lock (see XDG_RUNTIME_DIR, XDG_CONFIG_HOME "
            "and HOME): starting without it, so a second copy would not be stopped.\n"
            + NEED + " and neither is WAYLAND_DISPLAY.\n")
    check("XDG_CONFIG_HOME a regular file: starts without the lock and says so",
          result.returncode == 1 and result.stderr == said,
          f"status {result.returncode}, stderr {result.stderr!r}")


def main():
    if subprocess.run(namespace_prefix() + ["true"], capture_output=True).returncode != 0:
        print("no namespace can be made here: skipped")
        return 77
    for case in (no_display, unwritable_runtime, config_home_relative, config_home_a_file):
        base = tempfile.mkdtemp(prefix="lumra-start-")
        os.chmod(base, 0o755)
        try:
            case(base)
        finally:
            for directory, _, _ in os.walk(base):
                os.chmod(directory, 0o755)
            shutil.rmtree(base)
    if failures:
        print(f"{len(failures)} failed")
        return 1
    return 0


sys.exit(main())
