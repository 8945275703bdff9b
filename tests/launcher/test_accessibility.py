#!/usr/bin/python3
"""The launcher as a screen reader sees it: the real program on a private X
server, with a private session bus and accessibility bus, read and driven
through AT-SPI as a screen reader does. Stub programs first in PATH record
what they are started with.

    test_accessibility.py LAUNCHER DATA_DIR   (DISPLAY must be set)
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

LAUNCHER = DATA_DIR = None
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

NAMES = ["Play", "Setup", "Updates", "Readme", "FAQ", "Uninstall", "Ombrix", "Vorn", "Yvrel",
         "Quit"]
TOOLTIPS = {
    "Play": "Start the game with the options from the dialog",
    "Setup": "Open the options dialog",
    "Quit": "Quit the launcher",
}
# The buttons' rectangles in the backdrop at scale 1: x, y, width, height.
RECTANGLES = {"Play": (48, 102, 170, 48), "Readme": (341, 102, 170, 48),
              "Vorn": (251, 310, 57, 57), "Quit": (410, 385, 120, 33)}
# Each text and number field of the options dialog and the label it has.
FIELD_LABELS = {"Specify path to libGlide.so:", "Configuration file:", "Frame rate cap:",
                "Rock'n'Ride port:", "CD-ROM path:", "Joystick dead zone:", "GameSpy file:"}

pyatspi = GLib = None
bus_processes = []


def start_buses(root):
    """A session bus of our own, and the accessibility bus launcher on it."""
    global pyatspi, GLib
    session = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    bus_processes.append(session)
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = session.stdout.readline().strip()
    os.environ["GSETTINGS_BACKEND"] = "memory"
    os.environ.pop("NO_AT_BRIDGE", None)
    with open(os.path.join(root, "bus.log"), "w") as log:
        bus_processes.append(subprocess.Popen([BUS_LAUNCHER, "--launch-immediately", "--a11y=1"],
                                              stdout=log, stderr=log))
    for _ in range(500):
        owned = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                               capture_output=True).returncode == 0
        if owned:
            break
        time.sleep(0.01)
    import pyatspi as atspi  # after the buses: it connects to them once
    from gi.repository import GLib as glib
    pyatspi, GLib = atspi, glib


def stop_buses():
    for process in reversed(bus_processes):
        process.terminate()
        process.wait()


def write_stub(path, log, status=0, extra=""):
    with open(path, "w") as f:
        f.write("#!/bin/sh\nline=\nfor a in \"$@\"; do line=\"$line<$a> \"; done\n"
                f"printf '%s\\n' \"$line\" >> '{log}'\n{extra}\nexit {status}\n")
    os.chmod(path, 0o755)


def pump(seconds):
    """Turns the client's main loop, which delivers the events."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if not context.iteration(False):
            time.sleep(0.005)


def wait_for(condition, seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            value = condition()
        except Exception:  # the tree changes under the reader
            value = None
        if value:
            return value
        pump(0.02)
    return None


def descendants(accessible):
    for child in accessible:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def has_state(accessible, state):
    return accessible.getState().contains(state)


def related(accessible, relation_type):
    return [relation.getTarget(i) for relation in accessible.getRelationSet()
            if relation.getRelationType() == relation_type for i in range(relation.getNTargets())]


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True,
                          timeout=15).stdout.strip()


class Launcher:
    """The launcher in a sandbox of its own, and its accessible application."""

    def __init__(self):
        self.root = tempfile.mkdtemp()
        self.home = os.path.join(self.root, "home")
        self.bin = os.path.join(self.root, "bin")
        self.game_log = os.path.join(self.root, "game.log")
        os.makedirs(self.home)
        os.makedirs(self.bin)
        write_stub(os.path.join(self.bin, "tharnax"), self.game_log)
        env = dict(os.environ, HOME=self.home, PATH=self.bin + ":/usr/bin:/bin",
                   THARNAX_DATA=DATA_DIR, THARNAX_SCALE="1", GTK_MODULES="gail:atk-bridge")
        env.pop("GDK_SCALE", None)
        self.process = subprocess.Popen([LAUNCHER], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True)
        self.app = wait_for(self.find_app)
        assert self.app, "the launcher does not show on the accessibility bus"

    def find_app(self):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def window(self, name, role=None):
        for window in self.app:
            if window is not None and window.name == name and has_state(
                    window, pyatspi.STATE_SHOWING) and (role is None or window.getRole() == role):
                return window
        return None

    def buttons(self):
        def ten_buttons():
            window = self.window("Tharnax")
            panel = window[0] if window and window.childCount == 1 else None
            return list(panel) if panel and panel.childCount == 10 else None
        buttons = wait_for(ten_buttons)
        assert buttons, "the backdrop does not hold ten buttons"
        return buttons

    def button(self, name):
        return self.buttons()[NAMES.index(name)]

    def click(self, accessible):
        action = accessible.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        assert "click" in names, names
        action.doAction(names.index("click"))

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.process.stderr.close()
        shutil.rmtree(self.root, ignore_errors=True)


