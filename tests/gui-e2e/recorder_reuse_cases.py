"""End-to-end cases of a recorder used again and again in one run of the program, as a person
does it: three burns from a data window and the copy window onto discs that the emulated
recorder changes on eject, and two jobs of one multiple copy window. After each burn the
drive panel shows the disc as the drive holds it, the window's Eject closes an open tray,
and every burn runs at the speed the burn options offer for a blank, as the burn log
records it."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from burn_cases import (burn_disc, choose, choose_recorder, fixture_tree,  # noqa: E402
                        fresh_folder, run_tool, text_of)
from copy_cases import (burn_copy, copy_window, data_iso, destination_pop_up,  # noqa: E402
                        pop_up_offering, source_pop_up)
from data_project_cases import data_window, new_data_layout  # noqa: E402
from multiple_copy_cases import (finished_message, multiple_copy_window,  # noqa: E402
                                 press_burn_until_discs_read, tick_blank_recorders)
from preferences_cases import click  # noqa: E402
from project_steps import new_project, sensitive  # noqa: E402
from quillmar_e2e import Session, StepFailed, main  # noqa: E402

import quillmar_e2e  # noqa: E402


SPEED_LABEL = re.compile(r"^(\d+)x$")
# A write thread's drive and speed; a copy's read pass into its temporary image is logged as
# a writer of that image file.
LOGGED_WRITER = re.compile(r"Drive Ref : (\d+).*?Speed\s*:\s*(\d+)x", re.S)
IMAGE_FILE_REF = 0xFFFFFFFF


class ChangingDiscsRun(Session):
    """A run over a source disc in its own recorder and `recorders` recorders that each hold
    a blank CD-R and get one more blank per entry of `changes` on eject, as a person changing
    discs; an eject with none left leaves the written disc in the open tray."""

    def __init__(self, options, name, source_state, recorders, changes):
        Session.__init__(self, options["--app"], options["--artifacts"], name,
                         defaults={"Verify Data Switch": "NO"})
        self.source_state = source_state
        self.recorders = recorders
        self.changes = changes

    def _write_drives(self):
        path = os.path.join(self.home, "drives.txt")
        text = "drive cd-recorder\nproduct SOURCE RECORDER\nstate %s\n" % self.source_state
        for number in range(1, self.recorders + 1):
            text += ("drive cd-recorder\nproduct BLANK RECORDER %d\nmedium blank cd-r\n" % number
                     + "next-medium blank cd-r\n" * self.changes)
        with open(path, "w", encoding="utf-8") as drives:
            drives.write(text)
        return path

    def logged_speeds(self, count):
        """The write speeds of the burn log once it records `count` writers to recorders."""
        path = os.path.join(self.home, ".local", "state", "quillmar", "pyqlog.txt")

        def speeds():
            if not os.path.exists(path):
                return None
            with open(path, encoding="utf-8", errors="replace") as log:
                found = [int(speed) for ref, speed in LOGGED_WRITER.findall(log.read())
                         if int(ref) != IMAGE_FILE_REF]
            return found if len(found) >= count else None

        return self.wait_for(speeds, "%d write speeds in the burn log" % count)


def source_disc(options, folder):
    """The state file of a data disc for the copies."""
    iso = data_iso(folder)
    state = os.path.join(folder, "source.state")
    run_tool([options["--imagetool"], "medium", "import", iso, state])
    return state


def offered_speed(run):
    """In the burn options sheet: the highest speed it offers for the disc."""
    run.wait_for_control("push button", run.text("Burn Disc"))

    def speeds():
        shown = [int(m.group(1)) for m in (SPEED_LABEL.match(text_of(label))
                                           for label in run.find_all("label")) if m]
        return max(shown) if shown else None

    return run.wait_for(speeds, "the speeds offered")


def burn_at_offered_speed(run, burn):
    """Reads the speed the options sheet offers, which must be more than 1x for a blank CD-R,
    and burns with `burn`; the speed."""
    speed = offered_speed(run)
    print("screenshot: %s" % run.screenshot("burn-options-%dx" % speed))
    if speed <= 1:
        raise StepFailed("the options offer only %dx for a blank CD-R" % speed)
    burn()
    return speed


def panel_shows(run, window, key, then=None):
    """Waits until the window's drive panel describes the disc with the text of `key`, and
    further on with the text of `then` when given."""
    def shown(text):
        return text.startswith(run.text(key)) and (then is None or run.text(then) in text)

    run.wait_for(lambda: next((label for label in run.find_all("label", root=window)
                               if shown(text_of(label))), None),
                 "the drive panel showing %r" % run.text(key))


def eject_closes_the_tray(run, window):
    """The written disc waits in the open tray; the destination's Eject (the lowest one of
    the window, below a copy's source) closes the tray, and the panel shows the disc as
    written."""
    panel_shows(run, window, "Tray Opened")
    print("screenshot: %s" % run.screenshot("tray-opened"))
    top = lambda button: button.queryComponent().getExtents(
        quillmar_e2e.pyatspi.DESKTOP_COORDS).y
    eject = max(run.wait_for(lambda: run.find_all("push button", run.text("Eject"), window),
                             "the Eject button"), key=top)
    run.wait_for(lambda: sensitive(eject), "Eject enabled")
    run.press(eject)
    panel_shows(run, window, "Data Disc", then="Closed Disc")
    print("screenshot: %s" % run.screenshot("written-disc-back"))


def burn_in_window(run, window, burn):
    """Presses the window's Burn once the panel shows the blank disc, burns from the options
    sheet with `burn`; the speed offered."""
    button = run.wait_for_control("push button", run.text("Burn"), window)
    panel_shows(run, window, "Blank Disc")
    run.wait_for(lambda: sensitive(button), "Burn enabled")
    run.press(button)
    return burn_at_offered_speed(run, burn)


def completed(run):
    done = burn_disc(run, watch_writing=False)
    if not done.startswith(run.text("Burn Complete")):
        raise StepFailed("the burn did not complete: %r" % done)


def burns_with_disc_changes(options):
    """A data window burns, the copy window copies onto the disc put in next, the data window
    burns once more onto the next; the third disc stays in the open tray for Eject to close."""
    folder = fresh_folder(options, "recorder-reuse-burns")
    tree = fixture_tree(os.path.join(folder, "data"))
    source_state = source_disc(options, os.path.join(folder, "copy"))
    with ChangingDiscsRun(options, "recorder-reuse-burns", source_state, 1, 2) as run:
        window = new_data_layout(run, tree)
        choose_recorder(run, window, "BLANK")
        speeds = [burn_in_window(run, window, lambda: completed(run))]
        # The recorder let the written disc go and took the next blank.
        panel_shows(run, window, "Blank Disc")

        run.choose_menu_item(run.text("File Menu"), run.text("New Menu Item"))
        chooser = run.wait_for_window(run.text("New Project Title"))
        run.press(run.wait_for_control("push button", run.text("CD Copy CD String"), chooser))
        copier = copy_window(run)
        choose(run, source_pop_up(run, copier), lambda name: "SOURCE" in name.upper())
        panel_shows(run, copier, "Data Disc")
        choose(run, destination_pop_up(run, copier), lambda name: "BLANK" in name.upper())
        speeds.append(burn_in_window(run, copier, lambda: burn_copy(run)))

        window = data_window(run)
        panel_shows(run, window, "Blank Disc")
        speeds.append(burn_in_window(run, window, lambda: completed(run)))
        # No blank left: the written disc waits in the open tray.
        eject_closes_the_tray(run, window)
        logged = run.logged_speeds(len(speeds))
        if logged != speeds:
            raise StepFailed("burnt at %s, offered %s" % (logged, speeds))
        run.end_by_quit(dont_save=True)


def copy_job(run, window):
    """Presses Burn, waits for the copies' result and closes it."""
    burn = run.wait_for_control("push button", run.text("Burn"), window)
    run.wait_for(lambda: sensitive(burn), "Burn enabled")
    press_burn_until_discs_read(run, burn)
    done = run.wait_for(lambda: finished_message(run), "the copies' result")
    if run.text("Time Elapsed") not in text_of(done):
        raise StepFailed("the copies did not complete: %r" % text_of(done))
    run.press(run.wait_for_control("push button", run.text("OK")))
    run.wait_for(lambda: finished_message(run) is None, "the result sheet closed")


