"""End-to-end case of recorders whose discs are slow to become ready, as a person meets them:
one ready soon after launch, one ready only after the program gave up waiting, one never
ready, and an empty one into which a disc is put while the windows are open. The data window,
Disc Information and the erase dialog never say there is no disc in a recorder that holds
one, and find the late discs without an Eject. The program's waits are settings, shortened
here; the recorders end becoming ready when the case creates their files."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from burn_cases import choose, choose_recorder, text_of  # noqa: E402
from disc_cases import open_disc_information  # noqa: E402
from project_steps import new_project, window_offering  # noqa: E402
from quillmar_e2e import Session, StepFailed, main  # noqa: E402

# Recorder names, in the order of the drive list, and whether each holds a disc from launch.
SOON, LATE, NEVER, EMPTY = "SOON", "LATE", "NEVER", "EMPTY"


class ReadySession(Session):
    def __init__(self, options, name):
        super().__init__(options["--app"], options["--artifacts"], name,
                         defaults={"Disc Ready Wait Seconds": "20",
                                   "Disc Not Ready Ask Seconds": "1"})
        self.files = {name: os.path.join(self.home, name.lower()) for name in
                      (SOON, LATE, NEVER, EMPTY)}

    def _write_drives(self):
        path = os.path.join(self.home, "drives.txt")
        with open(path, "w", encoding="utf-8") as drives:
            for name, path_of in self.files.items():
                drives.write("drive cd-recorder\nproduct EMU %s\nmedium blank cd-rw\n" % name)
                held = "medium-held-until" if name == EMPTY else "not-ready-until"
                drives.write("%s %s\n" % (held, path_of))
        return path

    def release(self, name):
        with open(self.files[name], "w", encoding="utf-8"):
            pass


def labels(run, root=None):
    return [text_of(label) for label in run.find_all("label", root=root)]


def never_no_disc(run, root, where):
    if run.text("No Disc") in labels(run, root):
        raise StepFailed("%s says there is no disc" % where)


def shows(run, root, key, where):
    wanted = run.text(key)
    run.wait_for(lambda: never_no_disc(run, root, where) or wanted in labels(run, root),
                 "%s saying %r" % (where, wanted))


def shows_disc(run, root, where, was_empty=False):
    """The recorder's blank disc shown: a line that begins with the blank CD's kind, and no
    "No Disc" on the way unless the recorder `was_empty`."""
    kind = run.text("Blank Disc")
    run.wait_for(lambda: (not was_empty and never_no_disc(run, root, where))
                 or any(text.startswith(kind) and text != kind for text in labels(run, root)),
                 "%s showing the blank disc" % where)


def choose_in(run, window, name):
    """Picks the recorder `name` in the window's one recorder pop-up."""
    combo = run.wait_for(lambda: next(iter(run.find_all("combo box", root=window)), None),
                         "the recorder pop-up")
    choose(run, combo, lambda item: name in item.upper())


def recorders_becoming_ready(options):
    with ReadySession(options, "recorders-becoming-ready") as run:
        new_project(run, "Data CD String")
        window = window_offering(run, "push button", run.text("Add"), "the data project window")
        where = "the data window"
        choose_recorder(run, window, SOON)
        shows(run, window, "Reading Disc", where)
        run.release(SOON)
        shows_disc(run, window, where)

        choose_recorder(run, window, LATE)
        shows(run, window, "Disc Not Ready", where)
        run.release(LATE)
        # Found by the program's own slower questions: no Eject, no Refresh.
        shows_disc(run, window, where)
        print("screenshot: %s" % run.screenshot("late-disc-shown"))

        choose_recorder(run, window, NEVER)
        shows(run, window, "Disc Not Ready", where)
        info = open_disc_information(run)
        where = "Disc Information"
        # It opens on the data window's recorder.
        shows(run, info, "Disc Not Ready", where)
        run.choose_menu_item(run.text("Recorder Menu"), run.text("Erase Menu Item"))
        dialog = run.wait_for_window(run.text("Erase Title"))
        choose_in(run, dialog, NEVER)
        shows(run, dialog, "Disc Not Ready", "the erase dialog")
        print("screenshot: %s" % run.screenshot("erase-not-ready"))
        run.press(run.wait_for_control("push button", run.text("Cancel"), dialog))

        run.press(run.wait_for_control("push button", run.text("Close"), info))
        run.wait_until_gone("frame", run.text("Disc Info Title"))

        # The empty recorder is the one that says so, until a disc is put in while the
        # window is open: the program hears of it as of a real drive's disc.
        choose_recorder(run, window, EMPTY)
        run.wait_for(lambda: run.text("No Disc") in labels(run, window), "the empty recorder")
        run.release(EMPTY)
        shows_disc(run, window, "the data window", was_empty=True)
        print("screenshot: %s" % run.screenshot("disc-put-in"))
        run.end_by_quit()


if __name__ == "__main__":
    sys.exit(main({"recorders-becoming-ready": recorders_becoming_ready}))
