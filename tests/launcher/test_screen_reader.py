#!/usr/bin/python3
"""The launcher with a real screen reader, driven by keys alone: Orca on a
private X server with a window manager (openbox), private session and
accessibility buses, speaking through speech-dispatcher and espeak-ng into a
file (ALSA's file plugin: no sound device is needed). What Orca says is read
from its debug log. Stub programs first in PATH record what they are started
with.

    test_screen_reader.py LAUNCHER   (DISPLAY must be set)

The launcher finds its interface, pictures and catalogues beside itself.
"""

import gettext
import os
import pty
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import tty
import unittest

from test_accessibility import start_buses, stop_buses, write_stub, xdotool

LAUNCHER = None
SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
# The programs and the Debian packages they come in.
PROGRAMS = {"orca": "orca", "openbox": "openbox", "speech-dispatcher": "speech-dispatcher",
            "/usr/lib/speech-dispatcher-modules/sd_espeak-ng": "speech-dispatcher-espeak-ng",
            "xprop": "x11-utils", "xdotool": "xdotool"}
# Each text and number field of the options dialog and the label it is read with.
FIELD_LABELS = {"Specify path to libGlide.so:", "Configuration file:", "Frame rate cap:",
                "Rock'n'Ride port:", "CD-ROM path:", "Joystick dead zone:", "GameSpy file:"}
# Every switch on, so that every field can be reached.
ALL_SWITCHES_ON = "[tharnax]\nrocknride=y\ncdrom=y\ndeadzone=y\ngspyfile=y\ngllibrary=y\n"
SPEECH_WAIT = 10  # seconds for Orca to say what a key brings
FAILED_STARTS = 8
OPENBOX_CONFIG = "/etc/xdg/openbox/rc.xml"

# An entry of Orca's debug log begins with its time.
LOG_ENTRY = re.compile(r"^\d\d:\d\d:\d\d\.\d+ - ", re.M)
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*)'\s*(\{.*\})?\s*$", re.S)

session_root = None
processes = []  # the screen reader's
window_manager = None
speech = None


class Speech:
    """What Orca says, in order, from its debug log. Orca buffers the log
    unless it is a terminal, so it writes to a pseudo-terminal, read here
    as it comes."""

    def __init__(self):
        self.master, self.terminal = pty.openpty()
        tty.setraw(self.terminal)
        self.path = os.ttyname(self.terminal)
        self.utterances = []
        self.lock = threading.Lock()
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        pending = ""
        while True:
            try:
                chunk = os.read(self.master, 65536).decode("utf-8", "replace")
            except OSError:
                return
            # An entry is whole once the next one begins.
            entries = LOG_ENTRY.split(pending + chunk)
            pending = entries.pop()
            with self.lock:
                for entry in entries:
                    match = SPOKEN.match(entry)
                    if match:
                        self.utterances.append(match.group(1).strip())

    def mark(self):
        with self.lock:
            return len(self.utterances)

    def since(self, mark):
        with self.lock:
            return self.utterances[mark:]

    def wait_for(self, mark, *texts, seconds=SPEECH_WAIT):
        """Everything said since mark once each text has been said, in this
        order, each within an utterance; None after seconds."""
        end = time.monotonic() + seconds
        while True:
            said = self.since(mark)
            if follows(said, texts) is not None:
                return said
            if time.monotonic() > end:
                return None
            time.sleep(0.02)


def follows(said, texts):
    """The index after the utterance that holds the last of texts, found in
    order, or None."""
    at = 0
    for text in texts:
        while at < len(said) and text not in said[at]:
            at += 1
        if at == len(said):
            return None
        at += 1
    return at


def wait_for_window(name):
    """The id of the visible window so named, once it shows."""
    ids = []

    def shown():
        ids[:] = xdotool("search", "--onlyvisible", "--name", name).split()
        return ids
    assert wait_until(shown), name
    return ids[0]


def said_after_echo(said, key):
    """What was said after Orca's echo of key."""
    return said[said.index(key) + 1:] if key in said else []


def said_for_key(said, key, text):
    """What was said for the press of key that brought text: from its echo
    to the next one."""
    at = next(i for i, utterance in enumerate(said) if text in utterance)
    begin = max((i for i in range(at) if said[i] == key), default=0)
    end = next((i for i in range(at, len(said)) if said[i] == key), len(said))
    return said[begin + 1:end]


