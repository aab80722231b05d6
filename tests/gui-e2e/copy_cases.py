"""End-to-end cases of the disc copy window in the program itself: a person picks the copy
kind in the chooser, the source drive and the CD-R by their labels, burns, and the CD-R then
holds the source disc's ISO, read back through the emulated drive. A second case shows the
window over a mixed-mode CD, with its table of sessions and tracks, for a look."""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from burn_cases import burn_disc, choose, emulated_drive, run_tool, text_of  # noqa: E402
from preferences_cases import click  # noqa: E402
from quillmar_e2e import Session, StepFailed, main  # noqa: E402

import quillmar_e2e  # noqa: E402


class DescribedDrivesSession(Session):
    """A run of the program over the emulated drives of the description `drives`."""

    def __init__(self, options, name, drives):
        Session.__init__(self, options["--app"], options["--artifacts"], name,
                         defaults={"Verify Data Switch": "NO"})
        self.drives = drives

    def _write_drives(self):
        path = os.path.join(self.home, "drives.txt")
        with open(path, "w", encoding="utf-8") as drives:
            drives.write(self.drives)
        return path


class CopySession(DescribedDrivesSession):
    """A run of the program over two recorders: the source disc and a blank CD-R, each kept
    in its state file."""

    def __init__(self, options, name, source_state, target_state):
        DescribedDrivesSession.__init__(self, options, name,
                                        drives_text(source_state, target_state))


def drives_text(source_state, target_state):
    return ("drive cd-recorder\nproduct SOURCE RECORDER\nstate %s\n"
            "drive cd-recorder\nproduct BLANK RECORDER\nstate %s\n" % (source_state,
                                                                          target_state))


def fresh_folder(options, name):
    folder = os.path.join(options["--artifacts"], name)
    subprocess.run(["rm", "-rf", folder], check=False)
    os.makedirs(folder)
    return folder


def data_iso(folder):
    """A genisoimage ISO of a small tree, big enough for the progress to be seen."""
    tree = os.path.join(folder, "tree")
    os.makedirs(os.path.join(tree, "docs"))
    with open(os.path.join(tree, "docs", "readme.txt"), "w", encoding="utf-8") as readme:
        readme.write("a disc to copy\n")
    with open(os.path.join(tree, "numbers.txt"), "w", encoding="utf-8") as numbers:
        numbers.write("".join("line %08d\n" % i for i in range(200000)))
    iso = os.path.join(folder, "source.iso")
    run_tool(["genisoimage", "-quiet", "-R", "-J", "-V", "COPY_ME", "-o", iso, tree])
    return iso


def pop_up_offering(run, root, item_name):
    """The pop-up (shown) under `root` one of whose items is named `item_name`."""
    return next((combo for combo in run.find_all("combo box", root=root)
                 if any(item.name == item_name for item in run._walk(combo))), None)


def copy_window(run):
    """The copy window: the frame whose pop-up offers the image reader."""
    reader = run.text("CD Image Reader")
    return run.wait_for(lambda: next((frame for frame in run.find_all("frame")
                                      if pop_up_offering(run, frame, reader)), None),
                        "the copy window")


def source_pop_up(run, window):
    return run.wait_for(lambda: pop_up_offering(run, window, run.text("CD Image Reader")),
                        "the source pop-up")


def destination_pop_up(run, window):
    return run.wait_for(lambda: pop_up_offering(run, window, run.text("CD Image Writer")),
                        "the destination pop-up")


def burn_until_offer(run):
    """Burns from the options sheet; the panel that offers to keep the temporary image."""
    done = burn_disc(run, watch_writing=False)
    if not done.startswith(run.text("Burn Complete")):
        raise StepFailed("the copy did not complete: %r" % done)
    return run.wait_for_window(run.text("Save Image"))


def burn_copy(run):
    """Burns from the options sheet, then answers Cancel in the panel that offers to keep the
    temporary image (it goes)."""
    keep = burn_until_offer(run)
    run.press(run.wait_for_control("push button", "Cancel", keep))
    run.wait_for(lambda: not run.find_all("dialog", run.text("Save Image")), "the panel closed")


def temporary_images(run):
    """The files in the run's temporary folders (in its cache, on the home's volume), but
    for their lock."""
    return [os.path.join(folder, name)
            for folder, _, names in os.walk(os.path.join(run.home, "cache"))
            if "VYRPYQ_TEMPDIR_1456AHG" in folder for name in names if name != ".quillmar-lock"]


