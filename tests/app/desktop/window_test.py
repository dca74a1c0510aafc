"""The window on X screens of several sizes and scales, read by a screen reader's AT-SPI
client and driven with real key presses and clicks.

usage: window_test.py PROGRAM SHOTS_FOLDER
"""
import os
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

LISTS = {"File(s)", "Folder(s)", "Results - These exist:", "Results - These do not exist:"}

# Screens as laptops and desktops set them up: size, Xft.dpi, and the window's size
# where it must be exactly its default one.
SCREENS = [
    (1280, 720, 144, None),  # 150 %
    (1366, 768, 120, None),  # 125 %
    (1600, 1000, 96, (1064, 466)),
]


def overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def check_screen(results, program, shots, width, height, dpi, default):
    where = "%dx%d at %d dpi: " % (width, height, dpi)
    screen = desktop.Screen(width, height, dpi)
    app = desktop.Program(screen, program)
    try:
        window = desktop.accessible_window(app.process.pid)
        found = desktop.controls(window)
        roles = sorted(role for role, _, _ in found)
        results.check(roles == ["list"] * 4 + ["push button"] * 14, where + "roles " + repr(roles))
        names = [name for _, name, _ in found]
        results.check(len(set(names)) == 18, where + "names not distinct: " + repr(names))
        results.check(LISTS <= set(names), where + "list names " + repr(names))
        rects = {name: desktop.extents(node, screen) for _, name, node in found}
        for name, rect in rects.items():
            results.check(screen.inside(rect), where + "%s at %r is off the screen" % (name, rect))
        buttons = [rects[name] for role, name, _ in found if role == "push button"]
        for i, a in enumerate(buttons):
            for b in buttons[i + 1:]:
                results.check(not overlap(a, b), where + "buttons overlap: %r %r" % (a, b))
        ids = screen.windows(desktop.WINDOW_TITLE)
        results.check(len(ids) == 1, where + "one window, not %r" % ids)
        if ids:
            geometry = screen.geometry(ids[0])
            results.check(screen.inside(geometry), where + "window at %r" % (geometry,))
            if default:
                results.check(geometry[2:] == default, where + "window size %r" % (geometry[2:],))
        screen.shot(os.path.join(shots, "window-%dx%d-%ddpi.png" % (width, height, dpi)))
    finally:
        app.close()
        screen.close()


def box_inside(results, screen, what, shot=None):
    """The one message box now shown lies wholly on the screen; it is then answered No."""
    ids = desktop.wait_for(what, lambda: screen.windows(desktop.BOX_TITLE))
    geometry = desktop.wait_for(what + " placed", lambda: screen.geometry(ids[0]))
    results.check(screen.inside(geometry), "%s at %r is off the screen" % (what, geometry))
    if shot:
        screen.shot(shot, ids[0])
    screen.click(geometry)  # its window gets the keys
    screen.key("Escape")
    desktop.wait_for(what + " closed", lambda: not screen.windows(desktop.BOX_TITLE))
    return geometry


def check_boxes(results, program, shots):
    """At 144 dpi the sample question and an overwrite question for a 300-byte path."""
    screen = desktop.Screen(1600, 1000, 144)
    app = desktop.Program(screen, program)
    folder = tempfile.mkdtemp(prefix="tally-box-")
    try:
        window = desktop.accessible_window(app.process.pid)
        screen.click(desktop.extents(desktop.control(window, "Load Sample/Example Files"), screen))
        box_inside(results, screen, "the sample question",
                   os.path.join(shots, "sample-question-1600x1000-144dpi.png"))

        long_path = os.path.join(folder, "d" * 200, "e" * (300 - len(folder) - 200 - 2))
        os.makedirs(os.path.dirname(long_path))
        open(long_path, "w").close()
        screen.click(desktop.extents(desktop.control(window, "Save the results that exist as a text file"), screen))
        desktop.wait_for("the save dialog", lambda: screen.windows("Save"))
        screen.type(long_path)
        screen.key("Return")
        desktop.wait_for("the overwrite question", lambda: screen.windows(desktop.BOX_TITLE))
        box_inside(results, screen, "the overwrite question",
                   os.path.join(shots, "overwrite-question-1600x1000-144dpi.png"))
    finally:
        app.close()
        screen.close()


