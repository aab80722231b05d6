"""End-to-end cases of adding much at once while the window keeps answering: a folder of
60,000 files added to a data project and to an MP3 CD, once through the Add panel and once
dropped from outside (an XDND drag of our own, as a file manager makes it), and 99 audio files
dropped on an audio CD's track list, 100 (the list keeps 99 and says why), and a folder of 99
WAVs chosen in its Add panel; and a folder whose links make more items than a disc holds added
to a data project (cancelled once on the way), then Burn pressed on it. Each case waits for the layout to hold everything, checks the
totals and the order of what came in and reports how long the adding took; the stall probe
fails the case when the main thread stayed away from its event loop past the budget."""

import fcntl
import os
import shutil
import sys
import time

from Xlib import X
from Xlib.ext import xtest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from audio_project_cases import audio_window  # noqa: E402
from burn_cases import run_tool, text_of  # noqa: E402
from data_project_cases import expand, totals  # noqa: E402
from file_drop import drop_files  # noqa: E402
from preferences_cases import click  # noqa: E402
from project_steps import (add_through_panel, new_project, save_as, sensitive,  # noqa: E402
                           window_offering)
import quillmar_e2e  # noqa: E402
from quillmar_e2e import Session, StepFailed, main  # noqa: E402

FOLDERS = 60
FILES_PER_FOLDER = 1000
FILES = FOLDERS * FILES_PER_FOLDER
TRACKS = 99
WIDE_FILES = 10000
# The folder whose links, followed, make more items than a disc holds (2^20): each level
# holds 16 links to the next, and the cap is met five levels down, where the paths are short.
CAP_LINKS = 16
CAP_LEVELS = 6
# The folder Burn measures: this many folders of this many files, and the folder itself.
MEASURE_FILES = 1023
MEASURE_ITEMS = 1 + MEASURE_FILES + MEASURE_FILES * MEASURE_FILES
# The program's own cap. A run given --item-cap N sets the smaller cap the program takes for
# tests (the suite's sanitizer build: 2^17, still more folders than a disc lists, read in
# seconds); without it the run meets the program's own, as the benchmark does in the release
# build.
PROGRAM_ITEM_CAP = 1 << 20
# The adding is cancelled once this share of the cap is read.
CANCEL_AT_SHARE = 5


def close_alert_naming(run, title_key, needle, shot):
    """Waits for the alert titled `title_key`, checks that its text holds `needle`, keeps a
    screenshot and closes it with OK."""
    alert = run.wait_for(lambda: run.find("alert", run.text(title_key)),
                         "the alert %s" % title_key)
    print("alert: %s" % alert.name)
    named = "\n".join([alert.description] + [text_of(node) or "" for node in run._walk(alert)])
    if needle not in named:
        raise StepFailed("the alert %s does not name %r:\n%s" % (title_key, needle, named))
    print("screenshot: %s" % run.screenshot(shot))
    run.press(run.wait_for_control("push button", "OK", alert))
    run.wait_until_gone("alert", run.text(title_key))