def open_copy_window(run):
    """The copy kind picked in the chooser; its window."""
    chooser = run.wait_for_window(run.text("New Project Title"))
    run.press(run.wait_for_control("push button", run.text("CD Copy CD String"), chooser))
    return copy_window(run)


def copy_window_over_source(run, kind_key):
    """The copy window from the chooser with the SOURCE drive chosen, once it shows the disc
    of kind `kind_key`, as a person waits for it to be read."""
    window = open_copy_window(run)
    choose(run, source_pop_up(run, window), lambda name: "SOURCE" in name.upper())
    run.wait_for(lambda: next((label for label in run.find_all("label", root=window)
                               if text_of(label).startswith(run.text(kind_key))), None),
                 "the source disc shown")
    return window


def copy_disc(options):
    folder = fresh_folder(options, "copy-discs")
    iso = data_iso(folder)
    source_state = os.path.join(folder, "source.state")
    target_state = os.path.join(folder, "target.state")
    run_tool([options["--imagetool"], "medium", "import", iso, source_state])
    run_tool([options["--imagetool"], "medium", "new", "cd-r", target_state])
    with CopySession(options, "copy-disc", source_state, target_state) as run:
        window = copy_window_over_source(run, "Data Disc")
        choose(run, destination_pop_up(run, window), lambda name: "BLANK" in name.upper())
        burn = run.wait_for_control("push button", run.text("Burn"), window)
        run.wait_for(lambda: burn.getState().contains(quillmar_e2e.pyatspi.STATE_SENSITIVE),
                     "Burn enabled")
        print("screenshot: %s" % run.screenshot("copy-window"))
        run.press(burn)
        burn_until_offer(run)
        if not temporary_images(run):
            raise StepFailed("no temporary image to offer")
        # Quit as the panel offers to keep the image: the image goes with the temporary
        # folders, as after Cancel.
        run.end_by_quit_key()
        if temporary_images(run):
            raise StepFailed("the quit left %s" % temporary_images(run))
    _, env = emulated_drive(options, folder, target_state)
    description = os.path.join(folder, "two-drives.txt")
    with open(description, "w", encoding="utf-8") as drives:
        drives.write(drives_text(source_state, target_state))
    size = os.path.getsize(iso)
    run_tool([options["--with-drives"], description, "--", "cmp", "-n", str(size), iso,
              "/dev/sr-emu1"], env=env)


def copy_window_look(options):
    """The window over a mixed-mode CD: one data track and two audio tracks."""
    folder = fresh_folder(options, "copy-look-discs")
    iso = data_iso(folder)
    for name, seconds in (("one.wav", 5), ("two.wav", 6)):
        run_tool(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16",
                  os.path.join(folder, name), "synth", str(seconds), "sine", "440"])
    cue = os.path.join(folder, "mixed.cue")
    with open(cue, "w", encoding="utf-8") as sheet:
        sheet.write('FILE "source.iso" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n'
                    'FILE "one.wav" WAVE\n  TRACK 02 AUDIO\n    PREGAP 00:02:00\n'
                    '    INDEX 01 00:00:00\n'
                    'FILE "two.wav" WAVE\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n')
    source_state = os.path.join(folder, "mixed.state")
    target_state = os.path.join(folder, "target.state")
    run_tool([options["--imagetool"], "medium", "import", cue, source_state])
    run_tool([options["--imagetool"], "medium", "new", "cd-r", target_state])
    with CopySession(options, "copy-window", source_state, target_state) as run:
        window = open_copy_window(run)
        run.wait_for(lambda: next((label for label in run.find_all("label", root=window)
                                   if text_of(label).startswith(run.text("Mixed Mode Disc"))),
                                  None), "the mixed-mode disc shown")
        table = run.wait_for_control("table", run.text("Source Sessions And Tracks"), window)
        run.wait_for(lambda: sum(1 for cell in run._walk(table)
                                 if text_of(cell) == run.text("Track Mode CDDA")) == 2,
                     "two audio tracks in the table")
        print("screenshot: %s" % run.screenshot("mixed-mode-source"))
        run.end_by_quit()


# The source of the speed test: a CD-ROM of this many blocks that its drive reads at
# SLOW_READ blocks a second, too large for the block cache of a copy at the recorder's 52x
# (80 MB, 35,200 blocks).
SPEED_TEST_BLOCKS = 53893
SLOW_READ = 900


def slow_source_drives(image, target_state):
    """A slow source drive holding a CD-ROM of `image` and a blank CD-R in its state file."""
    return ("drive cd-recorder\nproduct SOURCE RECORDER\nmedium cd-rom %s\nread-speed %d\n"
            "drive cd-recorder\nproduct BLANK RECORDER\nstate %s\n"
            % (image, SLOW_READ, target_state))


