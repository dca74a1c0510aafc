"""The real window on a real X server, driven as a user drives it.

Starts Xvfb at a given size and Xft.dpi, the window program with a home of its own, and
reads the window through AT-SPI, as a screen reader does; presses keys and clicks with
xdotool (real X input). Tests built on it exit with 77 (skipped) when a tool is missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
APP_NAME = "Lorvane Tally Desk"
WINDOW_TITLE = "Lorvane Tally Desk for Marked Path Lists"
BOX_TITLE = "Lorvane Tally Desk for Marked Path"


def skip(message):
    print("SKIPPED: " + message)
    sys.exit(SKIP)


def need_tools(*tools):
    missing = [t for t in tools if not shutil.which(t)]
    if missing:
        skip("not installed: " + ", ".join(missing) + " (tools/install-deps installs them)")


def in_session(argv):
    """Runs this script again inside a D-Bus session with the accessibility bus, once."""
    if os.environ.get("TALLY_DESKTOP_SESSION"):
        return
    need_tools("dbus-run-session")
    launcher = "/usr/libexec/at-spi-bus-launcher"
    if not os.path.exists(launcher):
        skip("at-spi2-core is not installed (tools/install-deps installs it)")
    env = dict(os.environ, TALLY_DESKTOP_SESSION="1")
    # The window connects to the accessibility bus as it starts: wait until the launcher
    # answers for it, or a loaded machine starts the window first.
    script = ("%s --launch-immediately & launcher=$!; "
              "for i in $(seq 100); do dbus-send --session --print-reply --dest=org.a11y.Bus "
              "/org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break; sleep 0.1; done; "
              "\"$@\"; status=$?; kill $launcher 2>/dev/null; exit $status") % launcher
    sys.exit(subprocess.call(["dbus-run-session", "--", "sh", "-c", script, "sh",
                              sys.executable] + argv, env=env))


def wait_for(what, probe, timeout=20.0):
    end = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.1)


class Screen:
    """An Xvfb server of its own, `width` x `height` at `dpi` (Xft.dpi, as desktops set it)."""

    def __init__(self, width, height, dpi):
        self.width, self.height, self.dpi = width, height, dpi
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % (width, height),
             "-nolisten", "tcp", "-noreset"], pass_fds=[write],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as number:
            self.display = ":" + number.readline().strip()
        subprocess.run(["xrdb", "-nocpp", "-merge"], input=("Xft.dpi: %d\n" % dpi).encode(),
                       env=self.env(), check=True)

    def env(self, **more):
        return dict(os.environ, DISPLAY=self.display, **more)

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env(),
                              capture_output=True, text=True).stdout

    def windows(self, title):
        """The ids of the mapped windows titled exactly `title`."""
        return self.xdotool("search", "--onlyvisible", "--name", "^%s$" % title).split()

    def geometry(self, window):
        """(x, y, width, height) of an X window."""
        values = {}
        for line in self.xdotool("getwindowgeometry", "--shell", window).splitlines():
            key, _, value = line.partition("=")
            values[key] = int(value) if value.lstrip("-").isdigit() else value
        return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]

    def click(self, rect):
        x, y, w, h = rect
        self.xdotool("mousemove", "--sync", x + w // 2, y + h // 2)
        self.xdotool("click", 1)

    def key(self, *keys):
        for k in keys:
            self.xdotool("key", k)

    def type(self, text):
        self.xdotool("type", "--delay", 5, text)

    def inside(self, rect):
        x, y, w, h = rect
        return x >= 0 and y >= 0 and x + w <= self.width and y + h <= self.height

    def shot(self, path, window=None):
        """A screenshot of the screen or of one window, to look at; left out where xwd or
        ImageMagick is missing. (Without a window manager a dialog shows black in a shot
        of the whole screen.)"""
        if shutil.which("xwd") and shutil.which("convert"):
            which = ["-id", str(window)] if window else ["-root"]
            dump = subprocess.run(["xwd", "-silent"] + which, env=self.env(), capture_output=True)
            subprocess.run(["convert", "xwd:-", path], input=dump.stdout)

    def work_area(self):
        """(x, y, width, height) of the work area a window manager sets, or the screen."""
        out = subprocess.run(["xprop", "-root", "_NET_WORKAREA"], env=self.env(),
                             capture_output=True, text=True).stdout
        numbers = [int(n) for n in out.partition("=")[2].replace(",", " ").split()]
        return tuple(numbers[:4]) if len(numbers) >= 4 else (0, 0, self.width, self.height)

    def frame(self, window):
        """(x, y, width, height) of an X window with the frame a window manager drew."""
        info = subprocess.run(["xwininfo", "-id", str(window)], env=self.env(),
                              capture_output=True, text=True).stdout
        values = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        x, y = int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])
        w, h = int(values["Width"]), int(values["Height"])
        extents = subprocess.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"], env=self.env(),
                                 capture_output=True, text=True).stdout
        numbers = [int(n) for n in extents.partition("=")[2].replace(",", " ").split()]
        left, right, top, bottom = numbers if len(numbers) == 4 else (0, 0, 0, 0)
        return x - left, y - top, w + left + right, h + top + bottom

    def close(self):
        self.server.terminate()
        self.server.wait()


class WindowManager:
    """openbox on `screen`, with a configuration of its own that keeps `panel` pixels at the
    bottom of the screen out of the work area, as a panel does."""

    def __init__(self, screen, panel=40):
        self.folder = tempfile.mkdtemp(prefix="tally-openbox-")
        with open("/etc/xdg/openbox/rc.xml") as base:
            rc = base.read()
        margins = "<margins>\n  <top>0</top>\n  <bottom>0</bottom>"
        if margins not in rc:
            raise AssertionError("openbox's rc.xml has no margins to set")
        rc = rc.replace(margins, margins.replace("<bottom>0", "<bottom>%d" % panel))
        config = os.path.join(self.folder, "rc.xml")
        with open(config, "w") as out:
            out.write(rc)
        self.process = subprocess.Popen(["openbox", "--sm-disable", "--config-file", config],
                                        env=screen.env(HOME=self.folder), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        wait_for("openbox's work area", lambda: screen.work_area()[3] == screen.height - panel)

    def close(self):
        self.process.terminate()
        self.process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


class Program:
    """The window program on `screen`, with a home and settings of its own; the shell's
    "open" is a script that only notes what it was asked to open."""

    def __init__(self, screen, program, env=None):
        self.home = tempfile.mkdtemp(prefix="tally-desktop-")
        tools = os.path.join(self.home, "bin")
        os.makedirs(tools)
        with open(os.path.join(tools, "xdg-open"), "w") as opener:
            opener.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$HOME/opened\"\n")
        os.chmod(os.path.join(tools, "xdg-open"), 0o755)
        base = screen.env() if screen else {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        base.update(HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                    XDG_RUNTIME_DIR=self.home, PATH=tools + ":" + os.environ["PATH"],
                    QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        os.chmod(self.home, 0o700)
        base.update(env or {})
        self.process = subprocess.Popen([program], env=base, stdout=subprocess.DEVNULL,
                                        stderr=open(os.path.join(self.home, "stderr"), "w"))

    def stderr(self):
        with open(os.path.join(self.home, "stderr")) as text:
            return text.read()

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()
        shutil.rmtree(self.home, ignore_errors=True)


def top_levels(pid):
    """The accessible top-level windows of the program with process id `pid`."""
    import pyatspi
    found = []
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:  # an application that went away meanwhile
            continue
        found += [w for w in (app.getChildAtIndex(k) for k in range(app.childCount)) if w is not None]
    return found


def top_level(pid, title):
    """The program's accessible top-level window of that title, or None."""
    return next((w for w in top_levels(pid) if w.name == title), None)


