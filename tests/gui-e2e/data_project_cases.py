"""End-to-end case of the program's main road: a person makes a data disc project from the
chooser, adds a folder through the open panel, names the volume set, burns to an emulated CD-R
whose disc lives in a state file, saves the project and quits; real tools then read the disc
back through the emulated drive's device node, and the saved project is read back. Beside it,
a folder holding what no disc can hold, named when it is added, and what turns bad after the
add, named before anything is written."""

import hashlib
import json
import os
import plistlib
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quillmar_e2e  # noqa: E402
from Xlib import X  # noqa: E402
from Xlib.ext import xtest  # noqa: E402
from burn_cases import (blank_cd_r, blank_cd_r_and_tree, burn_disc, choose,  # noqa: E402
                        choose_recorder, emulated_drive, fixture_tree, fresh_folder, read_back,
                        run_tool, text_of)
from disc_cases import DiscSession  # noqa: E402
from preferences_cases import click  # noqa: E402
from project_steps import (add_through_panel, burn_from_window, burn_to_iso_image,  # noqa: E402
                           choose_iso_writer, new_project, panel_name_field, reopen, save_as,
                           sensitive, window_offering)
from quillmar_e2e import Session, StepFailed, main  # noqa: E402

VOLUME_SET = "QUILLMAR_SET_1"


class ProjectSession(DiscSession):
    """A run of the program whose single recorder holds the disc of one state file; with
    `spun_up`, a path, the recorder reads its disc only once that file exists."""

    def __init__(self, options, name, state, arguments=(), spun_up=None):
        Session.__init__(self, options["--app"], options["--artifacts"], name, arguments,
                         defaults={"Verify Data Switch": "NO"})
        self.state = state
        self.spun_up = spun_up

    def _write_drives(self):
        path = DiscSession._write_drives(self)
        if self.spun_up:
            with open(path, "a", encoding="utf-8") as drives:
                drives.write("not-ready-until %s\n" % self.spun_up)
        return path


def data_window(run):
    """The data project's window: the frame that offers Add."""
    return window_offering(run, "push button", run.text("Add"), "the data project window")


def totals(run, window):
    """The layout's size and item count under its outline."""
    title = run.text("Data Layout Tab")
    return [text_of(node) for role in ("label", "text")
            for node in run.find_all(role, title, window)]


def layout_shown(run, window):
    return run.wait_for(lambda: any(text_of(cell) == "tree" for cell in run._walk(window)),
                        "the folder in the layout")


def typed_folder_gone_into(run, window, folder):
    """Add..., the path of `folder` typed ending in "/" and Open: the panel goes into the
    folder (its name field emptied, the panel still up) rather than adding it; then Cancel."""
    run.press(run.wait_for_control("push button", run.text("Add"), window))
    press = run.wait_for_control("push button", "Open")
    _, field = panel_name_field(run, press)
    run.type_into(field, folder.rstrip("/") + "/")
    run.wait_for(lambda: sensitive(press), "Open enabled")
    run.press(press)
    run.wait_for(lambda: text_of(field) == "", "the panel gone into the typed folder")
    run.press(run.wait_for_control("push button", "Cancel"))
    run.wait_until_gone("push button", "Open")
    if any(text_of(cell) == os.path.basename(folder) for cell in run._walk(window)):
        raise StepFailed("a typed folder path ending in / was added instead of opened")


def new_data_layout(run, tree, typed_first=False):
    """A data project from the chooser with the folder `tree` added through Add (`typed_first`:
    after a path to it typed ending in "/" went into it); its window."""
    new_project(run, "Data CD String")
    window = data_window(run)
    if typed_first:
        typed_folder_gone_into(run, window, tree)
    add_through_panel(run, window, tree)
    layout_shown(run, window)
    return window


def reopened(options):
    """A second run opening the saved project shows the same layout and volume set."""
    state, project = options["--state"], options["--project"]
    expected = json.loads(options["--expected"])
    with ProjectSession(options, "data-project-reopened", state, [project]) as run:
        window = data_window(run)
        layout_shown(run, window)
        run.wait_for(lambda: totals(run, window) == expected,
                     "the layout's totals %s (shown: %s)" % (expected, totals(run, window)))
        run.press(run.wait_for_control("push button", run.text("Options"), window))
        volume_set = run.wait_for_control("text", run.text("Volume Set Name"))
        run.wait_for(lambda: text_of(volume_set) == VOLUME_SET, "the saved volume set")
        run.end_by_quit()