def painted_words(language):
    """Each button's painted word, in the table's order: what the picture
    painter (tools/make-pixmaps) paints on a plaque or the power button, its
    name in the language's catalogue in capitals; None for a name on a crest
    or the seal, painted alike in every language."""
    with open(os.path.join(SOURCE_DIR, "tools", "make-pixmaps"), encoding="utf-8") as f:
        kinds = dict(re.findall(r'^    "(\w+)": "(\w+)",$', f.read(), re.M))
    with open(os.path.join(SOURCE_DIR, "launcher", "core", "buttons.cpp"), encoding="utf-8") as f:
        rows = re.findall(r'\.pictures = "(\w+)",.*?\.name = (?:N_\()?"([^"]+)"', f.read(), re.S)
    assert len(rows) == 10 and set(kinds) >= {pictures for pictures, _ in rows}, \
        "the painter's kinds or the buttons are not found"
    catalogue = gettext.translation("tharnaxlaunch", languages=[language],
                                    localedir=os.path.join(os.path.dirname(LAUNCHER), "locale"))
    return [catalogue.gettext(name).upper() if kinds[pictures] in ("plaque", "power") else None
            for pictures, name in rows]


def wait_until(condition, seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.02)
    return condition()


def check_programs():
    missing = sorted({package for program, package in PROGRAMS.items()
                      if not shutil.which(program)})
    if missing:
        sys.exit("test_screen_reader: missing Debian packages (make test installs them): "
                 + " ".join(missing))


def window_manager_check():
    return subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True,
                          text=True).stdout


def start_window_manager(focus_new=True):
    """openbox as Debian sets it up, or (focus_new False) one that leaves the
    focus of a new window to the program; it replaces the one running."""
    global window_manager
    with open(OPENBOX_CONFIG) as f:
        config = f.read().replace("<focusNew>yes</focusNew>",
                                  "<focusNew>%s</focusNew>" % ("yes" if focus_new else "no"))
    path = os.path.join(session_root, "openbox-%s.xml" % ("yes" if focus_new else "no"))
    with open(path, "w") as f:
        f.write(config)
    before = window_manager_check()
    with open(os.path.join(session_root, "openbox.log"), "a") as log:
        replacing = window_manager
        window_manager = subprocess.Popen(["openbox", "--replace", "--sm-disable",
                                           "--config-file", path], stdout=log, stderr=log)
    assert wait_until(lambda: "window id" in window_manager_check() and
                      window_manager_check() != before), "openbox does not start"
    if replacing:
        replacing.wait(10)


def start_screen_reader():
    """speech-dispatcher with espeak-ng speaking into a file, and Orca."""
    global speech
    home = os.path.join(session_root, "reader")
    config = os.path.join(home, ".config")
    runtime = os.path.join(session_root, "runtime")
    os.makedirs(os.path.join(config, "speech-dispatcher"))
    os.makedirs(runtime, 0o700)
    sound = os.path.join(session_root, "speech.raw")
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write('pcm.!default { type file; slave.pcm "null"; file "%s"; format "raw" }\n' % sound)
    with open(os.path.join(config, "speech-dispatcher", "speechd.conf"), "w") as f:
        f.write('AudioOutputMethod "alsa"\n'
                'AddModule "espeak-ng" "sd_espeak-ng" '
                '"/etc/speech-dispatcher/modules/espeak-ng.conf"\n'
                'DefaultModule espeak-ng\n')
    # Orca and the launcher speak English unless a test says otherwise.
    os.environ.update(HOME=home, XDG_CONFIG_HOME=config, XDG_RUNTIME_DIR=runtime,
                      LANG="C.UTF-8")
    for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
        os.environ.pop(name, None)
    with open(os.path.join(session_root, "reader.log"), "w") as log:
        processes.append(subprocess.Popen(["speech-dispatcher", "--run-single", "--timeout", "0"],
                                          stdout=log, stderr=log))
        socket = os.path.join(runtime, "speech-dispatcher", "speechd.sock")
        assert wait_until(lambda: os.path.exists(socket)), "speech-dispatcher does not start"
        speech = Speech()
        processes.append(subprocess.Popen(["orca", "--debug-file", speech.path,
                                           "-u", os.path.join(home, "orca")],
                                          stdout=log, stderr=log))
    assert speech.wait_for(0, "Screen reader on", seconds=30), "Orca does not speak"
    assert wait_until(lambda: os.path.exists(sound) and os.path.getsize(sound) > 0), \
        "no speech reaches the sound file"