def multiple_copy_jobs(options):
    """Two jobs of one multiple copy window to two recorders that each take new blanks on
    eject: the second job writes as fast as the first, and the discs it wrote wait in the open
    trays for Eject to close them."""
    recorders = 2
    folder = fresh_folder(options, "recorder-reuse-copies")
    source_state = source_disc(options, folder)
    # The end of a job ejects each recorder twice (once through the disk service, once
    # itself), and the emulated recorder changes its disc on each.
    with ChangingDiscsRun(options, "recorder-reuse-copies", source_state, recorders, 2) as run:
        new_project(run, "Multiple CD Copy String")
        window = multiple_copy_window(run)
        source = run.wait_for(lambda: pop_up_offering(run, window, run.text("CD Image Reader")),
                              "the source pop-up")
        choose(run, source, lambda name: "SOURCE" in name.upper())
        tick_blank_recorders(run, window, recorders)
        copy_job(run, window)
        first = run.logged_speeds(recorders)
        copy_job(run, window)
        logged = run.logged_speeds(2 * recorders)
        if min(first) <= 1 or logged != first + first:
            raise StepFailed("the jobs' writers burnt at %s" % logged)
        # The panel below the table shows the recorder of the row chosen.
        table = run.wait_for_control("table", run.text("Copies Recorders"), window)
        click(run, next(cell for cell in run._walk(table) if cell.getRoleName() == "table cell"
                        and "BLANK RECORDER 1" in text_of(cell).upper()))
        eject_closes_the_tray(run, window)
        run.end_by_quit(dont_save=True)


if __name__ == "__main__":
    sys.exit(main({"burns-with-disc-changes": burns_with_disc_changes,
                   "multiple-copy-jobs": multiple_copy_jobs}))