def data_project(options):
    folder, tree, state = blank_cd_r_and_tree(options, "data-project-discs")
    project = os.path.join(folder, "Saved Layout.qmdata")
    with ProjectSession(options, "data-project", state) as run:
        window = new_data_layout(run, tree, typed_first=True)
        added = run.wait_for(lambda: totals(run, window), "the layout's totals")
        run.press(run.wait_for_control("push button", run.text("Options"), window))
        volume_set = run.wait_for_control("text", run.text("Volume Set Name"))
        click(run, volume_set)
        run.wait_for(lambda: volume_set.getState().contains(quillmar_e2e.pyatspi.STATE_FOCUSED),
                     "the volume set field focused")
        run.type_into(volume_set, VOLUME_SET)
        run.key("Tab")  # the window takes the name when its field ends editing
        burn_from_window(run, window)
        save_as(run, project)
        run.end_by_quit()
    emulated, env = emulated_drive(options, folder, state)
    volume = run_tool(emulated + ["isoinfo", "-d", "-i", "/dev/sr-emu0"], env=env)
    if "Volume set id: %s" % VOLUME_SET not in volume:
        raise StepFailed("the disc lacks the volume set id:\n%s" % volume)
    read_back(emulated, env, folder, "/tree", ("/tree/top.txt", "/tree/docs/readme.txt",
                                               "/tree/docs/deep/numbers.txt"), tree)
    with open(project, "rb") as saved:
        stored = plistlib.load(saved)
    if stored.get("Volume Set Name") != VOLUME_SET:
        raise StepFailed("the saved project lacks the volume set: %r" % stored)
    reopen(__file__, options, "data-project-reopened", state, project, added)


def appendable_disc(options, folder):
    """A CD-R state file holding one closed session of earlier letters, open for more."""
    earlier = os.path.join(folder, "earlier")
    path = os.path.join(earlier, "Letters", "to grandma.txt")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        out.write("Dear grandma\n")
    image = os.path.join(folder, "earlier.iso")
    run_tool(["xorriso", "-outdev", "stdio:" + image, "-volid", "EARLIER", "-joliet", "on",
              "-map", earlier, "/"])
    state = os.path.join(folder, "appendable.state")
    run_tool([options["--imagetool"], "medium", "import", "--appendable", image, state])
    return state


