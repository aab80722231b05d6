"""End-to-end cases of the multiple copy window in the program itself: a person picks the
multiple copy kind in the chooser, the source (the drive, or an own image file imagetool wrote
from the disc's ISO) in its pop-up, ticks three CD-R recorders in the table, burns, and every
CD-R then holds the ISO, read back through the emulated drives. The project saved with the
recorders ticked reopens in a run of its own with the same three ticked."""

import os
import plistlib
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from burn_cases import run_tool, text_of  # noqa: E402
from copy_cases import choose, data_iso, fresh_folder, pop_up_offering  # noqa: E402
from preferences_cases import click  # noqa: E402
from project_steps import reopen, save_as, sensitive, type_path_into_panel  # noqa: E402
from quillmar_e2e import Session, StepFailed, main  # noqa: E402

import quillmar_e2e  # noqa: E402

RECORDERS = 3


def drives_text(source_state, target_states, source_faults=""):
    text = "drive cd-recorder\nproduct SOURCE RECORDER\nstate %s\n%s" % (source_state,
                                                                       source_faults)
    for number, state in enumerate(target_states, 1):
        text += "drive cd-recorder\nproduct BLANK RECORDER %d\nstate %s\n" % (number, state)
    return text


# A DVD-ROM reader, last: it takes commands but writes nothing.
READER = "DVD READER"
READER_DRIVE = "drive dvd-reader\nproduct %s\n" % READER


class MultipleCopySession(Session):
    """A run of the program over the source disc and three blank CD-Rs (and `more_drives`)."""

    def __init__(self, options, source_state, target_states, source_faults="", arguments=(),
                 more_drives=""):
        Session.__init__(self, options["--app"], options["--artifacts"], options["--case"],
                         arguments, defaults={"Verify Data Switch": "NO"})
        self.source_state = source_state
        self.target_states = target_states
        self.source_faults = source_faults
        self.more_drives = more_drives

    def _write_drives(self):
        path = os.path.join(self.home, "drives.txt")
        with open(path, "w", encoding="utf-8") as drives:
            drives.write(drives_text(self.source_state, self.target_states,
                                     self.source_faults) + self.more_drives)
        return path


def multiple_copy_window(run):
    """The frame whose table lists the recorders to tick."""
    title = run.text("Copies Recorders")
    return run.wait_for(lambda: next((frame for frame in run.find_all("frame")
                                      if run.find_all("table", title, root=frame)), None),
                        "the multiple copy window")


def recorder_cells(run, window):
    """The cells of the table of recorders."""
    table = run.wait_for_control("table", run.text("Copies Recorders"), window)
    return lambda: [node for node in run._walk(table) if node.getRoleName() == "table cell"]


def blank_rows(run, cells, count):
    """The cell indexes of the `count` blank recorders' titles, once all are listed."""
    def found():
        titles = [i for i, cell in enumerate(cells()) if "BLANK" in text_of(cell).upper()]
        return titles if len(titles) == count else None
    return run.wait_for(found, "the recorders listed")


def ticked_titles(cells):
    """The titles of the rows whose check box (the cell before the title) is on."""
    checked = quillmar_e2e.pyatspi.STATE_CHECKED
    row = cells()
    return sorted(text_of(row[i + 1]).upper() for i in range(len(row) - 1)
                  if row[i].getState().contains(checked))


def tick_blank_recorders(run, window, count=RECORDERS):
    """Clicks the check box of every row whose recorder is a blank one (`count` of them)."""
    cells = recorder_cells(run, window)
    for index in blank_rows(run, cells, count):
        # The check box stands in the cell before the title.
        click(run, run.wait_for(lambda: cells()[index - 1], "the row's check box"))
    run.wait_for(lambda: len(ticked_titles(cells)) == count, "%d recorders ticked" % count)


def source_row_unavailable(run, window):
    """The source drive's row is drawn disabled, and assistive tools hear it so: neither its
    check box nor its title is sensitive, while a blank recorder's row is."""
    table = run.wait_for_control("table", run.text("Copies Recorders"), window)
    sensitive = quillmar_e2e.pyatspi.STATE_SENSITIVE

    def rows():
        cells = [node for node in run._walk(table) if node.getRoleName() == "table cell"]
        titles = [i for i, cell in enumerate(cells) if "RECORDER" in text_of(cell).upper()]
        return {text_of(cells[i]).upper(): (cells[i - 1], cells[i]) for i in titles}

    def states():
        found = rows()
        source = [pair for title, pair in found.items() if "SOURCE" in title]
        blank = [pair for title, pair in found.items() if "BLANK" in title]
        if not source or not blank:
            return None
        return ([cell.getState().contains(sensitive) for cell in source[0]],
                [cell.getState().contains(sensitive) for cell in blank[0]])

    source, blank = run.wait_for(states, "the source and a blank recorder listed")
    if any(source) or not all(blank):
        raise StepFailed("sensitive cells: source row %r, blank row %r" % (source, blank))