def made_once(options, name, make):
    """The folder `name` of the build's artifacts, filled by `make(root)` once for every case
    of the build (under a lock, since cases run side by side); a fill cut short is redone."""
    root = os.path.join(options["--artifacts"], name)
    done = os.path.join(root, "complete")
    os.makedirs(root, exist_ok=True)
    with open(os.path.join(root, "lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(done):
            make(root)
            open(done, "w").close()
    return root


def fresh(path):
    """`path` removed, whether a folder or a file, so that a fill starts anew."""
    if os.path.isdir(path):
        shutil.rmtree(path)
    elif os.path.exists(path):
        os.remove(path)


def one_second_song(path, *encoding):
    run_tool(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1"] +
             list(encoding) + [path])


def shared_fixture(options):
    """One folder "Many" of 60 folders of 1,000 MP3 files each, every one a hard link of a
    single one-second MP3, and a folder of 99 links for the audio list."""
    def make(root):
        for name in ("Many", "Tracks", "one.mp3"):
            fresh(os.path.join(root, name))
        song = os.path.join(root, "one.mp3")
        one_second_song(song, "-c:a", "libmp3lame")
        for folder in range(FOLDERS):
            path = os.path.join(root, "Many", "part%02d" % folder)
            os.makedirs(path)
            for index in range(FILES_PER_FOLDER):
                os.link(song, os.path.join(path, "song%04d.mp3" % index))
        os.makedirs(os.path.join(root, "Tracks"))
        for index in range(TRACKS):
            os.link(song, os.path.join(root, "Tracks", "track%02d.mp3" % (index + 1)))

    root = made_once(options, "large-adding-fixture", make)
    return os.path.join(root, "Many"), os.path.join(root, "Tracks")


def wav_fixture(options):
    """A folder "Tracks" of 99 WAV files, every one a hard link of a single one-second WAV."""
    def make(root):
        tracks, song = os.path.join(root, "Tracks"), os.path.join(root, "one.wav")
        fresh(tracks)
        fresh(song)
        one_second_song(song, "-ar", "44100", "-ac", "2")
        os.makedirs(tracks)
        for index in range(TRACKS):
            os.link(song, os.path.join(tracks, "track%02d.wav" % (index + 1)))

    return os.path.join(made_once(options, "large-adding-wav-fixture", make), "Tracks")


def wide_fixture(options):
    """One folder "Wide" of 10,000 hard links of one small file."""
    def make(root):
        wide, one = os.path.join(root, "Wide"), os.path.join(root, "one.txt")
        fresh(wide)
        os.makedirs(wide)
        with open(one, "w", encoding="utf-8") as out:
            out.write("one of many\n")
        for index in range(WIDE_FILES):
            os.link(one, os.path.join(wide, "file%05d.txt" % index))

    return os.path.join(made_once(options, "large-adding-wide", make), "Wide")


def cap_fixture(options):
    """A folder "Cap" holding 16 links to the next folder, which holds 16 links to the next,
    6 levels deep: the links followed, 2^20 items are reached at level 5."""
    def make(root):
        levels = os.path.join(root, "levels")
        fresh(levels)
        names = ["Cap"] + ["level%02d" % level for level in range(1, CAP_LEVELS + 1)]
        for name in names:
            os.makedirs(os.path.join(levels, name))
        for name, following in zip(names, names[1:]):
            for link in ("%x" % index for index in range(CAP_LINKS)):
                os.symlink(os.path.join("..", following), os.path.join(levels, name, link))
        open(os.path.join(levels, names[-1], "end.txt"), "w").close()

    return os.path.join(made_once(options, "large-adding-cap-16", make), "levels", "Cap")


def measure_fixture(options):
    """A folder "Measure" of a folder of MEASURE_FILES empty files and MEASURE_FILES - 1 links
    to it: followed, close to the item cap, in folders a disc lists."""
    def make(root):
        top = os.path.join(root, "Measure")
        fresh(top)
        os.makedirs(os.path.join(top, "files"))
        for index in range(MEASURE_FILES):
            open(os.path.join(top, "files", "f%04d" % index), "w").close()
        for index in range(1, MEASURE_FILES):
            os.symlink("files", os.path.join(top, "l%04d" % index))

    return os.path.join(made_once(options, "large-adding-measure", make), "Measure")


def open_and_scroll(run, window, title, count, last):
    """Opens the folder row `title` of the outline, which holds `count` items, and goes to its
    end, the row `last`. The rows are read through the outline's table: a walk
    of all of them would take the accessibility bus minutes."""
    row = run.wait_for(lambda: next((cell for cell in run.find_all("table cell", root=window)
                                     if text_of(cell) == title), None), "the row %s" % title)
    table = row.parent.queryTable()
    before = table.nRows
    expand(run, window, title)
    run.wait_for(lambda: table.nRows == before + count, "the %d rows of %s" % (count, title))
    # The folder's row chosen puts the keys in the outline, whatever had them.
    click(run, row)
    run.key("End")
    end = lambda: table.getAccessibleAt(table.nRows - 1, 0)
    run.wait_for(lambda: end().getState().contains(quillmar_e2e.pyatspi.STATE_SELECTED),
                 "the last row chosen")
    if text_of(end()) != last:
        raise StepFailed("the last row is %r" % text_of(end()))
    print("screenshot: %s" % run.screenshot("opened-and-scrolled"))


def items_text(run, count):
    return "%d%s" % (count, run.text("Items String"))


def wait_for_items(run, window, count, started):
    """Waits for the totals to count `count` items and the progress sheet to be gone; the
    seconds the adding took."""
    wanted = items_text(run, count)
    run.wait_for(lambda: wanted in totals(run, window),
                 "the totals to show %s (shown: %s)" % (wanted, totals(run, window)))
    run.wait_until_gone("label", run.text("Reading Folders"))
    return time.monotonic() - started


def root_row(run, window):
    """The outline's root row (the disc, "Untitled"), where dropped items go."""
    return run.wait_for(
        lambda: next((cell for cell in run.find_all("table cell", root=window)
                      if text_of(cell) == "Untitled"), None), "the disc's row")


def items_read(run):
    """The count the adding's progress sheet shows while it is up (the largest count on show:
    the totals count what was there before); 0 without the sheet's Cancel."""
    if run.find("push button", run.text("Cancel")) is None:
        return 0
    counts = [text_of(label)[:-len(run.text("Items String"))].strip()
              for label in run.find_all("label")
              if text_of(label).endswith(run.text("Items String"))]
    return max([int(count) for count in counts if count.isdigit()], default=0)


def wait_for_the_cap(run, window, before, started, how, limit):
    """An adding of the cap folder to an empty layout ends: its alert names what passed the cap
    and the totals, changed from `before`, count `limit` items, the folder among them (a
    project file's read keeps as many)."""
    close_alert_naming(run, "Name Clash Title", "more items than a disc holds", "cap-reached")
    run.wait_until_gone("label", run.text("Reading Folders"))
    run.wait_for(lambda: totals(run, window) != before, "the totals counting the cap")
    print("cap: %s in %.1f s, totals %s" % (how, time.monotonic() - started,
                                            totals(run, window)))
    if items_text(run, limit) not in totals(run, window):
        raise StepFailed("the cap of %d kept other than %d items, the folder among them: %s"
                         % (limit, limit, totals(run, window)))


def item_cap(options):
    """The cap the run meets, and the program's environment that sets it."""
    cap = int(options.get("--item-cap", PROGRAM_ITEM_CAP))
    return cap, ({} if cap == PROGRAM_ITEM_CAP else {"QM_TEST_ITEM_CAP": str(cap)})


def add_up_to_the_cap(options):
    """The folder whose links make more items than a disc holds, added to a data project
    through the panel: its progress counts as it reads, a Cancel half way leaves the layout as
    it was, and the whole adding stops at the cap and names what it left out; Burn then says
    the layout has more folders than the disc can list. The stall probe holds each within the
    budget."""
    cap = cap_fixture(options)
    limit, environment = item_cap(options)
    cancel_at = limit // CANCEL_AT_SHARE

    def then(run, window):
        before = totals(run, window)
        add_through_panel(run, window, cap)
        # Cancelled with much read: the half-read tree goes without holding the window.
        run.wait_for(lambda: items_read(run) >= cancel_at,
                     "the progress counting %d items (shown: %d)" % (cancel_at, items_read(run)))
        print("screenshot: %s" % run.screenshot("cap-progress"))
        with run.measured_step("Cancel of the adding"):
            run.press(run.wait_for_control("push button", run.text("Cancel")))
            run.wait_until_gone("label", run.text("Reading Folders"))
        if totals(run, window) != before:
            raise StepFailed("a cancelled adding changed the totals: %s" % totals(run, window))

        started = time.monotonic()
        add_through_panel(run, window, cap)
        wait_for_the_cap(run, window, before, started, "added", limit)

        # Burn checks the layout: its million folders are more than the disc's path table
        # lists, which the alert says.
        run.press(run.wait_for_control("push button", run.text("Burn"), window))
        answer = run.wait_for(lambda: run.find("alert"), "the alert of a layout past the limit")
        print("screenshot: %s" % run.screenshot("cap-burn"))
        print("burn: %s" % answer.name)
        if "65,535 folders" not in answer.name:
            raise StepFailed("the burn's alert does not name the folder limit: %s" % answer.name)
        run.press(run.wait_for_control("push button", "OK", answer))
        run.wait_until_gone("alert", answer.name)

    case = options["--case"]
    with Session(options["--app"], options["--artifacts"], case, environment=environment) as run:
        new_project(run, "Data CD String")
        window = window_offering(run, "push button", run.text("Add"), "the data project window")
        then(run, window)
        with run.measured_step("close of the project at the cap"):
            close_unsaved(run, window.name)
        run.end_by_quit()


def drop_up_to_the_cap(options):
    """The same folder dropped on a data project: the drop stops at the cap, names what it left
    out, and shows the totals it kept as it added, within the budget."""
    cap = cap_fixture(options)
    limit, environment = item_cap(options)
    with Session(options["--app"], options["--artifacts"], options["--case"],
                 environment=environment) as run:
        new_project(run, "Data CD String")
        window = window_offering(run, "push button", run.text("Add"), "the data project window")
        before = totals(run, window)
        started = time.monotonic()
        drop_files(run, [cap], root_row(run, window))
        wait_for_the_cap(run, window, before, started, "dropped", limit)
        with run.measured_step("quit with the project at the cap"):
            run.end_by_quit(dont_save=True)


def close_unsaved(run, title):
    """Closes the window titled `title` with its close button, answering Don't Save."""
    run.close_window(title)
    run.press(run.wait_for_control("push button", "Don't Save"))
    run.wait_for(lambda: not run.find_all("frame", title), "the window to close")


def measuring(run):
    """The measure's sheet while it is up."""
    return next((label for label in run.find_all("label")
                 if text_of(label) == run.text("Processing Data")), None)


def burn_options(run):
    return run.find("dialog", run.text("Burn Options Title"))


def cancel_burn_options(run, sheet):
    run.press(run.wait_for_control("push button", run.text("Cancel"), sheet))
    run.wait_until_gone("dialog", run.text("Burn Options Title"))


def quit_or_told(run):
    """File > Quit: the program ends, or an alert tells at once why not (closed with OK)."""
    run.choose_menu_item(run.text("File Menu"), run.text("Quit Menu Item"))

    def answer():
        if run.process.poll() is not None:
            return "quit"
        button = run.find("push button", "Don't Save")
        if button is not None:
            run.press(button)
            return None
        alert = run.find("alert")
        return alert and "told: %s %s" % (alert.name, alert.description)

    told = run.wait_for(answer, "the program to quit or tell why not")
    print("quit during the measure: %s" % told)
    return told


def burn_measure(options):
    """A data project of close to the item cap in folders a disc lists, saved small first:
    Burn's measure cancelled, Burn Options cancelled after a measure, and File > Quit during a
    measure; each step's stalls are printed (a benchmark case, run at full size in the
    release build)."""
    folder = measure_fixture(options)
    small = os.path.join(options["--artifacts"], "small-save-as.qmdata")
    fresh(small)
    with Session(options["--app"], options["--artifacts"], options["--case"]) as run:
        new_project(run, "Data CD String")
        window = window_offering(run, "push button", run.text("Add"), "the data project window")
        with run.measured_step("Save As of an empty project"):
            save_as(run, small)
            run.wait_for(lambda: any("small-save-as" in frame.name
                                     for frame in run.find_all("frame")), "the saved title")
        started = time.monotonic()
        add_through_panel(run, window, folder)
        report("added", wait_for_items(run, window, MEASURE_ITEMS, started))
        burn = run.wait_for_control("push button", run.text("Burn"), window)

        def press_burn():
            run.wait_for(lambda: sensitive(burn), "Burn enabled")
            run.press(burn)

        # The measure may end before a person could press its Cancel: then Burn Options.
        started = time.monotonic()
        press_burn()
        if run.wait_for(lambda: measuring(run) or burn_options(run), "Burn's measure") \
                == burn_options(run):
            print("the measure ended before its Cancel was found (%.1f s)"
                  % (time.monotonic() - started))
            cancel_burn_options(run, burn_options(run))
        else:
            with run.measured_step("Cancel of Burn's measure"):
                run.press(run.wait_for_control("push button", run.text("Cancel")))
                run.wait_for(lambda: not measuring(run), "the measure to end")

        started = time.monotonic()
        press_burn()
        sheet = run.wait_for(lambda: burn_options(run), "Burn Options")
        print("measured in %.1f s" % (time.monotonic() - started))
        print("screenshot: %s" % run.screenshot("burn-options"))
        with run.measured_step("Cancel of Burn Options after the measure"):
            cancel_burn_options(run, sheet)

        press_burn()
        run.wait_for(lambda: measuring(run) or burn_options(run), "Burn's measure")
        with run.measured_step("File > Quit during Burn's measure (or Burn Options)"):
            told = quit_or_told(run)
        if told != "quit":
            run.press(run.wait_for_control("push button", "OK", run.find("alert")))
            with run.measured_step("Cancel of Burn's measure after the quit"):
                run.press(run.wait_for_control("push button", run.text("Cancel")))
                run.wait_for(lambda: not measuring(run), "the measure to end")
            run.end_by_quit(dont_save=True)


def report(case, seconds):
    """The adding's time; the stall probe's figure is printed and checked as the run ends."""
    print("%s: added in %.1f s" % (case, seconds))


def outline_case(options, kind, window_name, how, then=None):
    many, _ = shared_fixture(options)
    case = options["--case"]
    with Session(options["--app"], options["--artifacts"], case) as run:
        new_project(run, kind)
        window = window_offering(run, "push button", run.text("Add"), window_name)
        started = time.monotonic()
        if how == "panel":
            add_through_panel(run, window, many)
        else:
            drop_files(run, [many], root_row(run, window))
        # Every file, its 60 folders and the folder itself.
        seconds = wait_for_items(run, window, FILES + FOLDERS + 1, started)
        if not any(text_of(cell) == "Many" for cell in run.find_all("table cell", root=window)):
            raise StepFailed("the folder is not shown in the layout")
        report(case, seconds)
        if then:
            then(run, window)
        run.end_by_quit(dont_save=True)


def data_panel(options):
    """Beside the 60,000 files, a folder of 10,000 opened in the outline and scrolled to its
    end: each row is laid out, and only the rows shown are drawn."""
    wide = wide_fixture(options)

    def open_wide(run, window):
        add_through_panel(run, window, wide)
        wait_for_items(run, window, FILES + FOLDERS + 1 + WIDE_FILES + 1, time.monotonic())
        open_and_scroll(run, window, "Wide", WIDE_FILES, "file%05d.txt" % (WIDE_FILES - 1))

    outline_case(options, "Data CD String", "the data project window", "panel", open_wide)


def data_drop(options):
    outline_case(options, "Data CD String", "the data project window", "drop")


def mp3_panel(options):
    outline_case(options, "MP3 CD String", "the MP3 project window", "panel")


def mp3_drop(options):
    outline_case(options, "MP3 CD String", "the MP3 project window", "drop")


def audio_case(options, add, orders, over_limit=False, then=None):
    """An audio CD project from the chooser; `add`(run, window, table) adds the 99 tracks,
    whose titles (without extension) must come in one of `orders`; with `over_limit` it adds
    one more, which the track limit's alert says was left out. `then`(run, window, table)
    follows."""
    case = options["--case"]
    with Session(options["--app"], options["--artifacts"], case) as run:
        new_project(run, "Audio CD String")
        window = audio_window(run)
        table = run.wait_for_control("table", run.text("Audio Layout Tab"), window)
        started = time.monotonic()
        add(run, window, table)

        def titles():
            return [cell.name.rsplit(".", 1)[0] for cell in run._walk(table)
                    if cell.name.startswith("track") or cell.name.rsplit(".", 1)[0] == "one"]

        run.wait_for(lambda: len(titles()) == TRACKS,
                     "the 99 tracks (shown: %d)" % len(titles()))
        if titles() not in orders:
            raise StepFailed("the tracks came in the order %s" % titles())
        run.wait_until_gone("label", run.text("Reading Folders"))
        report(case, time.monotonic() - started)
        if over_limit:
            # The file past the limit is named.
            close_alert_naming(run, "Too Many Tracks Title", "one.mp3", "too-many-tracks")
            if len(titles()) != TRACKS:
                raise StepFailed("the list holds %d tracks after the alert" % len(titles()))
        if then:
            then(run, window, table)
        run.end_by_quit(dont_save=True)


WANTED = ["track%02d" % (index + 1) for index in range(TRACKS)]


DRAGGED_ROWS = 40


def mouse_drag(run, start, end, steps=12):
    """Presses the mouse at `start`, moves it to `end` in `steps` and lets go there, at the
    pace of a hand (each step waits a moment for the drag to follow)."""
    xtest.fake_input(run.x, X.MotionNotify, x=start[0], y=start[1])
    xtest.fake_input(run.x, X.ButtonPress, 1)
    run.x.sync()
    for step in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * step // steps
        y = start[1] + (end[1] - start[1]) * step // steps
        xtest.fake_input(run.x, X.MotionNotify, x=x, y=y)
        run.x.sync()
        time.sleep(0.05)
    xtest.fake_input(run.x, X.ButtonRelease, 1)
    run.x.sync()


def middle(node):
    extents = node.queryComponent().getExtents(quillmar_e2e.pyatspi.DESKTOP_COORDS)
    return extents.x + extents.width // 2, extents.y + extents.height // 2


def drag_rows_to_new_window(run, window, table, dragged=DRAGGED_ROWS):
    """A second audio project beside the first, and its first `dragged` rows dragged onto its
    table: the copies come in order, measured already."""
    run.choose_menu_item(run.text("File Menu"), run.text("New Menu Item"))
    new_project(run, "Audio CD String")
    frames = lambda: [frame for frame in run.find_all("frame")
                      if run.find("push button", run.text("Add Tracks"), frame)]
    run.wait_for(lambda: len(frames()) == 2, "the second audio window")
    other = next(frame for frame in frames() if frame.name != window.name)
    # Side by side: no window manager places them.
    for frame, x in ((window, 0), (other, 640)):
        run.wait_for(lambda: run.viewable_x_window(frame.name), "the window's X window") \
            .configure(x=x, y=0)
    run.x.sync()
    target = run.wait_for_control("table", run.text("Audio Layout Tab"), other)
    # The number cell: a click on the title edits it in place.
    first = run.wait_for(lambda: table.queryTable().getAccessibleAt(0, 0), "the first row")
    run.wait_for(lambda: middle(first)[0] < 600, "the first window on the left")
    run.wait_for(lambda: middle(target)[0] > 700, "the second window on the right")
    # The rows are chosen through the table's accessible selection: without a window manager
    # a click gives no window the keyboard.
    for row in range(dragged):
        table.queryTable().addRowSelection(row)
    selected = lambda: len(table.queryTable().getSelectedRows())
    run.wait_for(lambda: selected() == dragged,
                 "%d rows chosen (chosen: %d)" % (dragged, selected()))
    shown = table.queryComponent().getExtents(quillmar_e2e.pyatspi.DESKTOP_COORDS)
    inside = lambda point: shown.y + 30 < point[1] < shown.y + shown.height - 10

    def chosen_row_in_view():
        for row in range(dragged):
            point = middle(table.queryTable().getAccessibleAt(row, 0))
            if inside(point):
                return point
        # The wheel brings the first rows back into view, as a person scrolls up.
        wheel = middle(table)
        xtest.fake_input(run.x, X.MotionNotify, x=wheel[0], y=wheel[1])
        xtest.fake_input(run.x, X.ButtonPress, 4)
        xtest.fake_input(run.x, X.ButtonRelease, 4)
        run.x.sync()
        return None

    grip = run.wait_for(chosen_row_in_view, "a chosen row in view")
    started = time.monotonic()
    copied = lambda: [cell.name.rsplit(".", 1)[0] for cell in run._walk(target)
                      if cell.name.startswith("track")]
    with run.measured_step("%d rows dragged between audio windows" % dragged):
        mouse_drag(run, grip, middle(target))
        run.wait_for(lambda: len(copied()) == dragged,
                     "the %d rows copied (shown: %d)" % (dragged, len(copied())))
    if copied() != WANTED[:dragged]:
        raise StepFailed("the rows came in the order %s" % copied())
    print("rows dragged: %d copied in %.1f s" % (dragged, time.monotonic() - started))
    print("screenshot: %s" % run.screenshot("rows-dragged"))


def audio_drop(options, over_limit=False):
    """99 audio files dropped on an empty track list, or (`over_limit`) one more; after the
    99, 40 of the rows are dragged onto a second audio window."""
    _, tracks = shared_fixture(options)
    paths = [os.path.join(tracks, "track%02d.mp3" % (index + 1)) for index in range(TRACKS)]
    if over_limit:
        paths.append(os.path.join(os.path.dirname(tracks), "one.mp3"))
    # Wherever the drop lands, the tracks come in the order dropped.
    dragged = int(options.get("--dragged-rows", DRAGGED_ROWS))
    audio_case(options, lambda run, window, table: drop_files(run, paths, table),
               (WANTED,), over_limit, None if over_limit else
               lambda run, window, table: drag_rows_to_new_window(run, window, table, dragged))


def audio_drop_over_limit(options):
    audio_drop(options, over_limit=True)


def audio_panel(options):
    """The folder of 99 WAVs chosen in the audio window's Add panel: the files are probed on a
    worker, and the tracks come in the folder's order."""
    tracks = wav_fixture(options)
    audio_case(options, lambda run, window, table: add_through_panel(run, window, tracks),
               (WANTED,))


if __name__ == "__main__":
    sys.exit(main({"data-add-60000": data_panel, "data-drop-60000": data_drop,
                   "data-add-cap": add_up_to_the_cap, "data-drop-cap": drop_up_to_the_cap,
                   "mp3-add-60000": mp3_panel, "mp3-drop-60000": mp3_drop,
                   "audio-drop-99": audio_drop, "audio-drop-100": audio_drop_over_limit,
                   "audio-add-99": audio_panel, "data-burn-measure": burn_measure}))