def expand(run, window, title):
    """Opens the outline row titled `title` by a click on its disclosure triangle."""
    cell = run.wait_for(lambda: next((c for c in run._walk(window) if text_of(c) == title),
                                     None), "the row %s" % title)
    extents = cell.queryComponent().getExtents(quillmar_e2e.pyatspi.DESKTOP_COORDS)
    at = (extents.x - 10, extents.y + extents.height // 2)
    xtest.fake_input(run.x, X.MotionNotify, x=at[0], y=at[1])
    xtest.fake_input(run.x, X.ButtonPress, 1)
    xtest.fake_input(run.x, X.ButtonRelease, 1)
    run.x.sync()


def data_project_looks(options):
    """A layout three levels deep beside an imported earlier session (in red), then a
    DVD-Video project, as a person sees them."""
    folder = fresh_folder(options, "data-project-looks-discs")
    tree = fixture_tree(folder)
    state = appendable_disc(options, folder)
    with ProjectSession(options, "data-project-looks", state) as run:
        window = new_data_layout(run, tree)
        choose_recorder(run, window)
        run.press(run.wait_for_control("push button", run.text("Options"), window))
        click(run, run.wait_for_control("page tab", run.text("Sessions Label")))
        session = run.wait_for(
            lambda: next((c for c in run.find_all("table cell") if text_of(c) == "EARLIER"),
                         None), "the disc's session in the session table")
        click(run, session)
        import_button = run.wait_for_control("push button", run.text("Import"))
        run.wait_for(lambda: sensitive(import_button), "Import enabled")
        run.press(import_button)
        imported = "EARLIER (%s)" % run.text("Imported String")
        run.wait_for(lambda: any(text_of(c) == imported for c in run._walk(window)),
                     "the imported session in the layout")
        for title in ("tree", "docs", "deep", imported):
            expand(run, window, title)
        run.wait_for(lambda: any(text_of(c) == "numbers.txt" for c in run._walk(window)),
                     "the third level shown")
        print("screenshot: %s" % run.screenshot("three-levels"))
        run.press(run.wait_for_control("push button", run.text("Options"), window))

        run.choose_menu_item(run.text("File Menu"), run.text("New Menu Item"))
        choose_dvd_video(run)
        formats = run.wait_for(
            lambda: next((c for c in run.find_all("combo box")
                          if c.name == run.text("Format DVD-Video")), None),
            "a window whose format pop-up shows DVD-Video")
        if sensitive(formats):
            raise StepFailed("the DVD-Video project's format pop-up can be changed")
        print("screenshot: %s" % run.screenshot("dvd-video"))
        run.end_by_quit(dont_save=True)


def hostile_tree(folder):
    """A folder holding a file beside what no disc can hold: a pipe, a link to /dev/zero and
    a link to / (a folder that holds it); and beside them a file and a link to a file
    elsewhere that turn bad once added. The names of the first three with the text key of
    why each is named."""
    tree = os.path.join(folder, "tree")
    os.makedirs(tree)
    for name in ("readme.txt", "later.txt"):
        with open(os.path.join(tree, name), "w", encoding="utf-8") as out:
            out.write("read me\n")
    with open(os.path.join(folder, "elsewhere.txt"), "w", encoding="utf-8") as out:
        out.write("elsewhere\n")
    os.symlink(os.path.join(folder, "elsewhere.txt"), os.path.join(tree, "soon"))
    os.mkfifo(os.path.join(tree, "pipe"))
    os.symlink("/dev/zero", os.path.join(tree, "zero"))
    os.symlink("/", os.path.join(tree, "root"))
    return tree, {"pipe": "Not A Regular File", "root": "Link Loop", "zero": "Not A Regular File"}


def digest(path):
    with open(path, "rb") as state:
        return hashlib.sha256(state.read()).hexdigest()


def left_out_named(run, lines, what, also=lambda text: True):
    """Waits for the alert whose text holds every one of `lines` and passes `also`, then
    presses its OK."""
    alert = run.wait_for(lambda: next((label for label in run.find_all("label")
                                       if all(line in text_of(label) for line in lines)
                                       and also(text_of(label))), None), what)
    print("screenshot: %s" % run.screenshot("left-out"))
    run.press(run.wait_for_control("push button", run.text("OK")))
    run.wait_until_gone("label", text_of(alert))


def data_project_hostile(options):
    """The add leaves out the pipe and the two links no disc can hold, named each with why
    (the link to / leads back into a folder that holds it). What turns bad after the add, a
    file become a pipe and a link whose target went, the missing-files sheet names before
    anything is written. Cancel gives up the burn and leaves the disc as it was; Delete of
    every row burns the rest, and the disc holds none of them."""
    folder = fresh_folder(options, "data-project-hostile-discs")
    tree, hostile = hostile_tree(folder)
    state = blank_cd_r(options, folder)
    blank = digest(state)
    with ProjectSession(options, "data-project-hostile", state) as run:
        window = new_data_layout(run, tree)
        left_out_named(run, ["%s: %s" % (os.path.join(tree, name), run.text(key))
                             for name, key in hostile.items()],
                       "the add naming the three items with why")
        os.remove(os.path.join(tree, "later.txt"))
        os.mkfifo(os.path.join(tree, "later.txt"))
        os.remove(os.path.join(folder, "elsewhere.txt"))
        turned = {"later.txt": "Not A Regular File", "soon": "Dangling Link"}
        choose_recorder(run, window)
        burn = run.wait_for_control("push button", run.text("Burn"), window)
        run.wait_for(lambda: sensitive(burn), "Burn enabled")
        rows = {"%s (%s)" % (os.path.join(tree, name), run.text(key)): name
                for name, key in turned.items()}

        def listed():
            return sorted(rows[text_of(c)] for c in run.find_all("table cell")
                          if text_of(c) in rows)

        run.press(burn)
        cancel = run.wait_for_control("push button", run.text("Cancel"))
        run.wait_for(lambda: listed() == sorted(turned),
                     "the two items listed with why (shown: %s)" % listed())
        print("screenshot: %s" % run.screenshot("listed"))
        run.press(cancel)
        run.wait_until_gone("push button", run.text("Browse"))
        if digest(state) != blank:
            raise StepFailed("the disc changed although the burn was given up")

        run.wait_for(lambda: sensitive(burn), "Burn enabled again")
        run.press(burn)
        table = run.wait_for(lambda: run.find("table", run.text("Missing Files Title")),
                             "the missing-files table")
        delete = run.wait_for_control("push button", run.text("Delete"), table.parent)
        for left in range(len(turned), 0, -1):
            run.wait_for(lambda: len(listed()) == left, "%d rows listed" % left)
            cell = next(c for c in run._walk(table) if text_of(c) in rows)
            click(run, cell)
            run.wait_for(lambda: sensitive(delete), "Delete enabled")
            run.press(delete)
        run.wait_for(lambda: not listed(), "every row deleted")
        run.press(run.wait_for_control("push button", run.text("OK"), table.parent))
        done = burn_disc(run, watch_writing=False)
        if not done.startswith(run.text("Burn Complete")):
            raise StepFailed("the burn did not complete: %r" % done)
        run.end_by_quit(dont_save=True)
    emulated, env = emulated_drive(options, folder, state)
    listing = run_tool(emulated + ["xorriso", "-indev", "mmc:/dev/sr-emu0", "-find"], env=env)
    if "/tree/readme.txt" not in listing:
        raise StepFailed("readme.txt is not on the disc:\n%s" % listing)
    for name in list(hostile) + list(turned):
        if "/tree/%s" % name in listing:
            raise StepFailed("%s is on the disc:\n%s" % (name, listing))


def missing_rows(run):
    """The texts of the missing-files sheet's rows."""
    table = run.find("table", run.text("Missing Files Title"))
    return [text_of(c) for c in run._walk(table)
            if c.getRoleName() == "table cell"] if table is not None else []


def data_project_changed(options):
    """The add names the link loop, the link to nothing and the name twin it leaves out;
    before anything is written the missing-files sheet names the two files that grew or
    shrank after they were added, each with why; the disc stays as it was while the sheet
    waits, and after Cancel."""
    folder = fresh_folder(options, "data-project-changed-discs")
    tree = os.path.join(folder, "tree")
    os.makedirs(tree)
    sizes = {"grown.bin": (10000, 60000), "shrunk.bin": (100000, 300)}
    for name, (added, _) in sizes.items():
        with open(os.path.join(tree, name), "wb") as out:
            out.write(b"a" * added)
    with open(os.path.join(tree, "readme.txt"), "w", encoding="utf-8") as out:
        out.write("read me\n")
    os.symlink("loopB", os.path.join(tree, "loopA"))
    os.symlink("loopA", os.path.join(tree, "loopB"))
    os.symlink("nowhere", os.path.join(tree, "dangling"))
    # Two names no disc tells apart: the add names the one it left out.
    for twin in ("Twin.txt", "twin.txt"):
        with open(os.path.join(tree, twin), "w", encoding="utf-8") as out:
            out.write(twin)
    state = blank_cd_r(options, folder)
    blank = digest(state)
    with ProjectSession(options, "data-project-changed", state) as run:
        window = new_data_layout(run, tree)
        named = ["%s: %s" % (os.path.join(tree, name), run.text("Link Loop"))
                 for name in ("loopA", "loopB")]
        named.append("%s: %s" % (os.path.join(tree, "dangling"), run.text("Dangling Link")))
        # Either twin may be the one the add met second.
        left_out_named(run, named, "the add naming the links and the twin it left out",
                       lambda text: any(os.path.join(tree, twin) in text
                                        for twin in ("Twin.txt", "twin.txt")))
        for name, (_, now) in sizes.items():
            with open(os.path.join(tree, name), "r+b") as out:
                out.truncate(now)
        choose_recorder(run, window)
        burn = run.wait_for_control("push button", run.text("Burn"), window)
        run.wait_for(lambda: sensitive(burn), "Burn enabled")
        run.press(burn)
        cancel = run.wait_for_control("push button", run.text("Cancel"))
        expected = sorted(
            ["%s (%s)" % (os.path.join(tree, name),
                          run.text("File Changed").replace("%llu", str(added), 1)
                          .replace("%llu", str(now), 1))
             for name, (added, now) in sizes.items()])
        run.wait_for(lambda: sorted(missing_rows(run)) == expected,
                     "the two files listed with why (shown: %s)" % missing_rows(run))
        print("screenshot: %s" % run.screenshot("changed-listed"))
        if digest(state) != blank:
            raise StepFailed("the disc changed before the user decided")
        run.press(cancel)
        run.wait_until_gone("push button", run.text("Browse"))
        run.wait_for(lambda: sensitive(burn), "Burn enabled again")
        if digest(state) != blank:
            raise StepFailed("the disc changed although the burn was given up")
        run.end_by_quit(dont_save=True)


def dvd_video_folder(folder, name):
    """A folder `name` below `folder` holding a small VIDEO_TS.IFO; its path."""
    video = os.path.join(folder, name)
    os.makedirs(video)
    with open(os.path.join(video, "VIDEO_TS.IFO"), "wb") as ifo:
        ifo.write(b"DVDVIDEO-VMG" + bytes(2036))
    return video


def choose_format(run, window, key):
    """Chooses the format whose text key is `key` in the window's format pop-up."""
    wanted = run.text(key)
    combo = run.wait_for(
        lambda: next((c for c in run.find_all("combo box", root=window)
                      if c.name == wanted or any(n.name == wanted for n in run._walk(c))),
                     None), "the format pop-up")
    choose(run, combo, lambda name: name == wanted)


def burn_refused(run, window, state, blank, title_key, spun_up=None):
    """Burn is answered by the alert titled by `title_key`; OK closes it, the disc as it was.
    With `spun_up`, see refused_with."""
    refused_with(run, window, title_key, "refused", spun_up)
    if digest(state) != blank:
        raise StepFailed("the disc changed although the burn was refused")


def data_project_dvd_case(options):
    """A folder "video_ts" (lower case) added, then DVD-Video chosen: the window goes on, made
    only AUDIO_TS beside it, and Burn is refused with the reason; a second video folder in
    other letter case added then says why it was not; the saved project opens in a new run,
    which refuses the Burn the same way. The disc stays blank throughout."""
    folder = fresh_folder(options, "data-project-dvd-case-discs")
    video = dvd_video_folder(os.path.join(folder, "first"), "video_ts")
    other = dvd_video_folder(os.path.join(folder, "second"), "Video_TS")
    state = blank_cd_r(options, folder)
    blank = digest(state)
    project = os.path.join(folder, "Lower case.qmdata")
    with ProjectSession(options, "data-project-dvd-case", state) as run:
        new_project(run, "Data CD String")
        window = data_window(run)
        add_through_panel(run, window, video)
        run.wait_for(lambda: any(text_of(c) == "video_ts" for c in run._walk(window)),
                     "video_ts in the layout")
        choose_recorder(run, window)
        choose_format(run, window, "Format DVD-Video")
        run.wait_for(lambda: any(text_of(c) == "AUDIO_TS" for c in run._walk(window)),
                     "AUDIO_TS made beside it")
        if any(text_of(c) == "VIDEO_TS" for c in run._walk(window)):
            raise StepFailed("a second video folder was made beside video_ts")
        burn_refused(run, window, state, blank, "Video_TS Not Capitals")
        save_as(run, project)

        add_through_panel(run, window, other)
        clash = run.wait_for(lambda: next((label for label in run.find_all("label")
                                           if other in text_of(label)), None),
                             "the add naming the folder it left out")
        if not text_of(clash).startswith(run.text("Name Clash Message")):
            raise StepFailed("the add says something else: %r" % text_of(clash))
        print("screenshot: %s" % run.screenshot("not-added"))
        run.press(run.wait_for_control("push button", run.text("OK")))
        run.wait_until_gone("label", text_of(clash))
        run.end_by_quit(dont_save=True)
    reopen(__file__, options, "data-project-dvd-case-reopened", state, project, [blank])
    reopen(__file__, options, "data-project-dvd-case-never-ready", state, project, [blank])


def reading_sheet(run):
    """The sheet of a Burn waiting for the recorder's disc to be read."""
    return run.wait_for(lambda: next((d for d in run.find_all("dialog")
                                      if d.name == run.text("Reading Disc")), None),
                        "the sheet of the read")


def press_burn(run, window):
    burn = run.wait_for_control("push button", run.text("Burn"), window)
    run.wait_for(lambda: sensitive(burn), "Burn enabled")
    run.press(burn)


def burn_waits(run, window):
    """Burn is answered by the sheet of the read, never by "No disc"; the sheet."""
    press_burn(run, window)
    sheet = reading_sheet(run)
    if any(text_of(label) == run.text("Media Not Found") for label in run.find_all("label")):
        raise StepFailed("the Burn said there is no disc while the disc was being read")
    return sheet


def leave_reading(run, sheet, button_key):
    """Presses the sheet's button `button_key`; the sheet goes at once."""
    run.press(run.wait_for_control("push button", run.text(button_key), sheet))
    run.wait_for(lambda: not any(d.name == run.text("Reading Disc")
                                 for d in run.find_all("dialog")),
                 "the sheet of the read gone after %s" % button_key)


def becoming_ready_shown(run, window):
    """The drive panel says the recorder is still reading its disc."""
    status = "%s: %s" % (run.text("Drive Status"), run.text("Drive Becoming Ready"))
    run.wait_for(lambda: any(text_of(label) == status
                             for label in run.find_all("label", root=window)),
                 "the panel saying %r" % status)
    run.wait_for(lambda: any(text_of(label) == run.text("Reading Disc")
                             for label in run.find_all("label", root=window)),
                 "the disc line saying the disc is being read")


def dvd_case_reopened(options):
    """The saved lower-case layout opens at launch, while the recorder is slow to read its
    disc: the panel says so, a Burn waits in a sheet that Cancel ends; the next Burn's wait
    ends once the disc is ready, without an Eject, and the layout is refused."""
    state, project = options["--state"], options["--project"]
    blank = json.loads(options["--expected"])[0]
    spun_up = os.path.join(os.path.dirname(project), "spun-up")
    if os.path.exists(spun_up):  # left by an earlier try of this case
        os.remove(spun_up)
    with ProjectSession(options, "data-project-dvd-case-reopened", state, [project],
                        spun_up=spun_up) as run:
        window = data_window(run)
        run.wait_for(lambda: any(text_of(c) == "video_ts" for c in run._walk(window)),
                     "video_ts in the reopened layout")
        choose_recorder(run, window)
        becoming_ready_shown(run, window)
        print("screenshot: %s" % run.screenshot("becoming-ready-panel"))
        leave_reading(run, burn_waits(run, window), "Cancel")
        burn_refused(run, window, state, blank, "Video_TS Not Capitals", spun_up)
        run.end_by_quit(dont_save=True)


def dvd_case_never_ready(options):
    """The same layout over a recorder that never becomes ready (its time three times as
    fast): once the program gave up on the disc the panel says so; a Burn asks the drive
    again and waits, and Eject ends the wait and opens the tray at once; with the tray closed
    again the next Burn ends in the alert saying
    the disc did not become ready; a Quit with an unsaved change ends a third wait at once
    and asks about the change."""
    os.environ["QM_EMULATED_TIME_SCALE"] = "3"
    state, project = options["--state"], options["--project"]
    never = os.path.join(os.path.dirname(project), "never-spun-up")
    with ProjectSession(options, "data-project-dvd-case-never-ready", state, [project],
                        spun_up=never) as run:
        window = data_window(run)
        choose_recorder(run, window)
        # Each Burn over a disc given up on reads it again for the drive's half minute.
        run.wait_for(lambda: any(text_of(label) == run.text("Disc Not Ready")
                                 for label in run.find_all("label", root=window)),
                     "the panel saying the disc did not become ready")
        print("screenshot: %s" % run.screenshot("not-ready-panel"))
        leave_reading(run, burn_waits(run, window), "Eject")
        # The drive takes the eject while it reads its disc: the tray opens at once. The
        # panel's Eject closes it again, and the drive reads the disc anew.
        run.wait_for(lambda: any(text_of(label) == run.text("Tray Opened")
                                 for label in run.find_all("label", root=window)),
                     "the panel saying the tray is open")
        run.press(run.wait_for_control("push button", run.text("Eject"), window))
        becoming_ready_shown(run, window)
        press_burn(run, window)
        run.wait_for(lambda: any(text_of(label) == run.text("Disc Not Ready Message")
                                 for label in run.find_all("label")),
                     "the alert saying the disc did not become ready")
        print("screenshot: %s" % run.screenshot("disc-not-ready"))
        run.press(run.wait_for_control("push button", run.text("OK")))
        before = totals(run, window)
        run.press(run.wait_for_control("push button", run.text("New Folder"), window))
        run.key("Return")
        run.wait_for(lambda: totals(run, window) != before, "the new folder in the layout")
        burn_waits(run, window)
        run.key("q", modifier="Control_L")
        run.wait_for(lambda: run.find("push button", "Don't Save"),
                     "the question about the unsaved change")
        run.end_by_quit(dont_save=True, choose=False)


def linked_tree(folder):
    """A data folder with a relative link to a file beside it, an absolute link to a file
    elsewhere and a link to a folder elsewhere; what each link must hold on the disc, by
    its path below the folder."""
    elsewhere = os.path.join(folder, "elsewhere")
    os.makedirs(os.path.join(elsewhere, "album"))
    contents = {"readme.txt": "read me\n", "far.txt": "a file far away, longer than its link\n",
                "photo.txt": "a photo's words\n"}
    tree = os.path.join(folder, "tree")
    os.makedirs(tree)
    for path, text in ((os.path.join(tree, "readme.txt"), contents["readme.txt"]),
                       (os.path.join(elsewhere, "far.txt"), contents["far.txt"]),
                       (os.path.join(elsewhere, "album", "photo.txt"), contents["photo.txt"])):
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
    os.symlink("readme.txt", os.path.join(tree, "near"))
    os.symlink(os.path.join(elsewhere, "far.txt"), os.path.join(tree, "far"))
    os.symlink(os.path.join(elsewhere, "album"), os.path.join(tree, "album"))
    return tree, {"near": contents["readme.txt"], "far": contents["far.txt"],
                  "album/photo.txt": contents["photo.txt"]}


def links_read_back(image, extract, expected):
    """Each linked path of the image extracted by `extract` holds its target's data."""
    for path, text in expected.items():
        held = extract(path)
        if held != text.encode():
            raise StepFailed("%s holds %r, not its target's data %r" % (path, held, text))


def data_project_links(options):
    """A data folder with links to a file (relative and absolute) and to a folder, added and
    burnt to an image as ISO 9660 + Joliet and then as UDF: each link holds its target's data,
    read back by isoinfo and by 7z. With the image's folder gone, Burn says so."""
    folder = fresh_folder(options, "data-project-links-discs")
    tree, expected = linked_tree(folder)
    state = os.path.join(folder, "none.state")
    run_tool([options["--imagetool"], "medium", "new", "cd-r", state])
    with ProjectSession(options, "data-project-links", state) as run:
        window = new_data_layout(run, tree)
        for key, check in (("Format Joliet", "joliet"), ("Format UDF 1.02", "udf")):
            choose_format(run, window, key)
            image, result = burn_to_iso_image(run, window)
            if not result.startswith(run.text("Burn Complete")):
                raise StepFailed("the %s burn did not complete: %r" % (check, result))
            if check == "joliet":
                links_read_back(image, lambda path: subprocess.run(
                    ["isoinfo", "-J", "-i", image, "-x", "/tree/" + path],
                    capture_output=True, check=True).stdout, expected)
            else:
                if "UDF" not in run_tool(["udfinfo", image]).upper():
                    raise StepFailed("the image holds no UDF file system")
                out = os.path.join(folder, "udf")
                run_tool(["7z", "x", "-tudf", "-y", "-o" + out, image])
                links_read_back(image, lambda path: open(
                    os.path.join(out, "tree", path), "rb").read(), expected)
        # The image's chosen folder gone since, as a project opened on another day finds it:
        # Burn names the missing folder, not a lack of space.
        images = os.path.join(folder, "images")
        os.makedirs(images)
        run.press(run.wait_for_control("push button", run.text("Change Image"), window))
        panel = run.wait_for(lambda: next(iter(run.find_all("dialog")), None), "the save panel")
        editable = quillmar_e2e.pyatspi.STATE_EDITABLE
        field = run.wait_for(lambda: next((t for t in run.find_all("text", root=panel)
                                           if t.getState().contains(editable)), None),
                             "the file name field")
        run.type_into(field, os.path.join(images, "later.iso"))
        run.press(run.wait_for_control("push button", "Save", panel))
        run.wait_for(lambda: any(text_of(label).endswith("later.iso")
                                 for label in run.find_all("label", root=window)),
                     "the chosen image in the disc line")
        os.rmdir(images)
        refused_with(run, window, "Image Folder Missing Title", "image-folder-missing")
        run.end_by_quit(dont_save=True)


def movie_video_ts(folder):
    """A movie's own VIDEO_TS made by ffmpeg and dvdauthor below `folder`/movie, and a copy of
    its IFO files named in lower case below `folder`/lower; the two VIDEO_TS paths."""
    movie = os.path.join(folder, "movie")
    mpeg = os.path.join(folder, "movie.mpg")
    run_tool(["ffmpeg", "-nostdin", "-v", "fatal", "-y", "-f", "lavfi", "-i",
              "testsrc=size=720x576:rate=25", "-f", "lavfi", "-i", "sine=frequency=440",
              "-t", "2", "-target", "pal-dvd", "-threads", "1", mpeg])
    env = dict(os.environ, VIDEO_FORMAT="PAL")
    run_tool(["dvdauthor", "-o", movie, "-t", mpeg], env=env)
    run_tool(["dvdauthor", "-o", movie, "-T"], env=env)
    video = os.path.join(movie, "VIDEO_TS")
    lower = os.path.join(folder, "lower", "VIDEO_TS")
    os.makedirs(lower)
    for name in (n for n in os.listdir(video) if n.endswith(".IFO")):
        with open(os.path.join(video, name), "rb") as source, \
                open(os.path.join(lower, name.lower()), "wb") as copy:
            copy.write(source.read())
    return video, lower


def choose_dvd_video(run):
    """The chooser's Video Disc pull-down, item VIDEO_TS."""
    chooser = run.wait_for_window(run.text("New Project Title"))
    combo = run.wait_for_control("combo box", run.text("VCD/SVCD Movie CD String"), chooser)
    run.press(combo)
    run.wait_for(lambda: next((node for node in run._walk(combo)
                               if node.getRoleName() in ("list item", "menu item")
                               and node.name == "VIDEO_TS"
                               and node.getState().contains(
                                   quillmar_e2e.pyatspi.STATE_SHOWING)), None),
                 "the VIDEO_TS item shown")
    # The list opens on its title: VIDEO_TS is the third item after it.
    for _ in range(3):
        run.key("Down")
    run.key("Return")


def open_dvd_video(run):
    """The chooser's Video Disc pull-down, item VIDEO_TS; the data window it opens."""
    choose_dvd_video(run)
    return data_window(run)


def shows_in_video_ts(run, window, before, name):
    """Once the totals moved on from `before`, opens the layout's new VIDEO_TS row (it comes
    closed) and finds the file `name`."""
    run.wait_for(lambda: totals(run, window) != before, "the layout's totals changed")
    expand(run, window, "VIDEO_TS")
    run.wait_for(lambda: any(text_of(c) == name for c in run._walk(window)),
                 "%s in VIDEO_TS" % name)


def refused_with(run, window, title_key, shot=None, spun_up=None):
    """Burn is answered by the alert titled by `title_key`, which OK closes. With `spun_up`,
    the recorder's disc is still being read: the Burn waits for the read in a sheet, which
    the file `spun_up` ends."""
    burn = run.wait_for_control("push button", run.text("Burn"), window)
    run.wait_for(lambda: sensitive(burn), "Burn enabled")
    run.press(burn)
    if spun_up:
        run.wait_for(lambda: any(text_of(label) == run.text("Reading Disc")
                                 for label in run.find_all("label")), "the sheet of the read")
        if any(text_of(label) == run.text("Media Not Found") for label in run.find_all("label")):
            raise StepFailed("the Burn said there is no disc while the disc was being read")
        print("screenshot: %s" % run.screenshot("reading-disc"))
        with open(spun_up, "w", encoding="utf-8"):
            pass
    run.wait_for(lambda: any(text_of(label) == run.text(title_key)
                             for label in run.find_all("label")),
                 "the alert %s" % run.text(title_key))
    print("screenshot: %s" % run.screenshot(shot or "refused-" + title_key.replace(" ", "-")))
    run.press(run.wait_for_control("push button", run.text("OK")))
    run.wait_for(lambda: sensitive(burn), "Burn enabled after the alert")


def data_project_dvd_video(options):
    """The chooser's DVD-Video route: the layout's empty VIDEO_TS is refused at Burn with the
    reason; a VIDEO_TS whose files are in lower case added onto it fills it and is refused
    too; the movie's own VIDEO_TS added replaces it after the question, and the image burnt
    is a disc lsdvd reads."""
    folder = fresh_folder(options, "data-project-dvd-video-discs")
    video, lower = movie_video_ts(folder)
    state = os.path.join(folder, "none.state")
    run_tool([options["--imagetool"], "medium", "new", "cd-r", state])
    with ProjectSession(options, "data-project-dvd-video", state) as run:
        window = open_dvd_video(run)
        run.wait_for(lambda: all(any(text_of(c) == name for c in run._walk(window))
                                 for name in ("VIDEO_TS", "AUDIO_TS")),
                     "the empty VIDEO_TS and AUDIO_TS")
        image = choose_iso_writer(run, window)
        refused_with(run, window, "Video_TS No IFO")
        before = totals(run, window)
        add_through_panel(run, window, lower)
        shows_in_video_ts(run, window, before, "video_ts.ifo")
        refused_with(run, window, "Video_TS Files Not Capitals")
        before = totals(run, window)
        add_through_panel(run, window, video)
        run.press(run.wait_for_control("push button", run.text("Yes String")))
        shows_in_video_ts(run, window, before, "VIDEO_TS.IFO")
        path, result = burn_to_iso_image(run, window)
        if path != image or not result.startswith(run.text("Burn Complete")):
            raise StepFailed("the burn did not complete: %r" % result)
        listing = run_tool(["lsdvd", image])
        if "Title: 01" not in listing:
            raise StepFailed("lsdvd finds no title:\n%s" % listing)
        run.end_by_quit(dont_save=True)


if __name__ == "__main__":
    sys.exit(main({"data-project": data_project, "data-project-reopened": reopened,
                   "data-project-looks": data_project_looks,
                   "data-project-hostile": data_project_hostile,
                   "data-project-changed": data_project_changed,
                   "data-project-dvd-case": data_project_dvd_case,
                   "data-project-dvd-case-reopened": dvd_case_reopened,
                   "data-project-dvd-case-never-ready": dvd_case_never_ready,
                   "data-project-links": data_project_links,
                   "data-project-dvd-video": data_project_dvd_video}))