def check_keyboard(results, program):
    """Delete on the Files list removes the entry clicked, as it does on the Folders list."""
    screen = desktop.Screen(1600, 1000, 96)
    app = desktop.Program(screen, program)
    try:
        window = desktop.accessible_window(app.process.pid)
        screen.click(desktop.extents(desktop.control(window, "Load Sample/Example Files"), screen))
        box_inside(results, screen, "the sample question")
        files = desktop.control(window, "File(s)")
        before = desktop.wait_for("the sample files", lambda: desktop.entries(files))
        samples = os.path.join(os.path.dirname(program), "Samples")
        results.check(all(e.startswith(samples + "/") for e in before),
                      "entries are read as their paths: %r" % before)
        screen.click(desktop.extents(files.getChildAtIndex(2), screen))
        screen.key("Delete")
        after = desktop.wait_for("the removal", lambda: len(desktop.entries(files)) < len(before)
                                 and desktop.entries(files))
        results.check(after == before[:1] + before[2:], "Delete removed %r of %r" % (after, before))
        results.check(window.getRoleName() == "frame", "the window's role is %r" % window.getRoleName())
        results.check("Removed " + before[1] in (files.description or ""),
                      "the removal was told: %r" % files.description)

        # A screen reader selects an entry through the list's table rows; Delete, with the
        # focus on the list, removes it.
        table = files.queryTable()
        results.check(table.nRows == len(after), "the table has %d rows" % table.nRows)
        table.addRowSelection(0)
        desktop.wait_for("the selection", lambda: table.isRowSelected(0))
        screen.key("Delete")
        last = desktop.wait_for("the second removal", lambda: len(desktop.entries(files)) < len(after)
                                and desktop.entries(files))
        results.check(last == after[1:], "Delete after a reader's selection left %r" % last)
    finally:
        app.close()
        screen.close()


def within(inner, outer):
    return (inner[0] >= outer[0] and inner[1] >= outer[1] and
            inner[0] + inner[2] <= outer[0] + outer[2] and inner[1] + inner[3] <= outer[1] + outer[3])