def take_underrun_protection(run):
    """In the burn options sheet, as a person does so that a stall of this busy machine
    cannot starve the recorder: underrun protection on, the program's choice let go of when
    it holds the switch."""
    underrun = run.wait_for_control("check box", run.text("Buffer Underrun Protection"))
    checked = lambda box: box.getState().contains(quillmar_e2e.pyatspi.STATE_CHECKED)
    if checked(underrun):
        return
    if not underrun.getState().contains(quillmar_e2e.pyatspi.STATE_SENSITIVE):
        click(run, run.wait_for_control("check box", run.text("Smart Burn")))
    run.wait_for(lambda: underrun.getState().contains(quillmar_e2e.pyatspi.STATE_SENSITIVE),
                 "underrun protection offered")
    click(run, underrun)
    run.wait_for(lambda: checked(underrun), "underrun protection on")


def copy_speed_test(options):
    """A direct copy from the slow source with the preferences as they come: the speed test
    runs when Burn Disc is pressed, proposes a lower speed, and the copy then runs at it."""
    # Faster drive time, yet slow enough that this busy machine feeds the recorder.
    os.environ["QM_EMULATED_TIME_SCALE"] = "2"
    folder = fresh_folder(options, "copy-speed-test-discs")
    image = os.path.join(folder, "zeros.iso")
    with open(image, "wb") as zeros:
        zeros.truncate(SPEED_TEST_BLOCKS * 2048)
    target_state = os.path.join(folder, "target.state")
    run_tool([options["--imagetool"], "medium", "new", "cd-r", target_state])
    with DescribedDrivesSession(options, "copy-speed-test",
                                slow_source_drives(image, target_state)) as run:
        window = copy_window_over_source(run, "Data Disc")
        choose(run, destination_pop_up(run, window), lambda name: "BLANK" in name.upper())
        switch = run.wait_for_control("check box", run.text("Copy To Hard Disk First"), window)
        if switch.getState().contains(quillmar_e2e.pyatspi.STATE_CHECKED):
            click(run, switch)
        run.wait_for(lambda: not switch.getState().contains(quillmar_e2e.pyatspi.STATE_CHECKED),
                     "a direct copy")
        burn = run.wait_for_control("push button", run.text("Burn"), window)
        run.wait_for(lambda: burn.getState().contains(quillmar_e2e.pyatspi.STATE_SENSITIVE),
                     "Burn enabled")
        run.press(burn)
        take_underrun_protection(run)
        # The writing mode as the sheet shows it, untouched: the one the log names.
        sao = run.wait_for_control("check box", run.text("Session At Once"))
        shown = ("SAO/DAO" if sao.getState().contains(quillmar_e2e.pyatspi.STATE_CHECKED)
                 else "TAO")
        run.press(run.wait_for_control("push button", run.text("Burn Disc")))
        testing = run.wait_for_control("progress bar", run.text("Testing Source Speed"))
        print("screenshot: %s" % run.screenshot("speed-test-running"))
        use_button = lambda: next((button for button in run.find_all("push button")
                                   if button.name.startswith("Use ")), None)
        # The bar moves while the drive reads (a quick machine may be done first).
        run.wait_for(lambda: use_button() or testing.queryValue().currentValue > 0,
                     "the test reading")
        use = run.wait_for(use_button, "the proposed speed")
        print("screenshot: %s" % run.screenshot("speed-test-result"))
        proposed = use.name
        run.press(use)
        message = lambda: next((label for label in run.find_all("label")
                                if text_of(label).startswith(run.text("Burn Complete"))), None)
        run.wait_for(message, "the copy's result")
        run.press(run.wait_for_control("push button", run.text("OK")))
        run.wait_for(lambda: message() is None, "the result sheet closed")
        log = os.path.join(run.home, ".local", "state", "quillmar", "pyqlog.txt")
        run.wait_for(lambda: os.path.exists(log), "the burn log")

        def written():
            with open(log, encoding="utf-8", errors="replace") as text:
                return re.findall(r"Burn Type : (\S+)", text.read())
        run.wait_for(written, "the burn log's writing mode")
        if written() != [shown]:
            raise StepFailed("the sheet showed %s, the log says %s" % (shown, written()))
        print("proposed: %s" % proposed)
        run.end_by_quit()


if __name__ == "__main__":
    sys.exit(main({"copy-disc": copy_disc, "copy-window-look": copy_window_look,
                   "copy-speed-test": copy_speed_test}))
