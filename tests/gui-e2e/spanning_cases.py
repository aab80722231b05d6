"""End-to-end case of disc spanning in the program itself: a person makes a data project
from the chooser, turns spanning on over a small layout, then adds a folder holding a file
larger than the chosen disc size; the warning sheet lists it, Continue takes it out of the
layout, and the saved project keeps spanning on."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quillmar_e2e  # noqa: E402
from burn_cases import (blank_cd_r_and_tree, blank_disc_label, burn_disc,  # noqa: E402
                        choose_recorder, fresh_folder, press_burn_disc, text_of)
from data_project_cases import ProjectSession, layout_shown, new_data_layout  # noqa: E402
from project_steps import add_through_panel  # noqa: E402
from picture_project_cases import save_and_quit  # noqa: E402
from preferences_cases import click  # noqa: E402
from quillmar_e2e import StepFailed, main  # noqa: E402

# Larger than the smallest disc size (94,720 blocks), smaller than the next one.
HUGE_BYTES = 200 * 1024 * 1024


def turn_spanning_on(run, window):
    """Ticks the spanning switch once the window offers it for its recorder."""
    switch = run.wait_for_control("check box", run.text("Disc Spanning"), window)
    run.wait_for(lambda: switch.getState().contains(quillmar_e2e.pyatspi.STATE_SENSITIVE),
                 "spanning offered for the recorder")
    click(run, switch)
    run.wait_for(lambda: switch.getState().contains(quillmar_e2e.pyatspi.STATE_CHECKED),
                 "spanning on")


def spanning(options):
    folder, tree, state = blank_cd_r_and_tree(options, "spanning-discs")
    large = os.path.join(folder, "large")
    os.makedirs(large)
    with open(os.path.join(large, "huge.bin"), "wb") as huge:
        huge.truncate(HUGE_BYTES)  # sparse: no room taken
    project = os.path.join(folder, "Spanned.qmdata")
    with ProjectSession(options, "spanning", state) as run:
        window = new_data_layout(run, tree)
        turn_spanning_on(run, window)
        run.wait_for(lambda: any(text_of(node) == run.text("Disc(s)")
                                 for node in run.find_all("label", root=window)),
                     "the count of discs")
        add_through_panel(run, window, large)
        cont = run.wait_for_control("push button", run.text("Continue"))
        sheet = cont
        while sheet.getRoleName() not in ("dialog", "frame", "window"):
            sheet = sheet.parent
        run.wait_for(lambda: any(text_of(cell) == "huge" for cell in run._walk(sheet)),
                     "the large file listed")
        print("screenshot: %s" % run.screenshot("warning-sheet"))
        run.press(cont)
        run.wait_until_gone("push button", run.text("Continue"))
        run.wait_for(lambda: layout_shown(run, window), "the layout")
        if any(text_of(cell) == "huge.bin" for cell in run._walk(window)):
            raise StepFailed("the large file stayed in the layout")
        print("screenshot: %s" % run.screenshot("spanning-window"))
        stored = save_and_quit(run, project)
    if stored.get("Enable Disc Span Key") is not True:
        raise StepFailed("the saved project lost spanning: %r" % stored)


# Discs of 3,000 blocks and two files of 2.5 MB, which the default format (ISO 9660 and
# HFS+ side by side) cannot fit on one disc: a set of two discs and one change.
SPAN_DISC_BLOCKS = 3000
SPAN_FILE_BYTES = 2500 * 1024
SPAN_FILES = 2


class ChangingDiscsSession(ProjectSession):
    """A run whose recorder holds a small blank CD-R and, each time it ejects a disc, gets the
    next one, as a person changing discs."""

    def _write_drives(self):
        path = os.path.join(self.home, "drives.txt")
        with open(path, "w", encoding="utf-8") as drives:
            drives.write("drive cd-recorder\nmedium blank cd-r\nstate %s\ncapacity %d\n"
                         % (self.state, SPAN_DISC_BLOCKS) +
                         "next-medium blank cd-r\n" * SPAN_FILES)
        return path


def span_tree(folder):
    """The layout of a set of SPAN_FILES discs: a folder "tree" in `folder`; its path."""
    tree = os.path.join(folder, "tree")
    os.makedirs(tree)
    for number in range(SPAN_FILES):
        with open(os.path.join(tree, "part%d.bin" % number), "wb") as part:
            part.write(bytes([number + 1]) * SPAN_FILE_BYTES)
    return tree


def spanned_burn(options):
    """A spanned set burnt disc by disc, the window changing them as the probe watches its
    main thread: the ejects and the next discs' plans must not hold it up."""
    folder = fresh_folder(options, "spanned-burn")
    tree = span_tree(folder)
    with ChangingDiscsSession(options, "spanned-burn", os.path.join(folder, "disc.state")) as run:
        window = new_data_layout(run, tree)
        choose_recorder(run, window)
        burn = run.wait_for_control("push button", run.text("Burn"), window)
        run.wait_for(lambda: next((label for label in run.find_all("label", root=window)
                                   if text_of(label).startswith(run.text("Blank Disc"))), None),
                     "the blank disc in the drive panel")
        turn_spanning_on(run, window)
        run.wait_for(lambda: burn.getState().contains(quillmar_e2e.pyatspi.STATE_SENSITIVE),
                     "Burn enabled")
        run.press(burn)
        # Each disc is written, ejected and changed for the next before the set's result.
        done = burn_disc(run, watch_writing=False)
        if run.text("Time Elapsed") not in done:
            raise StepFailed("the result lacks the time: %r" % done)
        # The log of which file went on which disc is offered only after a set of several.
        run.wait_for_control("push button", run.text("Save Spanning Log"), window)
        print("screenshot: %s" % run.screenshot("spanned-set-done"))
        run.end_by_quit(dont_save=True)