def check_under_openbox(results, program, shots):
    """At 150 % on 1024 x 600 and 1280 x 720, under a real window manager with a panel and
    without one: the window and 20 boxes of each wide kind (Help, the overwrite question)
    wholly inside the work area, frames included; under openbox, closing the window while
    a report is up ends the program."""
    has_openbox = desktop.shutil.which("openbox") is not None
    if not has_openbox:
        print("SKIPPED: openbox is not installed (tools/install-deps installs it)")
    for width, height, managed in ((1024, 600, True), (1280, 720, True), (1280, 720, False)):
        if managed and not has_openbox:
            continue
        where = "%s, %dx%d at 144 dpi: " % ("openbox" if managed else "no window manager", width, height)
        screen = desktop.Screen(width, height, 144)
        manager = desktop.WindowManager(screen) if managed else None
        app = desktop.Program(screen, program)
        folder = tempfile.mkdtemp(prefix="tally-openbox-box-")
        try:
            area = screen.work_area()
            try:
                window = desktop.accessible_window(app.process.pid, 40)
            except AssertionError:
                screen.shot(os.path.join(shots, "no-accessible-tree.png"))
                print("the program %s; its windows %r; stderr: %s" % (
                    "ended with %r" % app.process.poll() if app.process.poll() is not None else "runs",
                    [t.name for t in desktop.top_levels(app.process.pid)], app.stderr()[-2000:]))
                raise
            ids = desktop.wait_for("the window", lambda: screen.windows(desktop.WINDOW_TITLE))
            frame = desktop.wait_for("the window framed", lambda: screen.frame(ids[0])[1] >= 0 and screen.frame(ids[0]))
            results.check(within(frame, area), where + "window at %r, work area %r" % (frame, area))
            rects = {name: desktop.extents(node, screen) for _, name, node in desktop.controls(window)}
            for name, rect in rects.items():
                results.check(within(rect, area), where + "%s at %r is outside the work area" % (name, rect))
            screen.shot(os.path.join(shots, "%s-%dx%d-144dpi.png" % ("openbox" if managed else "bare", width, height)))
            if width != 1280:
                continue

            target = os.path.join(folder, "results-" + "r" * 120 + ".txt")
            with open(target, "w", newline="") as old:
                old.write("old\r\n")

            def one_box(what, open_it):
                # xdotool's mousemove --sync waits for a move: from elsewhere each time.
                screen.xdotool("mousemove", 0, 0)
                open_it()
                box = desktop.wait_for(what, lambda: screen.windows(desktop.BOX_TITLE))[0]
                placed = desktop.wait_for(what + " framed", lambda: screen.frame(box))
                desktop.time.sleep(0.3)  # what the window manager does after mapping
                placed = screen.frame(box)
                results.check(within(placed, area), where + "%s at %r, work area %r" % (what, placed, area))
                if not managed:  # no window manager gives it the keys: a click on its text
                    x, y, _, _ = screen.geometry(box)
                    screen.xdotool("mousemove", "--sync", x + 12, y + 12)
                    screen.xdotool("click", 1)
                screen.key("Escape")
                desktop.wait_for(what + " closed", lambda: not screen.windows(desktop.BOX_TITLE))

            help_button = rects["Help"]
            save_button = rects["Save the results that exist as a text file"]
            for i in range(20):
                one_box("Help box %d" % (i + 1), lambda: screen.click(help_button))

            def overwrite():
                screen.click(save_button)
                desktop.type_into_dialog(screen, app.process.pid, "Save", target)
            for i in range(20):
                one_box("overwrite question %d" % (i + 1), overwrite)
                with open(target, newline="") as kept:
                    content = kept.read()
                results.check(content == "old\r\n", where + "No kept the file: %r after %d" % (content, i + 1))
                if content != "old\r\n":
                    break
            if not managed:
                continue

            # A report up (a list file that is no regular file), then the window's close
            # button in openbox's frame: the program ends.
            fifo = os.path.join(folder, "fifo")
            os.mkfifo(fifo)
            screen.click(rects["Load File List From Text File"])
            desktop.type_into_dialog(screen, app.process.pid,
                                     "Load List(s) - Hold Ctrl to select multiple list files", fifo)
            desktop.wait_for("the report", lambda: screen.windows("Application Error"))
            frame = screen.frame(ids[0])
            screen.xdotool("mousemove", "--sync", frame[0] + frame[2] - 12, frame[1] + 12)
            screen.xdotool("click", 1)
            try:
                desktop.wait_for("the program's end", lambda: app.process.poll() is not None, 10)
                results.check(app.process.returncode == 0, where + "ended with %r" % app.process.returncode)
            except AssertionError:
                screen.shot(os.path.join(shots, "openbox-close-during-report.png"))
                results.check(False, where + "closing the window while a report is up did not end the program")
        finally:
            app.close()
            if manager:
                manager.close()
            screen.close()
            desktop.shutil.rmtree(folder, ignore_errors=True)


def main():
    desktop.need_tools("Xvfb", "xdotool", "xrdb")
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        desktop.skip("python3-pyatspi is not installed (tools/install-deps installs it)")
    desktop.in_session(sys.argv)
    program, shots = sys.argv[1], sys.argv[2]
    os.makedirs(shots, exist_ok=True)
    results = desktop.Results()
    for width, height, dpi, default in SCREENS:
        check_screen(results, program, shots, width, height, dpi, default)
    check_boxes(results, program, shots)
    check_keyboard(results, program)
    check_under_openbox(results, program, shots)
    results.finish()


if __name__ == "__main__":
    main()
