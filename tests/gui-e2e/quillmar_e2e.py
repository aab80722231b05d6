"""Drives the built application as a person does: a real X server (Xvfb), the accessibility
bus, controls found by role and visible name through AT-SPI, keys and window close buttons
through the X server. Run inside dbus-run-session; every process started here is ended at
the close of the session, and a run that leaves one behind fails."""

import contextlib
import os
import re
import select
import signal
import subprocess
import struct
import sys
import tempfile
import time
import uuid
import zlib
from xml.sax.saxutils import escape

from gi.repository import Gio, GLib
from Xlib import X, XK, display as xdisplay, protocol
from Xlib.ext import xtest

# Imported once our own accessibility bus runs: importing it earlier has the session bus
# start one that no run owns.
pyatspi = None

MARKER = "QM_E2E_RUN"

# Main-thread work outside the program that stalls past the budget, by case: a stall over the
# budget is waived only when its stack passes through one of the case's functions. Each says
# why.
STALL_WAIVERS = {
    "video-project": {
        "QVideoWindow::": "the build's first movie preview compiles its shaders in software GL "
                          "(llvmpipe) on the main thread; later runs read Mesa's shader cache",
        "QWindowContainer::event": "the first movie view makes the program's first GL window, "
                                   "which loads Mesa's software GL driver (llvmpipe) on the main "
                                   "thread",
    },
}

# A paint, or the platform's own round trip when it shows a window, that waits on the X
# server, for its reply or for room in its socket: the program has done its part, and the
# server (a process of the test machine) falls behind only when the machine is loaded. The
# probe leaves out the main thread's wait for a CPU, never the server's.
X_WAIT_FRAMES = 6
X_WAITS = ("xcb_wait_for_reply", "xcb_flush")
# The frames a wait on the server may have under it: the system calls and xcb's own.
X_WAIT_BELOW = re.compile(r"^  #\d+ (__|writev|poll|xcb_|pthread|futex|syscall)")


X_WAITERS = ("QWidgetRepaintManager::paintAndFlush", "QXcbConnection::sync")


# How long the driver waits for the program's answer over the accessibility bus, and how long
# after the program's start it waits before it holds to that.
ATSPI_ANSWER_MS = 20000
ATSPI_START_MS = 15000

# What the program says when a quit comes while a window is still at work.
BUSY_QUIT_TITLE = "The application cannot quit while a window is at work."

# The roles of a window: the accessibility tree holds each as a child of the application.
WINDOW_ROLES = ("frame", "dialog", "alert", "window")
# An item view's children are its cells and headers, one node for every cell of every row
# (shown or not, each asked over the bus): a search for anything else passes them by.
VIEW_ROLES = ("table", "tree table", "tree", "list")
VIEW_ITEM_ROLES = ("table cell", "list item", "tree item", "column header", "row header",
                   "table column header", "table row header")


def waits_on_x_server_in_paint(stack):
    """Whether the stall's stack is a paint (Qt's repaint manager), or the platform's round
    trip (QXcbConnection::sync), waiting on the X server: its innermost frames are the wait and
    the system calls under it, nothing else."""
    frames = stack.splitlines()
    wait = next((index for index, frame in enumerate(frames[:X_WAIT_FRAMES])
                 if any(name in frame for name in X_WAITS)), None)
    return (wait is not None and all(X_WAIT_BELOW.match(frame) for frame in frames[:wait]) and
            any(waiter in frame for frame in frames for waiter in X_WAITERS))


# The case being run, for the waivers; main() sets it.
_case_name = None

# A case waits for events, never for a fixed time, and each wait may take as long as the case
# has left: one limit for the whole case, which a busy 2-core machine meets. main() sets it from
# --limit (the build passes the same number it gives ctest).
_case_deadline = time.monotonic() + 300


def start_case(seconds):
    global _case_deadline
    _case_deadline = time.monotonic() + seconds


