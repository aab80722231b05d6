"""End-to-end cases of project files opened again: an audio project holding an M4A song the
program converted, saved and quit (its temporary files gone), reopened by every route a person
has, each time naming the song with its length; and a disc-copy project with a drive field of
the wrong kind and a several-recorders project with junk entries beside two good recorders,
each told by an alert and never written over by Save, Close or Quit."""

import os
import plistlib
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quillmar_e2e  # noqa: E402
from audio_project_cases import audio_window  # noqa: E402
from burn_cases import fresh_folder, run_tool  # noqa: E402
from project_steps import (add_through_panel, new_project, panel_name_field,  # noqa: E402
                           reopen, save_as, sensitive, type_path_into_panel)
from project_window_cases import ProjectSession  # noqa: E402
from quillmar_e2e import StepFailed, main  # noqa: E402

DRIVES = "drive cd-recorder\nmedium blank cd-r\n"
SONG = "Caf\u00e9 song.m4a"
SHOWN = ("Caf\u00e9 song", "0:04")  # the track's title and length as the table shows them


def track_cells(run, window):
    """The names of the track table's cells, row by row."""
    table = run.wait_for_control("table", run.text("Audio Layout Tab"), window)
    return [cell.name for cell in run._walk(table) if cell.getRoleName() == "table cell"]


def shows_song(run, window):
    cells = track_cells(run, window)
    return all(text in cells for text in SHOWN)


def converted_song_routes(options):
    """The song added and converted, the project saved and the program quit; then the routes
    in a run of their own."""
    folder = fresh_folder(options, "converted-song-routes")
    song = os.path.join(folder, SONG)
    run_tool(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
              "sine=frequency=440:duration=4.4", "-ac", "2", "-ar", "48000", "-c:a", "aac",
              song])
    project = os.path.join(folder, "Mixtape.qmaudio")
    with ProjectSession(options, "converted-song-routes", [], DRIVES) as run:
        new_project(run, "Audio CD String")
        window = audio_window(run)
        add_through_panel(run, window, song, "Add Tracks")
        run.wait_for(lambda: shows_song(run, window), "the converted song with its length")
        save_as(run, project)
        run.end_by_quit()
        # The quit took the conversions with the temporary folder.
        left = [name for _, _, names in os.walk(run.home) for name in names
                if name.lower().endswith((".aif", ".aiff"))]
        if left:
            raise StepFailed("conversions outlived the quit: %s" % left)
        home = run.home.encode()
    with open(project, "rb") as saved:
        tracks = plistlib.load(saved)["FSList Map"]
    if song.encode() not in tracks or home in tracks:
        raise StepFailed("the project does not keep the song's own path: %r" % tracks)
    reopen(__file__, options, "converted-song-reopened", folder, project)


def open_by_panel(run, project):
    run.choose_menu_item(run.text("File Menu"), run.text("Open Menu Item"))
    type_path_into_panel(run, "Open", project)


def open_copy_project(run, project):
    """File > Open of a copy project: the window it opens may ask for a source image in a
    panel of its own with an Open button, so the wait is for the Open panel's own end."""
    run.choose_menu_item(run.text("File Menu"), run.text("Open Menu Item"))
    press = run.wait_for_control("push button", "Open")
    panel, field = panel_name_field(run, press)
    run.type_into(field, project)
    run.wait_for(lambda: sensitive(press), "Open enabled")
    run.press(press)
    run.wait_for(lambda: not panel.getState().contains(quillmar_e2e.pyatspi.STATE_SHOWING),
                 "the Open panel closed")


def hand_over(run, project):
    """A second start of the program hands the file to the running one and ends."""
    second = subprocess.run([run.app, project], env=run.env, capture_output=True, text=True,
                            timeout=quillmar_e2e.remaining(), check=False)
    if second.returncode != 0:
        raise StepFailed("the second start ended with %d: %s" % (second.returncode,
                                                                  second.stderr))


# Each route opens the project again once the window before is closed; the first is the
# start's own command line.
ROUTES = (("the command line", None), ("File > Open", open_by_panel),
          ("handed to the program already running", hand_over),
          ("a reopen after Close", open_by_panel))


def converted_song_reopened(options):
    project = options["--project"]
    with ProjectSession(options, "converted-song-reopened", [project], DRIVES) as run:
        for route, opens in ROUTES:
            if opens is not None:
                opens(run, project)
            window = audio_window(run)
            run.wait_for(lambda: shows_song(run, window),
                         "the song with its length, opened by %s" % route)
            print("opened by %s: %s" % (route, " | ".join(SHOWN)))
            title = window.name
            run.close_window(title)
            run.wait_for(lambda: run.viewable_x_window(title) is None,
                         "the window closed after %s" % route)
        run.end_by_quit()


