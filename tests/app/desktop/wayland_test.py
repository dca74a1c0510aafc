"""The window native on Wayland: weston's headless back end, a socket of its own, and the
window on QT_QPA_PLATFORM=wayland, driven through AT-SPI (a headless compositor has no
pointer or keyboard to drive it with). Then a file dialog in a compositor with a seat:
weston's X11 back end on an Xvfb of the test's own, its keyboard driven with xdotool.
(Without a seat, Qt 6.4's Wayland plugin crashes opening a file dialog.)

usage: wayland_test.py PROGRAM GUI_TESTS

A compositor without a pointer shows no pointer, so the pointer rules are checked by the
window's own tests of them (GUI_TESTS), run on the same compositor.
"""
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

QT_PLUGINS = "/usr/lib/x86_64-linux-gnu/qt6/plugins"


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("Press"))


def texts(node):
    return [n.name for n in desktop.below(node)]


def check_dialog_with_a_seat(results, program):
    """Add Files To List: the native file dialog opens, takes a typed path and adds it."""
    if not (desktop.shutil.which("Xvfb") and desktop.shutil.which("xdotool")):
        print("SKIPPED: the dialog with a seat needs Xvfb and xdotool")
        return
    screen = desktop.Screen(1600, 1000, 96)
    runtime = tempfile.mkdtemp(prefix="tally-wayland-seat-")
    os.chmod(runtime, 0o700)
    socket = "tally-wayland-seat"
    log = open(os.path.join(runtime, "weston.log"), "w")
    compositor = subprocess.Popen(
        ["weston", "--backend=x11-backend.so", "--socket=" + socket, "--width=1600",
         "--height=1000", "--idle-time=0"],
        env=screen.env(XDG_RUNTIME_DIR=runtime), stdout=log, stderr=log)
    chosen = tempfile.NamedTemporaryFile(prefix="tally-wayland-chosen-", delete=False)
    chosen.close()
    app = None
    try:
        try:
            desktop.wait_for("weston's socket", lambda: os.path.exists(os.path.join(runtime, socket))
                             or compositor.poll() is not None, 10)
        except AssertionError:
            pass
        if compositor.poll() is not None or not os.path.exists(os.path.join(runtime, socket)):
            print("SKIPPED: weston's X11 back end does not start here; see " + log.name)
            return
        env = {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": os.path.join(runtime, socket)}
        app = desktop.Program(None, program, env)
        window = desktop.accessible_window(app.process.pid)
        # The compositor's window on the X screen takes the keys where the pointer is.
        screen.xdotool("mousemove", 800, 500)
        press(desktop.control(window, "Add Files To List"))
        desktop.type_into_dialog(screen, app.process.pid,
                                 "Add File(s) - Hold Ctrl or Shift to select multiple files", chosen.name)
        files = desktop.control(window, "File(s)")
        try:
            added = desktop.wait_for("the chosen file", lambda: desktop.entries(files), 10)
        except AssertionError:
            added = desktop.entries(files)
        results.check(added == [chosen.name], "the dialog added %r, not %r" % (added, [chosen.name]))
        results.check(app.process.poll() is None, "the window is still running after the dialog")
    finally:
        if app:
            app.close()
        compositor.terminate()
        compositor.wait()
        screen.close()
        os.unlink(chosen.name)


def main():
    desktop.need_tools("weston")
    if not os.path.exists(os.path.join(QT_PLUGINS, "platforms", "libqwayland-generic.so")):
        desktop.skip("qt6-wayland is not installed (tools/install-deps installs it)")
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        desktop.skip("python3-pyatspi is not installed (tools/install-deps installs it)")
    desktop.in_session(sys.argv)
    program, gui_tests = sys.argv[1], sys.argv[2]
    results = desktop.Results()

    runtime = tempfile.mkdtemp(prefix="tally-wayland-")
    os.chmod(runtime, 0o700)
    socket = "tally-wayland-0"
    log = open(os.path.join(runtime, "weston.log"), "w")
    compositor = subprocess.Popen(
        ["weston", "--backend=headless-backend.so", "--socket=" + socket, "--width=1600",
         "--height=1000", "--idle-time=0"],
        env=dict(os.environ, XDG_RUNTIME_DIR=runtime), stdout=log, stderr=log)
    app = None
    try:
        try:
            desktop.wait_for("weston's socket", lambda: os.path.exists(os.path.join(runtime, socket))
                             or compositor.poll() is not None, 10)
        except AssertionError:
            pass
        if compositor.poll() is not None or not os.path.exists(os.path.join(runtime, socket)):
            desktop.skip("weston's headless back end does not start here; see " + log.name)
        env = {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": os.path.join(runtime, socket)}
        app = desktop.Program(None, program, env)
        window = desktop.accessible_window(app.process.pid)
        press(desktop.control(window, "Load Sample/Example Folders"))
        folders = desktop.control(window, "Folder(s)")
        listed = desktop.wait_for("the sample folders", lambda: desktop.entries(folders))
        results.check(len(listed) == 2, "the Folders list holds %r" % listed)

        press(desktop.control(window, "Start Checking"))
        def box():
            return desktop.top_level(app.process.pid, desktop.BOX_TITLE)

        done = desktop.wait_for("the check's message", box)
        results.check("Done." in texts(done), "the box says %r" % texts(done))
        exist = desktop.entries(desktop.control(window, "Results - These exist:"))
        missing = desktop.entries(desktop.control(window, "Results - These do not exist:"))
        results.check(sorted(exist + missing) == sorted(listed),
                      "checked %r into %r and %r" % (listed, exist, missing))
        press([n for n in desktop.below(done) if n.getRoleName() == "push button"][0])
        desktop.wait_for("the message closed", lambda: box() is None)
        results.check(app.process.poll() is None, "the window is still running")
        stderr = app.stderr()
        results.check("qt.qpa" not in stderr and "wayland" not in stderr.lower(),
                      "Qt's Wayland platform complained: " + stderr)

        # The pointer rules: the hourglass pushed at once, the busy rule of the removal
        # gestures, the drag pointer image over the Files list.
        pointer_tests = subprocess.run(
            [gui_tests, "--gtest_filter=WindowPointer.*:MainWindow.StartChecking*:MainWindow.RemovalGestures*:FilesListDragGui*"],
            env=dict(os.environ, XDG_RUNTIME_DIR=runtime, **env), capture_output=True, text=True)
        results.check(pointer_tests.returncode == 0 and "[  PASSED  ]" in pointer_tests.stdout,
                      "the pointer tests on Wayland: " + pointer_tests.stdout[-2000:])
    finally:
        if app:
            app.close()
        compositor.terminate()
        compositor.wait()
    check_dialog_with_a_seat(results, program)
    results.finish()


if __name__ == "__main__":
    main()