class LateDiscsSession(ChangingDiscsSession):
    """A run whose recorder gets each next disc only once the case puts it in (the file
    `trigger` made), as a person who takes a while to find it; every command the drive
    receives goes to `commands`."""

    def __init__(self, options, name, state, trigger, commands):
        super().__init__(options, name, state)
        self.trigger = trigger
        os.environ["QM_EMULATED_COMMAND_LOG"] = commands
        self.commands = commands

    def _write_drives(self):
        path = super()._write_drives()
        with open(path, "a", encoding="utf-8") as drives:
            drives.write("next-medium-held-until %s\n" % self.trigger)
        return path

    def looks(self):
        """How often the program has read the drive's disc (READ DISC INFORMATION)."""
        if not os.path.exists(self.commands):
            return 0
        with open(self.commands, encoding="utf-8") as log:
            return sum(1 for line in log
                       if len(line.split()) > 4 and line.split()[4].lower().startswith("51"))


def next_disc_waits(run, looks=3):
    """The next-disc sheet's status while the program looks at the empty drive `looks` more
    times: each time it must say that the drive waits for a blank disc."""
    wanted = run.text("Insert Blank Media")
    wrong = run.text("Inserted Media Not Blank")
    # The sheet's status line: what the program last found in the drive.
    line = run.wait_for(lambda: next((label for label in run.find_all("label")
                                      if text_of(label) in (wanted, wrong)), None),
                        "the next-disc sheet's status")
    sheet = line
    while sheet.getRoleName() not in ("dialog", "frame", "window"):
        sheet = sheet.parent
    cancel = run.wait_for_control("push button", run.text("Cancel"), sheet)

    def status():
        if text_of(line) == wrong:
            raise StepFailed("the sheet says the empty drive holds a disc that is not blank")
        return text_of(line) == wanted

    run.wait_for(status, "the sheet asking for a blank disc")
    for _ in range(looks):
        seen = run.looks()
        run.wait_for(lambda: run.looks() > seen, "the program looking at the drive again")
        run.wait_for(status, "the sheet still asking for a blank disc")
    print("screenshot: %s" % run.screenshot("next-disc-waits"))
    return cancel


def burn_spanned_set(run, tree):
    """A data project of `tree` on the recorder's blank disc, spanning on, Burn Disc pressed;
    its window and Burn button."""
    window = new_data_layout(run, tree)
    choose_recorder(run, window)
    burn = run.wait_for_control("push button", run.text("Burn"), window)
    run.wait_for(lambda: blank_disc_label(run, window), "the blank disc in the drive panel")
    turn_spanning_on(run, window)
    run.wait_for(lambda: burn.getState().contains(quillmar_e2e.pyatspi.STATE_SENSITIVE),
                 "Burn enabled")
    run.press(burn)
    press_burn_disc(run)
    return window, burn


