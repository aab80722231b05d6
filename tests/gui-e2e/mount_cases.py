"""End-to-end case of a disk service that never answers: the recorder's disc counts as mounted
(a mount table of the run's own), and the system's unmount tools on PATH hang. A person presses
Burn; the window shows that it waits for the disc to be unmounted and keeps answering; once the
tools have run out of their time (shortened by the emulated time scale) the burn is refused with
an alert that says the system did not answer, and the tools are gone."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quillmar_e2e  # noqa: E402
from burn_cases import (BurnSession, blank_cd_r_and_tree, blank_disc_label,  # noqa: E402
                        burn_when_ready, text_of)
from quillmar_e2e import StepFailed, main  # noqa: E402

# The tools' 30-second limit passes in 5 seconds: long enough to look at the waiting window
# on a busy machine, short enough for the suite.
TIME_SCALE = "6"
HANGING_TOOLS = ("udisksctl", "umount", "mount")


def hanging_tools(folder):
    """Stand-ins for the system's mount tools that note their process id and never end."""
    tools = os.path.join(folder, "tools")
    os.makedirs(tools)
    for name in HANGING_TOOLS:
        path = os.path.join(tools, name)
        with open(path, "w", encoding="utf-8") as script:
            script.write("#!/bin/sh\necho $$ >> '%s'\nexec sleep 100000\n"
                         % os.path.join(folder, "tool-pids"))
        os.chmod(path, 0o755)
    return tools


ROOT_MOUNT = "22 1 8:1 / / rw - ext4 /dev/root rw\n"


def write_mount_table(path, device=None):
    """A mount table in the form of /proc/self/mountinfo; `device` is mounted when given."""
    with open(path + ".new", "w", encoding="utf-8") as table:
        table.write(ROOT_MOUNT)
        if device:
            table.write("40 22 11:0 / /media/e2e/DISC ro,nosuid - iso9660 %s ro\n" % device)
    os.replace(path + ".new", path)


def process_alive(pid):
    try:
        with open("/proc/%d/stat" % pid, encoding="utf-8") as stat:
            return stat.read().split(") ")[1][0] != "Z"
    except (FileNotFoundError, IndexError):
        return False


class SilentDiskSession(BurnSession):
    """A data-window run whose program alone finds the hanging tools first on PATH and its
    own mount table."""

    def __init__(self, options, name, state, folder, tree):
        BurnSession.__init__(self, options, name, state, tree)
        self.mount_table = os.path.join(folder, "mountinfo")
        write_mount_table(self.mount_table)
        self.settings = {
            "PATH": hanging_tools(folder) + os.pathsep + os.environ.get("PATH", ""),
            "QM_EMULATED_MOUNTINFO": self.mount_table,
            "QM_EMULATED_TIME_SCALE": TIME_SCALE,
        }

    def _spawn(self, argv, env=None, **kwargs):
        if argv and argv[0] == self.app:
            env = dict(env or os.environ, **self.settings)
        return BurnSession._spawn(self, argv, env=env, **kwargs)

    def mount(self, device):
        """The desktop mounts the disc, as it does once it has seen a disc with files."""
        write_mount_table(self.mount_table, device)


def silent_disk_service(options):
    folder, tree, state = blank_cd_r_and_tree(options, "silent-disk-service")
    with SilentDiskSession(options, "silent-disk-service", state, folder, tree) as run:
        window = run.wait_for_window("DataDoc")
        burn = burn_when_ready(run, window)
        run.mount("/dev/sr-emu0")
        run.press(burn)
        waiting = run.wait_for(
            lambda: next((label for label in run.find_all("label")
                          if text_of(label) == run.text("Unmounting Disc")), None),
            "the sheet that waits for the unmount")
        # The window answers while the system does not: its controls are read through the
        # accessibility tree, and the waiting sheet is still up afterwards.
        if blank_disc_label(run, window) is None:
            raise StepFailed("the drive panel could not be read while waiting")
        if not burn.getState().contains(quillmar_e2e.pyatspi.STATE_SHOWING):
            raise StepFailed("the Burn button could not be read while waiting")
        if text_of(waiting) != run.text("Unmounting Disc"):
            raise StepFailed("the wait ended before the window was read")
        print("screenshot: %s" % run.screenshot("waiting-for-unmount"))
        alert = run.wait_for(lambda: next(iter(run.find_all("alert")), None),
                             "the alert that the system does not answer")
        shown = " ".join([alert.name, alert.description] +
                         [text_of(node) for node in run._walk(alert)])
        for key in ("System Not Answering", "Unmount Not Answered"):
            if run.text(key) not in shown:
                raise StepFailed("the alert lacks %r: %s" % (run.text(key), shown))
        print("screenshot: %s" % run.screenshot("system-not-answering"))
        run.press(run.wait_for_control("push button", run.text("OK"), alert))
        run.wait_until_gone("alert", alert.name)
        if run.find("push button", run.text("Burn Disc")):
            raise StepFailed("the burn options sheet came up after the refusal")
        with open(os.path.join(folder, "tool-pids"), encoding="utf-8") as pids:
            started = [int(line) for line in pids if line.strip()]
        if not started or any(process_alive(pid) for pid in started):
            raise StepFailed("the hanging tools were not ended: %s" % started)
        run.end_by_quit()


if __name__ == "__main__":
    sys.exit(main({"silent-disk-service": silent_disk_service}))