def stop_screen_reader():
    for process in reversed(processes + [window_manager]):
        if process is None:
            continue
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Launcher:
    """The launcher in a sandbox of its own, on the screen reader's desktop."""

    def __init__(self, game_status=0, settings=None, language=None):
        self.root = tempfile.mkdtemp()
        self.home = os.path.join(self.root, "home")
        self.bin = os.path.join(self.root, "bin")
        self.game_log = os.path.join(self.root, "game.log")
        self.uninstall_log = os.path.join(self.root, "uninstall.log")
        prefs = os.path.join(self.home, ".vorn", "tharnax")
        os.makedirs(prefs)
        os.makedirs(self.bin)
        if settings:
            with open(os.path.join(prefs, ".tharnaxlaunch"), "w") as f:
                f.write(settings)
        write_stub(os.path.join(self.bin, "tharnax"), self.game_log, game_status,
                   "echo 'cannot open libfoo.so.1' >&2")
        write_stub(os.path.join(self.bin, "uninstall"), self.uninstall_log)
        env = dict(os.environ, HOME=self.home, PATH=self.bin + ":/usr/bin:/bin",
                   THARNAX_SCALE="1", GTK_MODULES="gail:atk-bridge")
        for name in ("GDK_SCALE", "THARNAX_DATA"):
            env.pop(name, None)
        if language:
            env.update(LANGUAGE=language)
        self.mark = speech.mark()
        self.errors = open(os.path.join(self.root, "stderr"), "w+")
        self.process = subprocess.Popen([LAUNCHER], env=env, stdout=subprocess.DEVNULL,
                                        stderr=self.errors)

    def key(self, name):
        """A key the player presses; returns the mark of what is said from then on."""
        mark = speech.mark()
        xdotool("key", "--clearmodifiers", name)
        return mark

    def focused_window(self):
        return xdotool("getwindowfocus", "getwindowname")

    def stderr(self):
        self.errors.seek(0)
        return self.errors.read()

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.errors.close()
        shutil.rmtree(self.root, ignore_errors=True)


