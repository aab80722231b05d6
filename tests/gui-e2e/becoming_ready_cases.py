"""End-to-end cases of recorders whose discs are slow to become ready, as a person meets them:
one ready soon after launch, one ready only after the program gave up waiting, one never
ready, and an empty one into which a disc is put while the windows are open. The data window,
Disc Information and the erase dialog (one case), the audio window (another) and both sides
of the copy window (a third) never say there is no disc in a recorder that holds one, and
find the late discs without an Eject. The program's waits are settings, shortened here; the
recorders end becoming ready when the case creates their files."""

import os
import sys
from collections import namedtuple

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from audio_project_cases import audio_window  # noqa: E402
from burn_cases import choose, choose_recorder, text_of  # noqa: E402
from copy_cases import destination_pop_up, open_copy_window, source_pop_up  # noqa: E402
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


def shows(run, root, key, where, lines=labels):
    """`lines` of `root` come to say `key`'s text, and no line of `root` says "No Disc" on
    the way."""
    wanted = run.text(key)
    run.wait_for(lambda: never_no_disc(run, root, where) or wanted in lines(run, root),
                 "%s saying %r" % (where, wanted))


def shows_disc(run, root, where, was_empty=False, lines=labels):
    """The recorder's blank disc shown: one of `lines` begins with the blank CD's kind, and no
    "No Disc" on the way unless the recorder `was_empty`."""
    kind = run.text("Blank Disc")
    run.wait_for(lambda: (not was_empty and never_no_disc(run, root, where))
                 or any(text.startswith(kind) and text != kind for text in lines(run, root)),
                 "%s showing the blank disc" % where)


def choose_in(run, window, name):
    """Picks the recorder `name` in the window's one recorder pop-up."""
    combo = run.wait_for(lambda: next(iter(run.find_all("combo box", root=window)), None),
                         "the recorder pop-up")
    choose(run, combo, lambda item: name in item.upper())


# Where a window tells of a recorder: `pick` chooses one by its name, `lines` are the texts
# (of the window) that tell of it; `where` names it in failures.
Side = namedtuple("Side", "where pick lines")


def one_panel(run, window, where):
    """The drive panel of a burning window, the only place it tells of a recorder."""
    return Side(where, lambda name: choose_recorder(run, window, name), labels)


def soon_then_late(run, window, sides):
    """On each side the recorder ready soon is told as being read, then its disc; the one
    ready after the give-up is told as not ready, then its disc, found by the program's own
    slower questions: no Eject, no Refresh."""
    for name, waiting in ((SOON, "Reading Disc"), (LATE, "Disc Not Ready")):
        for side in sides:
            side.pick(name)
            shows(run, window, waiting, side.where, side.lines)
        run.release(name)
        for side in sides:
            shows_disc(run, window, side.where, lines=side.lines)


def never_ready(run, window, sides):
    for side in sides:
        side.pick(NEVER)
        shows(run, window, "Disc Not Ready", side.where, side.lines)


def empty_then_put_in(run, window, sides):
    """The empty recorder is the one that says so, until a disc is put in while the window is
    open: the program hears of it as of a real drive's disc."""
    for side in sides:
        side.pick(EMPTY)
        run.wait_for(lambda: run.text("No Disc") in side.lines(run, window),
                     "%s telling of the empty recorder" % side.where)
    run.release(EMPTY)
    for side in sides:
        shows_disc(run, window, side.where, was_empty=True, lines=side.lines)


def recorders_becoming_ready(options):
    with ReadySession(options, "recorders-becoming-ready") as run:
        new_project(run, "Data CD String")
        window = window_offering(run, "push button", run.text("Add"), "the data project window")
        panel = [one_panel(run, window, "the data window")]
        soon_then_late(run, window, panel)
        print("screenshot: %s" % run.screenshot("late-disc-shown"))

        never_ready(run, window, panel)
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

        empty_then_put_in(run, window, panel)
        print("screenshot: %s" % run.screenshot("disc-put-in"))
        run.end_by_quit()


def audio_recorders_becoming_ready(options):
    with ReadySession(options, "recorders-becoming-ready-audio") as run:
        new_project(run, "Audio CD String")
        window = audio_window(run)
        panel = [one_panel(run, window, "the audio window")]
        soon_then_late(run, window, panel)
        never_ready(run, window, panel)
        print("screenshot: %s" % run.screenshot("audio-not-ready"))
        empty_then_put_in(run, window, panel)
        print("screenshot: %s" % run.screenshot("audio-disc-put-in"))
        run.end_by_quit()


def copy_sides(run, window):
    """The copy window's source side, which tells of its disc in lines named for it, and its
    destination, the drive panel every burning window has (lines that read as their text)."""
    source_lines = (run.text("Source Status"), run.text("Source Disc"))

    def picking(pop_up):
        return lambda name: choose(run, pop_up(run, window), lambda item: name in item.upper())

    def lines(of_source):
        return lambda run, root: [text_of(label) for label in run.find_all("label", root=root)
                                  if (label.name in source_lines) == of_source]

    return [Side("the copy window's source", picking(source_pop_up), lines(True)),
            Side("the copy window's destination", picking(destination_pop_up), lines(False))]


def copy_recorders_becoming_ready(options):
    with ReadySession(options, "recorders-becoming-ready-copy") as run:
        window = open_copy_window(run)
        sides = copy_sides(run, window)
        soon_then_late(run, window, sides)
        never_ready(run, window, sides)
        print("screenshot: %s" % run.screenshot("copy-not-ready"))
        empty_then_put_in(run, window, sides)
        print("screenshot: %s" % run.screenshot("copy-disc-put-in"))
        run.end_by_quit()


if __name__ == "__main__":
    sys.exit(main({"recorders-becoming-ready": recorders_becoming_ready,
                   "recorders-becoming-ready-audio": audio_recorders_becoming_ready,
                   "recorders-becoming-ready-copy": copy_recorders_becoming_ready}))