def destination_panel_shows_a_recorder(run, window):
    """The drive panel under the recorders tells of a blank recorder's disc, never of the
    source's closed one."""
    free = " " + run.text("Free")
    closed = "- " + run.text("Closed Disc")
    lines = lambda: [text_of(label) for label in run.find_all("label", root=window)]
    run.wait_for(lambda: any(line.endswith(free) for line in lines()),
                 "the drive panel showing a blank disc")
    shown = [line for line in lines() if line.endswith(closed)]
    if shown:
        raise StepFailed("the drive panel shows the source's disc: %r" % shown)


def finished_message(run):
    """The result sheet's text once the copies have ended."""
    return next((label for label in run.find_all("label")
                 if text_of(label).startswith(run.text("Burn Complete"))), None)


def press_burn_until_discs_read(run, burn, ended=finished_message):
    """Presses Burn; while the program is still reading the blank discs it answers "no disc",
    and a person presses OK and tries again. Copies that end before they are seen running
    count as started: their result sheet (what `ended` finds) is the proof."""
    progress = lambda: run.find_all("push button", run.text("Cancel All"))
    not_read = lambda: next((label for label in run.find_all("label")
                             if text_of(label) == run.text("Media Not Found")), None)
    while True:
        run.wait_for(lambda: sensitive(burn), "Burn enabled")
        run.press(burn)
        outcome = run.wait_for(lambda: ("refused" if not_read() else None)
                               or ("started" if progress() or ended(run) else None),
                               "the copies started, ended or refused")
        if outcome == "started":
            return
        run.press(run.wait_for_control("push button", run.text("OK")))
        run.wait_for(lambda: not_read() is None, "the alert closed")


def reader_is_no_recorder(run, window, source):
    """The DVD reader is offered as a source, and is no row among the recorders to tick."""
    run.wait_for(lambda: any(READER in (item.name or "").upper() for item in run._walk(source)),
                 "the reader among the sources")
    cells = recorder_cells(run, window)
    blank_rows(run, cells, RECORDERS)
    listed = [text_of(cell) for cell in cells() if READER in text_of(cell).upper()]
    if listed:
        raise StepFailed("the reader is listed among the recorders: %r" % listed)


def data_disc_and_blanks(options, name, recorders):
    """A fresh folder `name` with a data ISO, the state file of a disc holding it and the state
    files of `recorders` blank CD-Rs."""
    folder = fresh_folder(options, name)
    iso = data_iso(folder)
    source_state = os.path.join(folder, "source.state")
    run_tool([options["--imagetool"], "medium", "import", iso, source_state])
    target_states = []
    for number in range(1, recorders + 1):
        state = os.path.join(folder, "target%d.state" % number)
        run_tool([options["--imagetool"], "medium", "new", "cd-r", state])
        target_states.append(state)
    return folder, iso, source_state, target_states


def window_from_chooser(run):
    """The multiple copy window the chooser opens, and its source pop-up."""
    chooser = run.wait_for_window(run.text("New Project Title"))
    run.press(run.wait_for_control("push button", run.text("Multiple CD Copy String"), chooser))
    window = multiple_copy_window(run)
    source = run.wait_for(lambda: pop_up_offering(run, window, run.text("CD Image Reader")),
                          "the source pop-up")
    return window, source


def copy_to_three(options, name, choose_source, project=None, more_drives=""):
    """A session over the disc and three blank CD-Rs (and `more_drives`): the source chosen by
    `choose_source` (run, window, pop-up), the three recorders ticked (and, given a `project`
    name, saved there) and burnt; then every CD-R is compared with the disc's ISO. The
    folder."""
    folder, iso, source_state, target_states = data_disc_and_blanks(options, name, RECORDERS)
    with MultipleCopySession(options, source_state, target_states,
                             more_drives=more_drives) as run:
        window, source = window_from_chooser(run)
        choose_source(run, window, source, iso)
        tick_blank_recorders(run, window)
        if project:
            save_as(run, os.path.join(folder, project))
        destination_panel_shows_a_recorder(run, window)
        burn = run.wait_for_control("push button", run.text("Burn"), window)
        run.wait_for(lambda: sensitive(burn), "Burn enabled")
        print("screenshot: %s" % run.screenshot(name + "-window"))
        press_burn_until_discs_read(run, burn)
        message = lambda: finished_message(run)
        done = run.wait_for(message, "the copies' result")
        print("screenshot: %s" % run.screenshot(name + "-complete"))
        if run.text("Time Elapsed") not in text_of(done):
            raise StepFailed("no elapsed time in %r" % text_of(done))
        run.press(run.wait_for_control("push button", run.text("OK")))
        run.wait_for(lambda: message() is None, "the result sheet closed")
        run.end_by_quit()
    description = os.path.join(folder, "all-drives.txt")
    with open(description, "w", encoding="utf-8") as drives:
        drives.write(drives_text(source_state, target_states))
    env = dict(os.environ, QM_BINARY_DIR=options["--build"])
    size = os.path.getsize(iso)
    for number in range(1, RECORDERS + 1):
        run_tool([options["--with-drives"], description, "--", "cmp", "-n", str(size), iso,
                  "/dev/sr-emu%d" % number], env=env)
    return folder