class ScreenReader(unittest.TestCase):
    def start(self, **kwargs):
        launcher = Launcher(**kwargs)
        self.addCleanup(launcher.end)
        # The window's announcement: the focused button and what it does.
        said = speech.wait_for(launcher.mark, "Play push button",
                               "Start the game with the options from the dialog")
        self.assertTrue(said, speech.since(launcher.mark))
        return launcher

    def test_the_window_is_announced_and_one_return_plays(self):
        launcher = self.start()
        launcher.key("Return")
        self.assertEqual(launcher.process.wait(10), 0, launcher.stderr())
        with open(launcher.game_log) as f:
            self.assertEqual(f.read(), "<--rend_glide> \n")

    def test_one_tab_moves_and_every_field_of_the_options_is_read_with_its_label(self):
        launcher = self.start(settings=ALL_SWITCHES_ON)
        # The reader said where the focus is: the first Tab moves it.
        mark = launcher.key("Tab")
        self.assertTrue(speech.wait_for(mark, "Setup push button"), speech.since(mark))
        mark = launcher.key("Return")
        self.assertTrue(speech.wait_for(mark, "Tharnax Options dialog", "Play the game",
                                        "selected radio button"), speech.since(mark))
        # As a dedicated server, with the fields of all modes; Escape
        # forgets it, and the game's own fields are next.
        mark = launcher.key("Right")
        self.assertTrue(speech.wait_for(mark, "Run a dedicated server"), speech.since(mark))
        heard = self.tab_until(launcher, "Cancel push button")
        mark = launcher.key("Escape")
        self.assertTrue(speech.wait_for(mark, "Setup push button"), speech.since(mark))
        mark = launcher.key("Return")
        self.assertTrue(speech.wait_for(mark, "Tharnax Options dialog"), speech.since(mark))
        heard += self.tab_until(launcher, "No sound")
        fields = [utterance for utterance in heard
                  if utterance.endswith(("text.", "spin button."))]
        for label in FIELD_LABELS:
            with self.subTest(field=label):
                self.assertTrue([f for f in fields if f.startswith(label + " ")], fields)
        # The renderer's choice is heard with its label.
        glide = said_for_key(heard, "tab", "Glide")
        self.assertTrue([u for u in glide if "Renderer" in u], glide)

    def tab_until(self, launcher, text, most=25):
        """Tab, until text is said; returns everything said meanwhile."""
        mark = speech.mark()
        for _ in range(most):
            key_mark = launcher.key("Tab")
            # Orca echoes the key, then says at once all that it brought.
            self.assertTrue(wait_until(lambda: said_after_echo(speech.since(key_mark), "tab")),
                            speech.since(key_mark))
            if speech.wait_for(mark, text, seconds=0.3):
                return speech.since(mark)
        self.fail("%r is never said: %s" % (text, speech.since(mark)))

    def test_a_failed_start_is_read_and_keeps_the_focus_every_time(self):
        # Under openbox as Debian sets it up, and under one that leaves the
        # focus of new windows to the program.
        self.addCleanup(start_window_manager)
        for focus_new, attempts in ((True, FAILED_STARTS), (False, FAILED_STARTS // 2)):
            with self.subTest(focus_new=focus_new):
                start_window_manager(focus_new)
                self.fail_to_start(attempts)

    def fail_to_start(self, attempts):
        launcher = Launcher(game_status=127)
        # The player clicks the window, which may not have the focus.
        xdotool("windowactivate", wait_for_window("^Tharnax$"))
        said = speech.wait_for(launcher.mark, "Play push button")
        try:
            self.assertTrue(said, speech.since(launcher.mark))
            for attempt in range(attempts):
                mark = launcher.key("Return")
                said = speech.wait_for(mark, "Tharnax Message", "Tharnax ended at once "
                                       "(status 127).", "OK push button")
                self.assertTrue(said, (attempt, speech.since(mark), launcher.focused_window()))
                self.assertIn("cannot open libfoo.so.1", "\n".join(said))
                self.assertEqual(launcher.focused_window(), "Tharnax Message", attempt)
                # OK, and the player is back on Play.
                mark = launcher.key("Return")
                said = speech.wait_for(mark, "Play push button")
                self.assertTrue(said, (attempt, speech.since(mark), launcher.focused_window()))
                self.assertEqual(launcher.focused_window(), "Tharnax", attempt)
            with open(launcher.game_log) as f:
                self.assertEqual(f.read(), "<--rend_glide> \n" * attempts)
        finally:
            launcher.end()

    def test_in_german_the_spoken_names_are_the_painted_words(self):
        launcher = Launcher(language="de")
        self.addCleanup(launcher.end)
        said = speech.wait_for(launcher.mark, "push button")
        self.assertTrue(said, speech.since(launcher.mark))
        for _ in range(9):
            said = speech.wait_for(launcher.key("Tab"), "tab", "push button")
            self.assertTrue(said)
        names = [u[:-len(" push button.")] for u in speech.since(launcher.mark)
                 if u.endswith(" push button.")]
        self.assertEqual(len(names), 10, names)
        words = painted_words("de")
        self.assertEqual([name.casefold() for name, word in zip(names, words) if word],
                         [word.casefold() for word in words if word])

    def test_between_two_dialogs_the_window_keeps_quiet(self):
        launcher = self.start()
        for _ in range(5):
            mark = launcher.key("Tab")
        self.assertTrue(speech.wait_for(mark, "Uninstall push button"), speech.since(mark))
        start = launcher.key("Return")
        for question in ("Are you SURE?!", "Are you REALLY sure?!"):
            said = speech.wait_for(start, question, "No push button")
            self.assertTrue(said, speech.since(start))
            mark = launcher.key("Tab")
            self.assertTrue(speech.wait_for(mark, "Yes push button"), speech.since(mark))
            launcher.key("Return")
        said = speech.wait_for(start, "Tharnax Message", "All gone.")
        self.assertTrue(said, speech.since(start))
        # Each question is read as it comes, and the window is not read
        # between them.
        self.assertEqual([u for u in said if "Tharnax Question dialog" in u],
                         ["Tharnax Question dialog Uninstall: Are you SURE?!",
                          "Tharnax Question dialog Uninstall: Are you REALLY sure?!"])
        self.assertFalse([u for u in said if u.startswith(("Uninstall push button",
                                                            "Tharnax frame"))], said)
        mark = launcher.key("Return")
        self.assertTrue(speech.wait_for(mark, "Uninstall push button"), speech.since(mark))
        with open(launcher.uninstall_log) as f:
            self.assertEqual(f.read(), "\n")


def main():
    global LAUNCHER, session_root
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    LAUNCHER = sys.argv[1]
    del sys.argv[1:2]
    check_programs()
    # A stray launcher or reader never outlives the test.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    session_root = tempfile.mkdtemp()
    try:
        start_buses(session_root)
        start_window_manager()
        start_screen_reader()
        unittest.main(verbosity=2)
    finally:
        stop_screen_reader()
        stop_buses()
        shutil.rmtree(session_root, ignore_errors=True)


if __name__ == "__main__":
    main()