def remaining():
    """Seconds the case has left: the limit of every wait and every tool it runs."""
    return max(_case_deadline - time.monotonic(), 1.0)


class StepFailed(Exception):
    pass


class StallOverBudget(StepFailed):
    """Everything the case checked held, but the main thread stalled past the budget."""



def strings_table(path):
    """The "key" = "value"; entries of a string table (English texts the user sees)."""
    text = open(path, encoding="utf-8").read()
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    entry = re.compile(r'"((?:[^"\\]|\\.)*)"\s*=\s*"((?:[^"\\]|\\.)*)"\s*;')
    unescape = lambda s: re.sub(r"\\(.)", r"\1", s)
    return {unescape(k): unescape(v) for k, v in entry.findall(text)}


class Session:
    """One application run: Xvfb, the accessibility bus and the program, each in its own
    process group."""

    def __init__(self, app, artifacts, name, arguments=(), defaults=None, splash=False,
                 environment=None):
        self.app = app
        self.defaults = dict(defaults or {})  # more string settings of the user
        self.environment = dict(environment or {})  # more variables of the program's run
        # With the splash the run looks at it on the X server first, which is quicker than
        # the accessibility bus; call find_application afterwards.
        self.splash = splash
        self.artifacts = artifacts
        self.name = name
        self.arguments = list(arguments)
        self.groups = []
        self.home = tempfile.mkdtemp(prefix="quillmar-e2e-")
        self.marker = uuid.uuid4().hex
        os.environ[MARKER] = self.marker
        self.x = None
        # Every program of the run writes its stall report here (stalls-<pid>.txt).
        self.stall_folder = os.path.join(self.home, "stalls")
        os.makedirs(self.stall_folder)
        self.stall_reports = {}

    # -- processes ------------------------------------------------------------------

    def _spawn(self, argv, env=None, **kwargs):
        process = subprocess.Popen(argv, env=env, start_new_session=True, **kwargs)
        self.groups.append(process)
        return process

    def _start_x(self):
        read_end, write_end = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x900x24",
                     "-nolisten", "tcp"],
                    pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + remaining()
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_end], [], [], left)[0]:
                raise StepFailed("the X server did not start")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise StepFailed("the X server ended while starting")
            number += chunk
        os.close(read_end)
        os.environ["DISPLAY"] = ":" + number.decode().strip()
        self.x = xdisplay.Display()

    def _write_defaults(self):
        # The splash holds the launch for three seconds; runs skip it unless they look at it.
        folder = os.path.join(self.home, "config", "quillmar")
        os.makedirs(folder)
        strings = "".join("<key>%s</key><string>%s</string>" % (escape(key), escape(value))
                          for key, value in self.defaults.items())
        with open(os.path.join(folder, "defaults.plist"), "w", encoding="utf-8") as plist:
            plist.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                        '<plist version="1.0"><dict>'
                        "<key>Skip Splash Window Switch</key><%s/>" % (
                            "false" if self.splash else "true") + strings +
                        "</dict></plist>\n")

    def _write_drives(self):
        path = os.path.join(self.home, "drives.txt")
        with open(path, "w", encoding="utf-8") as drives:
            drives.write("drive dvd-recorder\nmedium blank dvd+rw\n"
                         "drive cd-recorder\nmedium blank cd-r\n")
        return path

    def _start_accessibility_bus(self):
        global pyatspi
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

        def owned():
            answer = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus", "NameHasOwner",
                                   GLib.Variant("(s)", ("org.a11y.Bus",)), None,
                                   Gio.DBusCallFlags.NONE, 2000, None)
            return answer.unpack()[0]

        self.wait_for(owned, "the accessibility bus")
        import pyatspi as module
        pyatspi = module
        # A program busy on a loaded machine answers late: wait for it rather than fail at the
        # library's 0.8 s. How long the program leaves its events waiting is the stall probe's
        # to judge; a press that is never answered is `press`'s to handle.
        from gi.repository import Atspi
        Atspi.set_timeout(ATSPI_ANSWER_MS, ATSPI_START_MS)

    def __enter__(self):
        try:
            self._start_x()
            self._start_accessibility_bus()
            self._write_defaults()
            self.env = env = dict(os.environ,
                       HOME=self.home,
                       XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                       XDG_DATA_HOME=os.path.join(self.home, "data"),
                       XDG_CACHE_HOME=os.path.join(self.home, "cache"),
                       XDG_RUNTIME_DIR=self.home,
                       QT_QPA_PLATFORM="xcb",
                       QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       QT_ACCESSIBILITY="1",
                       QM_EMULATED_DRIVES=self._write_drives(),
                       QM_STALL_PROBE=self.stall_folder,
                       # GStreamer's plugin registry, as a user's profile keeps it from run to
                       # run: only the build's first preview makes it.
                       GST_REGISTRY_1_0=os.path.join(self.artifacts, "gstreamer-registry.bin"),
                       # Mesa's compiled shaders, kept the same way: only the build's first
                       # movie preview compiles them in software GL.
                       MESA_SHADER_CACHE_DIR=os.path.join(self.artifacts, "mesa-shader-cache"),
                       # Leaks are the unit tests' business; X and D-Bus libraries keep some.
                       # No quarantine: its recycling runs on whichever thread frees past its
                       # limit, often the main one, for the workers' frees too, and took over
                       # half a second on a busy machine. The unit tests keep it.
                       ASAN_OPTIONS="detect_leaks=0:quarantine_size_mb=0",
                       **self.environment)
            os.chmod(self.home, 0o700)
            self.log = open(os.path.join(self.artifacts, self.name + ".log"), "w")
            self.started = time.monotonic()
            self.process = self._spawn([self.app] + self.arguments, env=env,
                                       stdout=self.log, stderr=subprocess.STDOUT)
            if not self.splash:
                self.find_application()
        except BaseException:
            self.screenshot("failure", check=False)
            self.close()
            raise
        return self

    def __exit__(self, kind, value, trace):
        if kind is not None:
            self.screenshot("failure", check=False)
        self.close()
        if kind is None:
            self.check_stalls()
        return False

    def close(self):
        for process in reversed(self.groups):
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for process in reversed(self.groups):
            try:
                process.wait(timeout=2)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait(timeout=2)
            try:  # the group may hold children that outlived their parent
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        # A killed member takes a moment to go (a sanitized program unmaps much); only what
        # stays outside the groups is left behind.
        for process in self.groups:
            self._wait_until_group_gone(process.pid)
        self.groups = []
        left = self._marked_processes()
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self._collect_stall_reports()
        subprocess.run(["rm", "-rf", self.home], check=False)
        if left:
            raise StepFailed("processes left running: %s" % left)

    # -- main-thread stalls -------------------------------------------------------------

    def _collect_stall_reports(self):
        if not os.path.isdir(self.stall_folder):
            return
        for entry in sorted(os.listdir(self.stall_folder)):
            if re.fullmatch(r"stalls-\d+\.txt", entry):
                with open(os.path.join(self.stall_folder, entry), encoding="utf-8") as report:
                    self.stall_reports[entry] = report.read()

    @staticmethod
    def stall_figures(report):
        """The longest stall and the budget (milliseconds) a report gives."""
        figures = dict(re.findall(r"^(longest-stall-ms|budget-ms): ([0-9.]+)$", report, re.M))
        return float(figures["longest-stall-ms"]), float(figures["budget-ms"])

    @staticmethod
    def named_frames(report):
        """The report with the frames the program could not name (a binary without exported
        symbols, as a release build is) named from the binary's symbol table."""
        unnamed = re.findall(r"^  #\d+ (\S+)\+0x([0-9a-f]+)$", report, re.M)
        names = {}
        for module in set(module for module, _ in unnamed):
            offsets = ["0x" + offset for name, offset in unnamed if name == module]
            try:
                answer = subprocess.run(["addr2line", "-f", "-C", "-e", module] + offsets,
                                        capture_output=True, text=True, timeout=60)
            except (OSError, subprocess.TimeoutExpired):
                continue
            functions = answer.stdout.splitlines()[0::2]
            for offset, function in zip(offsets, functions):
                if function != "??":
                    names["%s+%s" % (module, offset)] = function
        return re.sub(r"(?m)^(  #\d+ )(\S+\+0x[0-9a-f]+)$",
                      lambda m: m.group(1) + names.get(m.group(2), m.group(2)), report)

    @staticmethod
    def stalls_over_budget(report):
        """Each stall over the budget a report lists: its length and its stack's text."""
        return [(float(length), stack) for length, stack in
                re.findall(r"^stall-ms: ([0-9.]+)\n((?:  #.*\n?)*)", report, re.M)]

    def check_stalls(self):
        """Every program the run started answered its event loop within the build's budget
        (100 ms in a release build, 500 ms under the sanitizers); each figure is printed."""
        if not self.stall_reports:
            raise StepFailed("%s: no stall report: the program ran without its probe" % self.name)
        waivers = STALL_WAIVERS.get(_case_name, {})
        over = []
        for entry, report in self.stall_reports.items():
            longest, budget = self.stall_figures(report)
            print("main-thread stall of %s (%s): longest %.1f ms, budget %.0f ms"
                  % (self.name, entry, longest, budget))
            if longest <= budget:
                continue
            report = self.named_frames(report)
            print(report)
            for length, stack in self.stalls_over_budget(report):
                waived = next((why for frame, why in waivers.items() if frame in stack), None)
                if waived is None and waits_on_x_server_in_paint(stack):
                    waived = "a paint waiting on the X server"
                if waived:
                    print("waived: a stall of %.1f ms: %s" % (length, waived))
                else:
                    over.append("%.1f ms (%s)" % (length, entry))
        if over:
            raise StallOverBudget("%s: the main thread stalled past the budget: %s"
                             % (self.name, ", ".join(over)))

    def _stall_state(self):
        """The longest stall and the stalls over the budget the running program's reports
        give so far."""
        longest, over = 0.0, []
        for entry in sorted(os.listdir(self.stall_folder)):
            if re.fullmatch(r"stalls-\d+\.txt", entry):
                with open(os.path.join(self.stall_folder, entry), encoding="utf-8") as report:
                    text = report.read()
                longest = max(longest, self.stall_figures(text)[0])
                over += self.stalls_over_budget(self.named_frames(text))
        return longest, over

    def _peak_memory(self):
        """The program's peak resident memory so far ("123 MB"); None once it ended."""
        try:
            with open("/proc/%d/status" % self.process.pid, encoding="utf-8") as status:
                kib = next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))
        except (OSError, StopIteration):
            return None
        return "%d MB" % (kib // 1024)

    @contextlib.contextmanager
    def measured_step(self, name):
        """Prints the step's time and its longest main-thread stall: exact where the step set
        the run's longest, else at most the longest before it. Stalls over the budget that
        came in the step are printed with their stacks; the run's end checks them."""
        longest, over = self._stall_state()
        # A program that quits in the step leaves its peak before it.
        peak = "%s before" % self._peak_memory()
        started = time.monotonic()
        yield
        seconds = time.monotonic() - started
        # The report is rewritten as a stall ends; the program answers the bus once it has
        # (a program that quit rewrote it as it ended).
        if self.process.poll() is None:
            self.wait_for(lambda: self.application.childCount >= 0, "the program's answer")
        after, over_after = self._stall_state()
        figure = ("%.1f ms" % after) if after > longest else ("at most %.1f ms" % longest)
        print("step: %s | %.1f s | longest stall %s | peak RSS %s" % (
            name, seconds, figure, self._peak_memory() or peak))
        for length, stack in over_after:
            if (length, stack) in over:
                over.remove((length, stack))
            else:
                print("step: %s | stall over the budget: %.1f ms\n%s" % (name, length, stack))

    @staticmethod
    def _wait_until_group_gone(group, seconds=5.0):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                os.killpg(group, 0)
            except (ProcessLookupError, PermissionError):
                return
            time.sleep(0.05)

    def _marked_processes(self):
        found = []
        needle = ("%s=%s" % (MARKER, self.marker)).encode()
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == os.getpid():
                continue
            try:
                with open("/proc/%s/environ" % entry, "rb") as environ:
                    if needle in environ.read().split(b"\0"):
                        found.append(int(entry))
            except OSError:
                pass
        return found

    def end_by_quit_key(self):
        """Quits with Ctrl+Q, whatever window or panel is in front; the program must exit
        with 0 and without a sanitizer's report."""
        self.key("q", modifier="Control_L")
        self.end_by_quit(choose=False)
        self.log.flush()
        with open(self.log.name, encoding="utf-8", errors="replace") as log:
            output = log.read()
        for report in ("AddressSanitizer", "runtime error", "LeakSanitizer"):
            if report in output:
                raise StepFailed("the quit: %s" % report)

    def end_by_quit(self, dont_save=False, choose=True):
        """Quits through the File menu as a person does; the program must exit with 0. With
        `dont_save`, answers Don't Save to each question about a changed project. A quit
        refused because a window still finishes its work (a press's effect lands a moment
        after the press) is answered OK and asked again, as a person would."""
        if choose:
            self.choose_menu_item(self.text("File Menu"), self.text("Quit Menu Item"))
        deadline = time.monotonic() + remaining()
        while (dont_save or choose) and self.process.poll() is None \
                and time.monotonic() < deadline:
            try:
                button = self.find("push button", "Don't Save") if dont_save else None
                if button is not None:
                    self.press(button)
                elif choose and self.answer_busy_alert():
                    print("the quit was refused: a window was still at work; asking again")
                    self.choose_menu_item(self.text("File Menu"), self.text("Quit Menu Item"))
            except GLib.Error:  # the program went away while it was being looked at
                pass
            time.sleep(0.2)
        try:
            code = self.process.wait(timeout=max(deadline - time.monotonic(), 0.1))
        except subprocess.TimeoutExpired:
            raise StepFailed("the program did not quit while the case lasted")
        if code != 0:
            raise StepFailed("the program quit with status %d" % code)

    def answer_busy_alert(self):
        """Presses OK on the alert that refuses a quit while a window is at work; whether
        there was one."""
        for window in self.find_all("alert") + self.find_all("dialog"):
            if self.find("label", BUSY_QUIT_TITLE, window):
                self.press(self.find("push button", "OK", window))
                # Asked of the application: the closed alert's own node may outlive it.
                self.wait_until_gone("label", BUSY_QUIT_TITLE)
                return True
        return False

    # -- finding and waiting --------------------------------------------------------

    def text(self, key):
        return self.strings[key]

    def find_application(self):
        self.application = self.wait_for(self._find_application,
                                         "the application on the accessibility bus")

    def _find_application(self):
        if self.process.poll() is not None:
            raise StepFailed("the program ended with status %d" % self.process.returncode)
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            child = desktop.getChildAtIndex(index)
            if child is not None and child.name == "quillmar":
                return child
        return None

    def wait_for(self, probe, what):
        """Asks `probe` until it answers something true, as long as the case lasts."""
        started = time.monotonic()
        while True:
            try:
                found = probe()
            except StepFailed:
                raise
            except Exception:  # the tree changes under us; ask again
                found = None
            if found:
                return found
            now = time.monotonic()
            if now > _case_deadline:
                raise StepFailed("the case's time ran out waiting for %s" % what)
            # Each question walks the tree over the bus: a long wait asks less often.
            time.sleep(min(0.5, 0.1 + (now - started) / 10))

    @staticmethod
    def _walk(node, depth=0):
        if node is None or depth > 40:
            return
        yield node
        for index in range(node.childCount):
            yield from Session._walk(node.getChildAtIndex(index), depth + 1)

    @staticmethod
    def _walk_showing(node, depth=0, into_views=True):
        """`_walk` without what a node that is not showing holds: none of it shows. A closed
        menu is walked into: its items say they show, and a press reaches them shut. Without
        `into_views`, an item view's cells are passed by."""
        if node is None or depth > 40:
            return
        role = node.getRoleName()
        if depth > 0 and role != "menu" and not node.getState().contains(pyatspi.STATE_SHOWING):
            return
        yield node
        if not into_views and role in VIEW_ROLES:
            return
        for index in range(node.childCount):
            yield from Session._walk_showing(node.getChildAtIndex(index), depth + 1, into_views)

    def _candidates(self, role, root, showing):
        # Every window is a child of the application: a search for one need not walk
        # through every window's controls, at a few calls over the bus each.
        if root is None and role in WINDOW_ROLES:
            return (self.application.getChildAtIndex(index)
                    for index in range(self.application.childCount))
        root = root or self.application
        if not showing:
            return self._walk(root)
        return self._walk_showing(root, into_views=role in VIEW_ITEM_ROLES)

    def _matches(self, role, name, root, showing):
        for node in self._candidates(role, root, showing):
            if node is None or node.getRoleName() != role:
                continue
            if name is not None and node.name != name:
                continue
            if showing and not node.getState().contains(pyatspi.STATE_SHOWING):
                continue
            yield node

    def find_all(self, role, name=None, root=None, showing=True):
        return list(self._matches(role, name, root, showing))

    def find(self, role, name=None, root=None):
        """The first of `find_all`, found without walking past it."""
        return next(self._matches(role, name, root, True), None)

    def wait_for_control(self, role, name, root=None):
        return self.wait_for(lambda: self.find(role, name, root), "%s \"%s\"" % (role, name))

    def wait_for_window(self, name):
        return self.wait_for(
            lambda: next((w for w in self.find_all("frame", name) +
                          self.find_all("dialog", name) + self.find_all("alert", name)
                          + self.find_all("window", name)), None),
            "the window \"%s\"" % name)

    def wait_until_gone(self, role, name):
        self.wait_for(lambda: not self.find(role, name), "%s \"%s\" to go away" % (role, name))

    # -- acting -----------------------------------------------------------------------

    @staticmethod
    def press(control):
        actions = control.queryAction()
        names = [actions.getName(i) for i in range(actions.nActions)]
        wanted = next((names.index(n) for n in ("Press", "press", "click", "Toggle", "toggle")
                       if n in names), None)
        if wanted is None and not names:
            raise StepFailed("\"%s\" cannot be pressed" % control.name)
        try:
            actions.doAction(wanted or 0)
        except GLib.Error as error:
            # A menu item whose panel runs its own loop inside the press answers only when the
            # panel closes; the press was made, and the next step waits for what it opened.
            if "Did not receive a reply" not in str(error):
                raise
            print("the press of \"%s\" got no answer in %d ms; going on"
                  % (control.name, ATSPI_ANSWER_MS))

    @staticmethod
    def type_into(field, text):
        field.queryEditableText().setTextContents(text)

    def key(self, keysym_name, modifier=None):
        """Presses the key `keysym_name`, while `modifier` (a keysym name) is held."""
        held = self.x.keysym_to_keycode(XK.string_to_keysym(modifier)) if modifier else None
        code = self.x.keysym_to_keycode(XK.string_to_keysym(keysym_name))
        if held is not None:
            xtest.fake_input(self.x, X.KeyPress, held)
        xtest.fake_input(self.x, X.KeyPress, code)
        xtest.fake_input(self.x, X.KeyRelease, code)
        if held is not None:
            xtest.fake_input(self.x, X.KeyRelease, held)
        self.x.sync()

    def close_window(self, title):
        """What a window's close button does: ask it to close (WM_DELETE_WINDOW)."""
        window = self._x_window(self.x.screen().root, title)
        if window is None:
            raise StepFailed("no X window titled \"%s\"" % title)
        protocols = self.x.intern_atom("WM_PROTOCOLS")
        delete = self.x.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event)
        self.x.flush()

    def viewable_x_window(self, title):
        """The X window titled `title` while it is mapped and viewable, else None."""
        window = self._x_window(self.x.screen().root, title)
        try:
            if window is not None and window.get_attributes().map_state == X.IsViewable:
                return window
        except Exception:  # it went away meanwhile
            pass
        return None

    def _x_window(self, node, title):
        try:
            if node.get_wm_name() == title:
                return node
            children = node.query_tree().children
        except Exception:
            return None
        for child in children:
            found = self._x_window(child, title)
            if found is not None:
                return found
        return None

    def choose_menu_item(self, menu, item):
        """Opens the menu `menu` and presses its `item`. The items of a shut menu do not show:
        a press that did not open it (its window still held a moment by a closing sheet) is
        made again."""
        opener = self.wait_for_control("menu item", menu)

        def shown_item():
            found = self.find("menu item", item, opener)
            if found is None and not self._menu_open(opener):
                self.press(opener)
            return found

        self.press(self.wait_for(shown_item, "menu item \"%s\"" % item))

    @staticmethod
    def _menu_open(opener):
        return any(opener.getChildAtIndex(index).getState().contains(pyatspi.STATE_SHOWING)
                   for index in range(opener.childCount))

    @staticmethod
    def heard(label):
        """What a person hears of a label: its name, then the text it offers of its own (its
        value, even an empty one) and its description, where they say more."""
        heard = [label.name]
        try:
            text = label.queryText().getText(0, -1)
            if text != label.name:
                heard.append(text)
        except NotImplementedError:
            pass
        if label.description and label.description != label.name:
            heard.append(label.description)
        return heard

    @classmethod
    def reads_only_its_name(cls, label):
        return cls.heard(label) == [label.name]

    def value_label_problems(self, root=None):
        """The value labels on show that read as the caption beside them and hide their value:
        captions (names ending in ":") that several labels of one window carry, none of which
        reads anything but that name ("File:" for a caption and again for the path beside it).
        Each window on its own: two windows each show their own caption."""
        windows = [root] if root is not None else [
            self.application.getChildAtIndex(i) for i in range(self.application.childCount)]
        problems = set()
        for window in windows:
            named = {}
            for label in self.find_all("label", root=window):
                if label.name.endswith(":"):
                    named.setdefault(label.name, []).append(label)
            problems.update(name for name, labels in named.items()
                            if len(labels) > 1 and all(map(self.reads_only_its_name, labels)))
        return sorted(problems)

    def check_value_labels(self, where):
        """Fails the step when a value label on show reads as its caption (see above); every
        picture a case takes checks the windows it shows."""
        if getattr(self, "application", None) is None:
            return
        problems = self.value_label_problems()
        if problems:
            raise StepFailed("%s: value labels read as their caption: %s" % (where, problems))

    def screenshot_of(self, window, label):
        self.check_value_labels(label)
        path = os.path.join(self.artifacts, "%s-%s.png" % (self.name, label))
        root = self.x.screen().root
        corner = window.translate_coords(root, 0, 0)
        size = window.get_geometry()
        self._write_picture(path, -corner.x, -corner.y, size.width, size.height)
        return path

    def _write_picture(self, path, x, y, width, height):
        """A PNG of the screen's rectangle, clipped to the screen. One GetImage request: the X
        server answers it whole, so no client is held up. ImageMagick's import grabs the
        server while it reads, and a busy machine that parks it there stalls the program's
        every round trip to the server, which is no fault of the program's."""
        screen = self.x.screen()
        left, top = max(x, 0), max(y, 0)
        width = min(x + width, screen.width_in_pixels) - left
        height = min(y + height, screen.height_in_pixels) - top
        if width <= 0 or height <= 0:
            raise StepFailed("%s: the window is off the screen" % path)
        image = screen.root.get_image(left, top, width, height, X.ZPixmap, 0xFFFFFFFF)
        pixels = image.data
        if len(pixels) != width * height * 4:
            raise StepFailed("%s: the screen is not of 32-bit pixels" % path)
        # Blue, green, red, unused in each 32-bit pixel of a little-endian server.
        rgb = bytearray(width * height * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = pixels[2::4], pixels[1::4], pixels[0::4]
        stride = width * 3
        rows = b"".join(b"\0" + rgb[row:row + stride] for row in range(0, len(rgb), stride))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        with open(path, "wb") as picture:
            picture.write(b"\x89PNG\r\n\x1a\n"
                          + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                          + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))

    def mean_brightness(self, path):
        """The picture's mean brightness from 0 (black) to 1 (white)."""
        answer = subprocess.run(["convert", path, "-colorspace", "Gray", "-format",
                                 "%[fx:mean]", "info:"], capture_output=True, text=True,
                                check=False, timeout=max(remaining(), 20))
        try:
            return float(answer.stdout.strip())
        except ValueError:
            raise StepFailed("cannot read %s: %s" % (path, answer.stderr.strip()))

    def screenshot(self, label, check=True):
        """A picture of the screen; `check` looks at the value labels on show first (a picture
        of a failure does not, so that the failure itself is what the case reports)."""
        if check:
            self.check_value_labels(label)
        if not os.environ.get("DISPLAY"):
            return None
        path = os.path.join(self.artifacts, "%s-%s.png" % (self.name, label))
        try:
            screen = self.x.screen()
            self._write_picture(path, 0, 0, screen.width_in_pixels, screen.height_in_pixels)
        except Exception as failure:  # a picture of a failure never hides the failure
            if check:
                raise
            print("no screenshot %s: %s" % (path, failure))
            return None
        return path