def spanned_late_disc(options):
    """A set whose second disc comes late: the sheet asks for a blank disc each time the
    program looks at the empty drive, and burns the disc once it is in. A second set whose
    second disc never comes: the sheet keeps asking until Cancel, which ends the set and says
    which file is on no disc."""
    folder = fresh_folder(options, "spanned-late-disc")
    tree = span_tree(folder)
    trigger = os.path.join(folder, "disc-put-in")
    with LateDiscsSession(options, "spanned-late-disc", os.path.join(folder, "disc.state"),
                          trigger, os.path.join(folder, "commands.txt")) as run:
        window, burn = burn_spanned_set(run, tree)
        next_disc_waits(run)
        with open(trigger, "w", encoding="utf-8"):
            pass  # the person puts the blank disc in
        message = lambda: next((label for label in run.find_all("label")
                                if text_of(label).startswith(run.text("Burn Complete"))), None)
        done = text_of(run.wait_for(message, "the set's result"))
        if run.text("Time Elapsed") not in done:
            raise StepFailed("the late disc was not burnt: %r" % done)
        run.press(run.wait_for_control("push button", run.text("OK")))
        run.wait_for(lambda: message() is None, "the result sheet closed")

        # The next set: the last blank disc is in; its second disc never comes.
        run.wait_for(lambda: blank_disc_label(run, window), "the next blank disc in the panel")
        run.wait_for(lambda: burn.getState().contains(quillmar_e2e.pyatspi.STATE_SENSITIVE),
                     "Burn enabled again")
        run.press(burn)
        press_burn_disc(run)
        cancel = next_disc_waits(run)
        run.press(cancel)
        run.wait_until_gone("push button", run.text("Cancel"))
        # The set given up says which file is on no disc.
        run.press(run.wait_for_control("push button", run.text("OK")))
        run.wait_until_gone("push button", run.text("OK"))
        run.wait_for(lambda: burn.getState().contains(quillmar_e2e.pyatspi.STATE_SENSITIVE),
                     "Burn enabled after the set was given up")
        run.end_by_quit(dont_save=True)


class WrittenDiscSession(LateDiscsSession):
    """A run whose recorder, once the first disc of a set is out, gets a written disc when the
    case puts it in (the file `trigger` made), then a blank one; no disc after that."""

    def __init__(self, options, name, state, trigger, commands, written):
        super().__init__(options, name, state, trigger, commands)
        self.written = written

    def _write_drives(self):
        path = os.path.join(self.home, "drives.txt")
        with open(path, "w", encoding="utf-8") as drives:
            drives.write("drive cd-recorder\nmedium blank cd-r\nstate %s\ncapacity %d\n"
                         "next-medium cd-rom %s\nnext-medium blank cd-r\n"
                         "next-medium-held-until %s\n"
                         % (self.state, SPAN_DISC_BLOCKS, self.written, self.trigger))
        return path


def spanned_written_disc(options):
    """A set of three discs (one file each) whose second wait first gets a written disc,
    refused and ejected, then a blank one, burnt: the wait for the third disc opens asking for
    a blank disc, as nothing was put in. Given up there, the set names the file on no disc and
    offers its log."""
    folder = fresh_folder(options, "spanned-written-disc")
    tree = span_tree(folder)
    with open(os.path.join(tree, "part2.bin"), "wb") as part:
        part.write(bytes([3]) * SPAN_FILE_BYTES)
    written = os.path.join(folder, "written.iso")
    with open(written, "wb") as disc:
        disc.truncate(300 * 2048)
    trigger = os.path.join(folder, "disc-put-in")
    with WrittenDiscSession(options, "spanned-written-disc", os.path.join(folder, "disc.state"),
                            trigger, os.path.join(folder, "commands.txt"), written) as run:
        window, burn = burn_spanned_set(run, tree)
        next_disc_waits(run, looks=0)
        with open(trigger, "w", encoding="utf-8"):
            pass  # the person puts in a written disc, then, once it is out, a blank one
        # The third wait: the drive stays empty, and the sheet asks for a blank disc from
        # the start, never telling of the written disc of the wait before.
        number = run.text("Next Disc Number")
        run.wait_for(lambda: any(text_of(label) == "3" for label in run.find_all("label", number)),
                     "the wait for the third disc")
        cancel = next_disc_waits(run, looks=1)
        run.press(cancel)
        told = text_of(run.wait_for(
            lambda: next((label for label in run.find_all("label")
                          if run.text("Items On No Disc") in text_of(label)), None),
            "the file on no disc named"))
        named = [part for part in ("part0.bin", "part1.bin", "part2.bin") if part in told]
        if len(named) != 1:
            raise StepFailed("the alert should name the one file on no disc: %r" % told)
        print("screenshot: %s" % run.screenshot("set-given-up"))
        run.press(run.wait_for_control("push button", run.text("OK")))
        log = run.wait_for_control("push button", run.text("Save Spanning Log"), window)
        run.wait_for(lambda: log.getState().contains(quillmar_e2e.pyatspi.STATE_SENSITIVE),
                     "the log offered")
        run.end_by_quit(dont_save=True)


if __name__ == "__main__":
    sys.exit(main({"spanning": spanning, "spanned-burn": spanned_burn,
                   "spanned-late-disc": spanned_late_disc,
                   "spanned-written-disc": spanned_written_disc}))