PLIST = ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>'
         "<key>Signature</key><string>VYR PYQ 9988</string>%s</dict></plist>\n")


def recorder(model):
    return ("<dict><key>Vendor</key><string>QUILLMAR</string><key>Model</key><string>%s"
            "</string><key>Version</key><string>1.0</string></dict>" % model)


# A project of each kind read short: its file, and the key its alert names.
DAMAGED = (
    ("Wrong Drive.cdcp",
     "<key>Title</key><string>Holiday</string><key>Source Vendor</key><integer>7</integer>"
     "<key>Source Model</key><dict/><key>Source Version</key><string>1.0</string>",
     "Source Vendor"),
    ("Two Recorders.qmmulticopy",
     "<key>Destination Recorders</key><array>%s<string>x</string><dict/>%s"
     "<integer>7</integer></array>" % (recorder("FIRST"), recorder("SECOND")),
     "Destination Recorders"),
    # Another kind's project under an audio and a data name, and CD-Text of no track.
    ("Several As Songs.qmaudio",
     "<key>Source Path</key><string>/nowhere/disc.iso</string>"
     "<key>Destination Recorders</key><array>%s</array>" % recorder("FIRST"),
     "Source Path, Destination Recorders"),
    ("Copy As Data.qmdata", "<key>Source Path</key><string>/nowhere/disc.iso</string>",
     "Source Path"),
    ("Ghost Track.qmaudio",
     "<key>Title</key><string>Mixtape</string><key>CD Text</key><dict><key>Track 3</key>"
     "<dict><key>Title</key><string>ghost</string></dict></dict>",
     "Track 3"),
)


def damage_alert(run, names):
    """The alert that says the project was read short, once it names `names`."""
    alert = run.find("alert", run.text("Project Damaged Title"))
    told = alert and " ".join([alert.description] + [node.name or "" for node in run._walk(alert)])
    return alert if told and names in told else None


def image_panel(run):
    """The panel a copy window whose source is no drive opens to ask for the source image."""
    return next((dialog for dialog in run.find_all("dialog")
                 if any(".qrz" in (label.name or "") for label in run.find_all("label",
                                                                            root=dialog))),
                None)


def told_and_closed(run, names):
    """The alert naming `names`, answered OK. A window whose source is no drive asks for an
    image first: the alert waits behind that panel, which is cancelled."""
    def told():
        panel = image_panel(run)
        if panel is not None:
            run.press(run.wait_for_control("push button", "Cancel", panel))
            return None
        return damage_alert(run, names)
    alert = run.wait_for(told, "the alert naming %s" % names)
    run.press(run.wait_for_control("push button", run.text("OK"), alert))
    run.wait_until_gone("alert", run.text("Project Damaged Title"))


def damaged_copy_projects(options):
    """Each opened: told; Save shows the Save panel, cancelled; closed without a question and
    opened again (told again); at last the program quits with both windows open. Each file
    stays byte for byte as it was."""
    folder = fresh_folder(options, "damaged-copy-projects")
    originals = {}
    for name, keys, _ in DAMAGED:
        path = os.path.join(folder, name)
        originals[path] = (PLIST % keys).encode()
        with open(path, "wb") as out:
            out.write(originals[path])
    with ProjectSession(options, "damaged-copy-projects", [], DRIVES) as run:
        run.wait_for_window(run.text("New Project Title"))
        for name, _, names in DAMAGED:
            path = os.path.join(folder, name)
            stem = os.path.splitext(name)[0]
            shown = lambda: next((frame.name for frame in run.find_all("frame")
                                  if stem in frame.name), None)
            open_copy_project(run, path)
            told_and_closed(run, names)
            title = run.wait_for(shown, "the window of %s" % name)
            run.choose_menu_item(run.text("File Menu"), run.text("Save Menu Item"))
            # The Save panel, with its name field: no question, no quiet write.
            panel, _ = panel_name_field(run, run.wait_for_control("push button", "Save"))
            cancel = run.wait_for_control("push button", "Cancel", panel)
            run.press(cancel)
            run.wait_until_gone("push button", "Save")
            run.close_window(title)
            run.wait_for(lambda: shown() is None, "%s closed" % name)
            if run.find("push button", "Don't Save"):
                raise StepFailed("closing %s asked about changes" % name)
            open_copy_project(run, path)
            told_and_closed(run, names)
            run.wait_for(shown, "the window of %s again" % name)
        run.end_by_quit()
    for path, before in originals.items():
        with open(path, "rb") as kept:
            if kept.read() != before:
                raise StepFailed("%s was written over" % os.path.basename(path))


if __name__ == "__main__":
    sys.exit(main({"converted-song-routes": converted_song_routes,
                   "converted-song-reopened": converted_song_reopened,
                   "damaged-copy-projects": damaged_copy_projects}))