def main(cases):
    """Runs the case named on the command line: --app PROGRAM --resources DIR --artifacts DIR
    --case NAME [--limit SECONDS]."""
    # A time-out's TERM unwinds the session, so that its processes are ended too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    global _case_name
    options = dict(zip(sys.argv[1::2], sys.argv[2::2]))
    start_case(float(options.get("--limit", 300)))
    _case_name = options["--case"]
    case = cases[options["--case"]]
    os.makedirs(options["--artifacts"], exist_ok=True)
    Session.strings = strings_table(os.path.join(options["--resources"], "Strings", "en",
                                                 "GUIMsgs.strings"))
    # A stall of our own comes back when the case runs again; one that a busy machine's memory
    # or disk pressure caused (the probe leaves out only the wait for a CPU) rarely does. So a
    # case whose only fault is a stall runs once more, in a fresh process as ctest would start
    # it, and fails if it stalls past the budget again. The budget itself stays fixed.
    try:
        case(options)
    except StallOverBudget as failure:
        if options.get("--attempt") == "2":
            print("FAILED: %s (in both runs)" % failure, file=sys.stderr)
            return 1
        print("stalled once: %s; the case runs again" % failure, flush=True)
        again = dict(options, **{"--attempt": "2", "--limit": "%.0f" % max(remaining(), 1)})
        arguments = [value for pair in again.items() for value in pair]
        os.execv(sys.executable, [sys.executable, sys.argv[0]] + arguments)
    except StepFailed as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        return 1
    print("passed")
    return 0