class Accessibility(unittest.TestCase):
    def setUp(self):
        # pyatspi calls what its own library has since renamed.
        warnings.filterwarnings("ignore", category=DeprecationWarning)
        self.launcher = Launcher()

    def tearDown(self):
        self.launcher.end()

    def test_the_backdrop_holds_ten_push_buttons_as_painted(self):
        buttons = self.launcher.buttons()
        panel = buttons[0].parent
        panel_x, panel_y, _, _ = panel.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        self.assertEqual([b.name for b in buttons], NAMES)
        for index, b in enumerate(buttons):
            with self.subTest(button=b.name):
                self.assertEqual(b.getRole(), pyatspi.ROLE_PUSH_BUTTON)
                self.assertEqual(b.getIndexInParent(), index)
                self.assertTrue(b.description)
                if b.name in TOOLTIPS:
                    self.assertEqual(b.description, TOOLTIPS[b.name])
                for state in (pyatspi.STATE_FOCUSABLE, pyatspi.STATE_SHOWING,
                              pyatspi.STATE_VISIBLE, pyatspi.STATE_ENABLED):
                    self.assertTrue(has_state(b, state), state)
                action = b.queryAction()
                self.assertEqual([action.getName(i) for i in range(action.nActions)], ["click"])
                x, y, width, height = b.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                if b.name in RECTANGLES:
                    self.assertEqual((x - panel_x, y - panel_y, width, height),
                                     RECTANGLES[b.name])
        # The keyboard's focus is on the backdrop, and so on its first button.
        self.assertTrue(wait_for(lambda: has_state(buttons[0], pyatspi.STATE_FOCUSED)))
        self.assertEqual([b.name for b in buttons if has_state(b, pyatspi.STATE_FOCUSED)],
                         ["Play"])

    def test_tab_and_the_arrows_move_the_accessible_focus(self):
        buttons = self.launcher.buttons()
        wait_for(lambda: has_state(buttons[0], pyatspi.STATE_FOCUSED))
        focused = []

        def on_focus(event):
            if event.detail1 == 1 and event.source.getRole() == pyatspi.ROLE_PUSH_BUTTON:
                focused.append(event.source.name)
        pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
        try:
            window = xdotool("search", "--onlyvisible", "--name", "^Tharnax$")
            xdotool("windowfocus", "--sync", window)
            pump(0.3)  # the launcher hears of the listener, and the window has the focus
            focused.clear()
            # A reader listens, and has said where the focus is: the first key moves it.
            for key, expected in (("Tab", ["Setup"]), ("Right", ["Setup", "FAQ"]),
                                  ("shift+Tab", ["Setup", "FAQ", "Readme"])):
                xdotool("key", "--clearmodifiers", key)
                self.assertTrue(wait_for(lambda: focused == expected, 5), (key, focused))
        finally:
            pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
        self.assertEqual([b.name for b in buttons if has_state(b, pyatspi.STATE_FOCUSED)],
                         ["Readme"])

    def test_click_on_play_shows_an_alert_when_the_game_ends_at_once_then_starts_it(self):
        launcher = self.launcher
        game = os.path.join(launcher.bin, "tharnax")
        write_stub(game, launcher.game_log, 127, "echo 'cannot open libfoo.so.1' >&2")
        launcher.click(launcher.button("Play"))
        alert = wait_for(lambda: launcher.window("Tharnax Message", pyatspi.ROLE_ALERT))
        self.assertTrue(alert, "no alert")
        texts = related(alert, pyatspi.RELATION_DESCRIBED_BY)
        self.assertEqual(len(texts), 1)
        self.assertEqual(texts[0].getRole(), pyatspi.ROLE_LABEL)
        self.assertIn("Tharnax ended at once (status 127).", texts[0].name)
        self.assertIn("cannot open libfoo.so.1", texts[0].name)
        ok = [d for d in descendants(alert) if d.getRole() == pyatspi.ROLE_PUSH_BUTTON]
        self.assertEqual([b.name for b in ok], ["OK"])
        launcher.click(ok[0])
        self.assertTrue(wait_for(lambda: not launcher.window("Tharnax Message")))

        write_stub(game, launcher.game_log)
        launcher.click(launcher.button("Play"))
        self.assertEqual(launcher.process.wait(10), 0, launcher.process.stderr.read())
        with open(launcher.game_log) as f:
            self.assertEqual(f.read(), "<--rend_glide> \n<--rend_glide> \n")

    def test_the_buttons_wait_for_an_open_dialog(self):
        """While the options dialog or a question is open, the buttons are not
        enabled and their action does nothing: the reader cannot quit, play or
        uninstall around the dialog. (The bridge answers an action before it
        runs it, so what shows that the refused clicks would have run by then
        is a later click that does run.)"""
        launcher = self.launcher
        buttons = {b.name: b for b in launcher.buttons()}

        def enabled(button):
            return has_state(button, pyatspi.STATE_ENABLED)

        for opener, window, role in (("Setup", "Tharnax Options", pyatspi.ROLE_DIALOG),
                                     ("Uninstall", "Tharnax Question", pyatspi.ROLE_DIALOG)):
            with self.subTest(dialog=window):
                launcher.click(buttons[opener])
                dialog = wait_for(lambda: launcher.window(window, role))
                self.assertTrue(dialog, "no " + window)
                self.assertTrue(wait_for(lambda: not enabled(buttons["Quit"])))
                for name in ("Quit", "Play", "Uninstall", "Setup"):
                    self.assertFalse(enabled(buttons[name]), name)
                    self.assertFalse(has_state(buttons[name], pyatspi.STATE_SENSITIVE), name)
                    launcher.click(buttons[name])
                # Closed with its default answer: Cancel, No.
                cancel = [d for d in descendants(dialog)
                          if d.getRole() == pyatspi.ROLE_PUSH_BUTTON and d.name in ("Cancel", "No")]
                self.assertEqual(len(cancel), 1)
                launcher.click(cancel[0])
                self.assertTrue(wait_for(lambda: not launcher.window(window)))
                self.assertTrue(wait_for(lambda: enabled(buttons["Quit"])))
        launcher.click(buttons["Setup"])
        self.assertTrue(wait_for(lambda: launcher.window("Tharnax Options")))
        self.assertIsNone(launcher.process.poll(), "the launcher ended under a dialog")
        self.assertFalse(os.path.exists(launcher.game_log), "the game started under a dialog")

    def test_every_field_of_the_options_is_labelled(self):
        launcher = self.launcher
        launcher.click(launcher.button("Setup"))
        dialog = wait_for(lambda: launcher.window("Tharnax Options", pyatspi.ROLE_DIALOG))
        self.assertTrue(dialog, "no options dialog")
        fields = [d for d in descendants(dialog)
                  if d.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_SPIN_BUTTON)]
        labels = set()
        for field in fields:
            by = related(field, pyatspi.RELATION_LABELLED_BY)
            self.assertEqual(len(by), 1, [f.name for f in by])
            labels.add(by[0].name)
            back = related(by[0], pyatspi.RELATION_LABEL_FOR)
            self.assertTrue(any(f == field for f in back), by[0].name)
        self.assertEqual(labels, FIELD_LABELS)
        self.assertEqual(len(fields), len(FIELD_LABELS))

    def test_the_options_are_read_as_they_are_seen_with_their_labels(self):
        """A reader goes through the options in the order they are seen, and
        hears the renderer's choices and the mode's under their labels."""
        launcher = self.launcher
        launcher.click(launcher.button("Setup"))
        dialog = wait_for(lambda: launcher.window("Tharnax Options", pyatspi.ROLE_DIALOG))
        self.assertTrue(dialog, "no options dialog")
        kinds = {pyatspi.ROLE_TEXT: "<text>", pyatspi.ROLE_SPIN_BUTTON: "<spin>"}
        controls = [d for d in descendants(dialog) if d.getRole() in (
            pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_PUSH_BUTTON,
            pyatspi.ROLE_TEXT, pyatspi.ROLE_SPIN_BUTTON)]
        self.assertEqual([kinds.get(c.getRole(), c.name) for c in controls], OPTIONS_IN_ORDER)
        by_name = {c.name: c for c in controls}
        for choices, label in ((("Glide", "OpenGL"), "Renderer:"),
                               (("Play the game", "Run a dedicated server"), "Start")):
            for choice in choices:
                with self.subTest(choice=choice):
                    by = related(by_name[choice], pyatspi.RELATION_LABELLED_BY)
                    self.assertEqual([b.name for b in by], [label])
                    self.assertIn(choice, [t.name for t in related(by[0],
                                                                   pyatspi.RELATION_LABEL_FOR)])


# The options dialog's controls in the order they are seen: top to bottom,
# left to right, group by group; text and number fields by their kind.
OPTIONS_IN_ORDER = [
    "Play the game", "Run a dedicated server",
    "Glide", "OpenGL", "Specify path to libGlide.so:", "<text>", "Windowed", "OpenGL fog",
    "No multitexturing", "No packed pixels",
    "<text>", "<spin>",
    "No sound", "Skip the intro", "Don't use the CD-ROM", "Don't grab the mouse",
    "Rock'n'Ride port:", "<spin>", "CD-ROM path:", "<text>", "Joystick dead zone:", "<spin>",
    "GameSpy file:", "<text>",
    "Cancel", "OK"]


def main():
    global LAUNCHER, DATA_DIR
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    LAUNCHER, DATA_DIR = sys.argv[1], sys.argv[2]
    del sys.argv[1:3]
    # A stray launcher never outlives the test.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    root = tempfile.mkdtemp()
    start_buses(root)
    try:
        unittest.main(verbosity=2)
    finally:
        stop_buses()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