def below(node):
    """The node and everything below it."""
    found = [node]
    for k in range(node.childCount):
        found += below(node.getChildAtIndex(k))
    return found


def type_into_dialog(screen, pid, title, text):
    """Types `text` into the file dialog titled `title` once its name field has the
    keyboard, and presses Return once the whole text is there."""
    import pyatspi
    try:
        dialog = wait_for("the dialog " + title, lambda: top_level(pid, title))
    except AssertionError:
        # Whether the dialog never came or only its accessible object did not.
        shown = [screen.xdotool("getwindowname", w).strip()
                 for w in screen.xdotool("search", "--onlyvisible", "--name", ".").split()]
        print("the program's accessible windows: %r; the screen's: %r" % (
            [w.name for w in top_levels(pid)], shown))
        raise

    def name_field():
        try:
            return next((n for n in below(dialog) if n.getRoleName() == "text"
                         and n.getState().contains(pyatspi.STATE_FOCUSED)), None)
        except Exception:  # the dialog's children change while it fills its views
            return None

    field = wait_for("the name field of " + title, name_field)
    screen.type(text)
    wait_for("the typed name", lambda: field.queryText().getText(0, -1) == text)
    screen.key("Return")


def accessible_window(pid, timeout=20.0):
    """The window's top-level accessible object, once its 18 controls are there."""
    def find():
        window = top_level(pid, WINDOW_TITLE)
        return window if window is not None and window.childCount == 18 else None

    return wait_for("the window's accessible tree", find, timeout)


def extents(node, screen):
    """Where a control is on `screen`, in the screen's pixels. Qt 6.4 tells AT-SPI its
    device-independent pixels, which Xft.dpi scales by dpi / 96 on X."""
    import pyatspi
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    scale = screen.dpi / 96.0
    left, top = round(e.x * scale), round(e.y * scale)
    return left, top, round((e.x + e.width) * scale) - left, round((e.y + e.height) * scale) - top


def controls(window):
    """Every control of the window: (role, name, node)."""
    found = []
    for k in range(window.childCount):
        node = window.getChildAtIndex(k)
        found.append((node.getRoleName(), node.name, node))
    return found


def control(window, name):
    for role, own, node in controls(window):
        if own == name:
            return node
    raise AssertionError("no control named " + name)


def entries(listNode):
    """The names of a list's entries (its children after the column header)."""
    return [listNode.getChildAtIndex(k).name for k in range(1, listNode.childCount)]


class Results:
    """Collects failed checks, so that one run reports all of them."""

    def __init__(self):
        self.failed = 0
        self.passed = 0

    def check(self, condition, what):
        if condition:
            self.passed += 1
        else:
            self.failed += 1
            print("FAILED: " + what)

    def finish(self):
        print("%d passed, %d failed" % (self.passed, self.failed))
        sys.exit(1 if self.failed else 0)