PROJECT = "Three Copies.qmmulticopy"


def multiple_copy(options):
    def source_drive(run, window, source, iso):
        reader_is_no_recorder(run, window, source)
        choose(run, source, lambda name: "SOURCE" in name.upper())
        source_row_unavailable(run, window)

    folder = copy_to_three(options, "multiple-copy", source_drive, PROJECT, READER_DRIVE)
    project = os.path.join(folder, PROJECT)
    with open(project, "rb") as saved:
        stored = plistlib.load(saved).get("Destination Recorders", [])
    if len(stored) != RECORDERS or any("SOURCE" in drive.get("Model", "").upper()
                                       for drive in stored):
        raise StepFailed("the saved project's recorders: %r" % stored)
    reopen(__file__, options, "multiple-copy-reopened", folder, project)


def multiple_copy_reopened(options):
    """A second run opening the saved project: the three recorders ticked again, the source
    drive's row off."""
    folder = options["--state"]
    targets = [os.path.join(folder, "target%d.state" % n) for n in range(1, RECORDERS + 1)]
    with MultipleCopySession(options, os.path.join(folder, "source.state"), targets,
                             arguments=[options["--project"]]) as run:
        window = multiple_copy_window(run)
        cells = recorder_cells(run, window)
        titles = [text_of(cells()[i]).upper() for i in blank_rows(run, cells, RECORDERS)]
        run.wait_for(lambda: ticked_titles(cells) == sorted(titles),
                     "the saved recorders ticked (ticked: %r)" % ticked_titles(cells))
        source_row_unavailable(run, window)
        print("screenshot: %s" % run.screenshot("multiple-copy-reopened"))
        run.end_by_quit()


def multiple_copy_qrz(options):
    def own_image(run, window, source, iso):
        qrz = os.path.join(os.path.dirname(iso), "source.qrz")
        run_tool([options["--imagetool"], "burn", "--copy", "iso:" + iso, "--to",
                  "image:" + qrz])
        choose(run, source, lambda name: name == run.text("CD Image Reader"))
        type_path_into_panel(run, "Open", qrz)

    copy_to_three(options, "multiple-copy-qrz", own_image)


# The block of the source disc that its drive cannot read.
UNREADABLE_BLOCK = 900


def multiple_copy_read_error(options):
    """Directly from a source drive that cannot read one block, to two recorders: both fail,
    and the result sheet names each recorder and the block, as the burn log does. A quit
    while the result is up is refused at once."""
    _, _, source_state, target_states = data_disc_and_blanks(
        options, "multiple-copy-read-error", 2)
    faults = "read-error %d\n" % UNREADABLE_BLOCK
    with MultipleCopySession(options, source_state, target_states, faults) as run:
        window, source = window_from_chooser(run)
        choose(run, source, lambda name: "SOURCE" in name.upper())
        tick_blank_recorders(run, window, count=2)
        burn = run.wait_for_control("push button", run.text("Burn"), window)
        failure = lambda run: next((label for label in run.find_all("label")
                                    if text_of(label) == run.text("Multiple Burn Error")), None)
        press_burn_until_discs_read(run, burn, failure)
        run.wait_for(lambda: failure(run), "the copies' failure")
        block = str(UNREADABLE_BLOCK)
        named = lambda number: next(
            (label for label in run.find_all("label")
             if "BLANK RECORDER %d" % number in text_of(label).upper()
             and block in text_of(label)), None)
        sheet = run.wait_for(lambda: named(1), "the failure naming recorder 1 and the block")
        if not named(2) or text_of(named(2)) != text_of(sheet):
            raise StepFailed("the failure does not name both recorders and the block: %r"
                             % text_of(sheet))
        print("failure sheet: %r" % text_of(sheet))
        print("screenshot: %s" % run.screenshot("multiple-copy-read-error"))
        # The window is at work until its result is read: a quit now is refused at once, not
        # once the result has been closed.
        run.choose_menu_item(run.text("File Menu"), run.text("Quit Menu Item"))
        run.wait_for(lambda: run.find("label", quillmar_e2e.BUSY_QUIT_TITLE),
                     "the quit refused while the result is up")
        if not failure(run):
            raise StepFailed("the refusal came only after the result had closed")
        run.answer_busy_alert()
        run.press(run.wait_for_control("push button", run.text("OK")))
        run.end_by_quit()


if __name__ == "__main__":
    sys.exit(main({"multiple-copy": multiple_copy, "multiple-copy-qrz": multiple_copy_qrz,
                   "multiple-copy-read-error": multiple_copy_read_error,
                   "multiple-copy-reopened": multiple_copy_reopened}))
