"""End-to-end case of an MP3 CD: a person makes an MP3 CD project from the chooser, adds a
folder of two WAVs and an MP3 through the open panel, turns the autorun files on, looks at
the play-list sheet, burns to an emulated CD-R whose disc lives in a state file (the WAVs are
encoded first) and saves the project; real tools then read the disc back through the emulated
drive's device node."""

import json
import os
import plistlib
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quillmar_e2e  # noqa: E402
from burn_cases import blank_cd_r, emulated_drive, fresh_folder, run_tool  # noqa: E402
from data_project_cases import ProjectSession  # noqa: E402
from project_steps import (add_through_panel, burn_from_window, new_project, reopen,  # noqa: E402
                           save_as, sensitive, window_offering)
from burn_cases import text_of  # noqa: E402
from preferences_cases import click  # noqa: E402
from quillmar_e2e import StepFailed, main  # noqa: E402


def sources(options, name):
    """A fresh folder `name` with the songs and a blank CD-R's state file."""
    folder = fresh_folder(options, name)
    songs = os.path.join(folder, "Songs")
    os.makedirs(songs)
    for song, seconds in (("a.wav", "2"), ("b.wav", "1")):
        run_tool(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16",
                  os.path.join(songs, song), "synth", seconds, "sine", "440"])
    run_tool(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=660:duration=1",
              "-c:a", "libmp3lame", os.path.join(songs, "c.mp3")])
    return folder, songs, blank_cd_r(options, folder)


def mp3_window(run):
    return window_offering(run, "push button", run.text("Add"), "the MP3 project window")


def new_project_of_songs(run, songs):
    """An MP3 CD project from the chooser with the folder `songs` added; its window."""
    new_project(run, "MP3 CD String")
    window = mp3_window(run)
    add_through_panel(run, window, songs)
    run.wait_for(lambda: any(text_of(cell) == "Songs" for cell in run._walk(window)),
                 "the folder in the layout")
    return window


def play_list_rows(run):
    """The titles the play-list sheet's rows show, in order (an outline of one level)."""
    name = run.text("Organize Play List")
    table = next(filter(None, (run.find(role, name) for role in ("tree table", "tree"))), None)
    if table is None:
        return []
    cells = [text_of(cell) for cell in run._walk(table) if cell.getRoleName() == "table cell"]
    return cells[1::3]  # Track, Title, Path


def show_play_list(run, window, count=3):
    """Opens the options drawer, turns autorun on when it is off and opens the play list of
    `count` rows."""
    run.press(run.wait_for_control("push button", run.text("Options"), window))
    autorun = run.wait_for_control("check box", run.text("Autorun MP3 CD Switch"))
    if not autorun.getState().contains(quillmar_e2e.pyatspi.STATE_CHECKED):
        click(run, autorun)
    run.wait_for(lambda: autorun.getState().contains(quillmar_e2e.pyatspi.STATE_CHECKED),
                 "the autorun switch on")
    organize = run.wait_for_control("push button", run.text("Organize Play List"))
    run.wait_for(lambda: sensitive(organize), "Organize Play List enabled")
    run.press(organize)
    run.wait_for(lambda: len(play_list_rows(run)) == count,
                 "the play list's %d rows (shown: %s)" % (count, play_list_rows(run)))
    return play_list_rows(run)


def reopened(options):
    """A second run opening the saved project shows the folder and the same play list."""
    with ProjectSession(options, "mp3-project-reopened", options["--state"],
                        [options["--project"]]) as run:
        window = mp3_window(run)
        run.wait_for(lambda: any(text_of(cell) == "Songs" for cell in run._walk(window)),
                     "the saved folder")
        rows = show_play_list(run, window)
        if rows != json.loads(options["--expected"]):
            raise StepFailed("the reopened play list is %r" % rows)
        run.press(run.wait_for_control("push button", run.text("Done")))
        run.wait_until_gone("push button", run.text("Done"))
        run.end_by_quit()


def mp3_project(options):
    folder, songs, state = sources(options, "mp3-project-discs")
    project = os.path.join(folder, "Songs.qmmp3")
    with ProjectSession(options, "mp3-project", state) as run:
        window = new_project_of_songs(run, songs)
        rows = show_play_list(run, window)
        print("screenshot: %s" % run.screenshot("play-list"))
        run.press(run.wait_for_control("push button", run.text("Done")))
        run.wait_until_gone("push button", run.text("Done"))
        burn_from_window(run, window, watch_writing=False)
        save_as(run, project)
        run.end_by_quit()
    emulated, env = emulated_drive(options, folder, state)
    listing = run_tool(emulated + ["isoinfo", "-J", "-l", "-i", "/dev/sr-emu0"], env=env)
    for name in ("a.mp3", "b.mp3", "c.mp3", "autorun.inf", "Play.exe", "playlist.m3u"):
        if " %s" % name not in listing:
            raise StepFailed("%s is not on the disc:\n%s" % (name, listing))
    play_list = run_tool(emulated + ["isoinfo", "-J", "-i", "/dev/sr-emu0", "-x",
                                     "/playlist.m3u"], env=env)
    # In the order the play-list sheet showed (the folder's listing order).
    expected = "".join("Songs\\%s.mp3\n" % title for title in rows)
    if sorted(rows) != ["a", "b", "c"] or play_list != expected:
        raise StepFailed("the play list reads %r, the sheet showed %r" % (play_list, rows))
    with open(project, "rb") as saved:
        stored = plistlib.load(saved)
    if not stored.get("FSTree Map") or not stored.get("FSList Map"):
        raise StepFailed("the saved project lacks its tree or play list: %r" % sorted(stored))
    reopen(__file__, options, "mp3-project-reopened", state, project, rows)


if __name__ == "__main__":
    sys.exit(main({"mp3-project": mp3_project, "mp3-project-reopened": reopened}))
