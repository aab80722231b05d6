"""End-to-end case of files dropped from outside (an XDND drag of our own, as a file manager
makes it) on the audio, MP3 and data windows of one run, in an order that is not the
alphabet's, with files among them that hold no sound: a text file named as a WAV, a WAV with
a header and no samples, a link whose target is gone. The audio table takes the sound files
in the order dropped and the MP3 play list lists them so; each window names every file it
left out, with its reason, in one alert; the data window takes every item a disc can hold and
names, in one alert, the link to nothing and the one whose name a dropped item has in other
letter case. The audio drop also holds M4A and raw
AAC files, which convert and still stand where they were dropped, and a folder holding a pipe,
a gone link, a link loop and a link to a device beside an empty folder: each is named. Sixty
single MP3 files dropped at once on another MP3 window list in their order; the run's stall
probe holds the main thread to its budget throughout.

The video cases drop movies and a folder of movies, in an order not the alphabet's, on a Video
CD and a Super Video CD window: the table lists them in the order dropped (the folder's in
its name order), and the disc burnt to an emulated CD-R holds them so, as vcd-info and
vcdxrip read it back. The row case drags a track of the audio table with the mouse and lets
go on the first pixel line of a row and on the grid line under a row, where a person aims for
"between rows": the track lands there, and cd-info reads the burnt disc's tracks in that
order. The folder case lets go of a drag whose first item is a folder on a row's first pixel
line: its tracks and the file behind it land there, and the text file in it is named."""

import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from burn_cases import blank_cd_r, fresh_folder, run_tool, text_of  # noqa: E402
from data_project_cases import ProjectSession  # noqa: E402
from file_drop import FileDrag, drop_files, top_level_window  # noqa: E402
from large_adding_cases import mouse_drag, root_row  # noqa: E402
from mp3_project_cases import show_play_list  # noqa: E402
from project_steps import burn_from_window, new_project, window_offering  # noqa: E402
from video_project_cases import expect_ripped_tracks, exported_cue  # noqa: E402
import quillmar_e2e  # noqa: E402
from quillmar_e2e import Session, StepFailed, main  # noqa: E402

SONGS = ("kestrel", "alder", "quince", "heron")
# The audio drop's tracks in order: two of them converted from AAC (M4A and raw ADTS).
AUDIO_SONGS = ("kestrel", "wren", "alder", "finch", "quince", "heron")
CONVERTED = {"wren": "m4a", "finch": "aac"}


def fixture(options):
    """The dropped paths in their order, and those that hold no sound."""
    folder = fresh_folder(options, "drop-order")
    path = {name: os.path.join(folder, name + ".wav") for name in SONGS}
    for song in SONGS:
        run_tool(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path[song], "synth",
                  "0.5", "sine", "440"])
    silent = {"notes": os.path.join(folder, "notes.wav"),
              "empty": os.path.join(folder, "empty.wav"),
              "gone": os.path.join(folder, "gone.wav")}
    with open(silent["notes"], "w", encoding="utf-8") as notes:
        notes.write("Words, not sound.\n")
    run_tool(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", silent["empty"], "trim", "0",
              "0"])
    os.symlink(os.path.join(folder, "vanished.wav"), silent["gone"])
    dropped = [path["kestrel"], silent["notes"], path["alder"], silent["empty"],
               path["quince"], silent["gone"], path["heron"]]
    return folder, dropped, list(silent.values())


def audio_fixture(folder, dropped):
    """The audio drop: the WAV drop with AAC files among it and the odd folders after it, and
    every item it leaves out."""
    converted = {}
    for song, kind in CONVERTED.items():
        converted[song] = os.path.join(folder, "%s.%s" % (song, kind))
        run_tool(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.5",
                  "-c:a", "aac", converted[song]])
    odd = os.path.join(folder, "odd")
    os.makedirs(os.path.join(odd, "sub"))
    run_tool(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16",
              os.path.join(odd, "sub", "ok.wav"), "synth", "0.5", "sine", "440"])
    items = {name: os.path.join(odd, name) for name in
             ("pipe.wav", "gone.wav", "loop.wav", "null.wav")}
    os.mkfifo(items["pipe.wav"])
    os.symlink(os.path.join(odd, "vanished.wav"), items["gone.wav"])
    os.symlink(items["loop.wav"], items["loop.wav"])
    os.symlink("/dev/null", items["null.wav"])
    bare = os.path.join(folder, "bare")
    os.makedirs(bare)
    audio = list(dropped)
    audio.insert(audio.index(os.path.join(folder, "kestrel.wav")) + 1, converted["wren"])
    audio.insert(audio.index(os.path.join(folder, "alder.wav")) + 1, converted["finch"])
    return audio + [odd, bare], list(items.values()) + [bare]


def expect_alert_naming(run, title_key, paths, picture):
    """The alert titled by `title_key` names every one of `paths`; it is closed with OK."""
    title = run.text(title_key)

    def text(alert):
        return "\n".join([alert.description] + [text_of(node) or "" for node in run._walk(alert)])

    alert = run.wait_for(lambda: next((alert for alert in run.find_all("alert")
                                       if title in text(alert)), None), "the alert %s" % title)
    missing = [path for path in paths if path not in text(alert)]
    if missing:
        raise StepFailed("the alert does not name %s:\n%s" % (missing, text(alert)))
    print("screenshot: %s" % run.screenshot(picture))
    run.press(run.wait_for_control("push button", run.text("OK"), alert))
    run.wait_for(lambda: not any(title in text(alert) for alert in run.find_all("alert")),
                 "the alert %s closed" % title)


def new_window(run, kind, button, what):
    """A new project of `kind` from the chooser: the window that offers `button` (a text key)
    and was not there before."""
    if run.find("frame", run.text("New Project Title")) is None:
        run.choose_menu_item(run.text("File Menu"), run.text("New Menu Item"))
    before = {frame.name for frame in run.find_all("frame")}
    new_project(run, kind)
    return run.wait_for(lambda: next((frame for frame in run.find_all("frame")
                                      if frame.name not in before and
                                      run.find("push button", run.text(button), frame)), None),
                        what)


def audio_drop(run, dropped, silent, songs=AUDIO_SONGS):
    window = new_window(run, "Audio CD String", "Add Tracks", "the audio project window")
    table = run.wait_for_control("table", run.text("Audio Layout Tab"), window)
    drop_files(run, dropped, table)

    def titles():
        return [cell.name for cell in run._walk(table) if cell.name in songs + ("ok",)]

    expect_alert_naming(run, "Invalid Audio Track(s)", silent, "audio-left-out")
    # The converted ones come in once converted, each where it was dropped.
    expected = list(songs) + ["ok"]
    run.wait_for(lambda: len(titles()) == len(expected),
                 "the %d tracks (shown: %s)" % (len(expected), titles()))
    if titles() != expected:
        raise StepFailed("the tracks came in the order %s" % titles())


def mp3_drop(run, dropped, silent):
    window = new_window(run, "MP3 CD String", "Add", "the MP3 project window")
    drop_files(run, dropped, root_row(run, window))
    expect_alert_naming(run, "Invalid Audio Track(s)", silent, "mp3-left-out")
    rows = show_play_list(run, window, len(SONGS))
    if rows != list(SONGS):
        raise StepFailed("the play list reads %s" % rows)
    run.press(run.wait_for_control("push button", run.text("Done")))
    run.wait_until_gone("push button", run.text("Done"))


def sixty_mp3_drop(run, folder):
    """Sixty MP3 files dropped at once are measured on a worker and list in their order."""
    sixty = os.path.join(folder, "sixty")
    os.makedirs(sixty)
    first = os.path.join(sixty, "take59.mp3")
    run_tool(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.5",
              "-c:a", "libmp3lame", first])
    names = ["take%02d" % (59 - i) for i in range(60)]
    paths = [os.path.join(sixty, name + ".mp3") for name in names]
    for path in paths[1:]:
        shutil.copyfile(first, path)
    window = new_window(run, "MP3 CD String", "Add", "the second MP3 project window")
    drop_files(run, paths, root_row(run, window))
    rows = show_play_list(run, window, len(names))
    if rows != names:
        raise StepFailed("the sixty MP3 files list as %s" % rows)
    run.press(run.wait_for_control("push button", run.text("Done")))
    run.wait_until_gone("push button", run.text("Done"))


def data_drop(run, folder, dropped):
    window = new_window(run, "Data CD String", "Add", "the data project window")
    # The same name in other letter case, from another folder: a disc folder holds one.
    twin = os.path.join(folder, "other", "HERON.wav")
    os.makedirs(os.path.dirname(twin))
    os.link(dropped[-1], twin)
    drop_files(run, dropped + [twin], root_row(run, window))
    # A link to nothing would fail the burn: the data window leaves it out when it comes.
    to_nothing = [path for path in dropped if os.path.islink(path) and not os.path.exists(path)]
    expect_alert_naming(run, "Name Clash Title", [twin] + to_nothing, "data-left-out")
    shown = {text_of(cell) for cell in run.find_all("table cell", root=window)}
    kept = [path for path in dropped if path not in to_nothing]
    absent = [os.path.basename(path) for path in kept if os.path.basename(path) not in shown]
    if absent:
        raise StepFailed("the data layout lacks %s" % absent)
    held = [os.path.basename(path) for path in to_nothing if os.path.basename(path) in shown]
    if held:
        raise StepFailed("the data layout holds %s" % held)


def drops_named(options):
    folder, dropped, silent = fixture(options)
    with Session(options["--app"], options["--artifacts"], "drops-named") as run:
        audio, odd = audio_fixture(folder, dropped)
        audio_drop(run, audio, silent + odd)
        mp3_drop(run, dropped, silent)
        sixty_mp3_drop(run, folder)
        data_drop(run, folder, dropped)
        run.end_by_quit(dont_save=True)


# The movies of the video drops, in the order dropped: two files, then a folder whose two
# movies come in their name order. Each has a tone of its own, so the disc's order shows.
MOVIES = (("delta", 330), ("bravo", 440), ("reel/alpha", 550), ("reel/charlie", 660))
VIDEO_KINDS = {"video-cd-drop": ("VCD Movie CD Title", "pal-vcd", 1),
               "super-video-cd-drop": ("SVCD Movie CD Title", "pal-svcd", 2)}


def video_movies(folder, target):
    made = []
    for name, tone in MOVIES:
        path = os.path.join(folder, name + ".mpg")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        run_tool(["ffmpeg", "-nostdin", "-v", "fatal", "-y", "-f", "lavfi", "-i",
                  "testsrc=duration=1", "-f", "lavfi", "-i",
                  "sine=frequency=%d:duration=1" % tone, "-target", target, "-threads", "1",
                  path])
        made.append(path)
    return made


def open_video_window(run, title_key, downs):
    """The chooser's Video Disc pull-down, the item `downs` below its title."""
    chooser = run.wait_for_window(run.text("New Project Title"))
    combo = run.wait_for_control("combo box", run.text("VCD/SVCD Movie CD String"), chooser)
    wanted = run.text(title_key)
    run.press(combo)
    run.wait_for(lambda: next((node for node in run._walk(combo)
                               if node.getRoleName() in ("list item", "menu item")
                               and node.name == wanted
                               and node.getState().contains(
                                   quillmar_e2e.pyatspi.STATE_SHOWING)), None),
                 "the %s item shown" % wanted)
    for _ in range(downs):
        run.key("Down")
    run.key("Return")
    return window_offering(run, "table", run.text("Video Layout Tab"), "the %s window" % wanted)


def video_drop(options, case):
    title_key, target, downs = VIDEO_KINDS[case]
    folder = fresh_folder(options, case)
    made = video_movies(folder, target)
    dropped = made[:2] + [os.path.join(folder, "reel")]
    titles = [os.path.basename(path)[:-len(".mpg")] for path in made]
    state = blank_cd_r(options, folder)
    with ProjectSession(options, case, state) as run:
        window = open_video_window(run, title_key, downs)
        table = run.wait_for_control("table", run.text("Video Layout Tab"), window)
        drop_files(run, dropped, table)

        def shown():
            return [text_of(cell) for cell in run._walk(table) if text_of(cell) in titles]

        run.wait_for(lambda: len(shown()) == len(titles), "the %d movies" % len(titles))
        if shown() != titles:
            raise StepFailed("the movies came in the order %s" % shown())
        burn_from_window(run, window, watch_writing=False)
        run.end_by_quit(dont_save=True)
    cue = exported_cue(options, folder, state)
    info = run_tool(["vcd-info", "-B", "-c", cue, "--show-entries-all"])
    if "entries: %d" % len(made) not in info:
        raise StepFailed("vcd-info reads no %d entries:\n%s" % (len(made), info))
    expect_ripped_tracks(folder, cue, made)


# The row case's tones, in the order dropped, each of its own length (seconds) past the
# shortest track a disc holds.
TONES = (("kilo", 5), ("lima", 6), ("mike", 7), ("oscar", 8))


def cell_extents(table, row):
    cell = table.queryTable().getAccessibleAt(row, 0)
    return cell.queryComponent().getExtents(quillmar_e2e.pyatspi.DESKTOP_COORDS)


def disc_seconds(options, folder, state):
    """The tracks' lengths on the burnt disc as cd-info reads them, in disc order."""
    exported = os.path.join(folder, "exported")
    run_tool([options["--imagetool"], "medium", "export", state, exported])
    info = run_tool(["cd-info", "--no-header", "--no-device-info", "--no-cddb", "--no-analyze",
                     "--cue-file", os.path.join(exported, "disc.cue")])
    starts = [int(lsn) for lsn in re.findall(r"^\s*\d+: \d\d:\d\d:\d\d\s+(\d+) ", info,
                                               re.MULTILINE)]
    if len(starts) != len(TONES) + 1:
        raise StepFailed("cd-info reads no %d tracks:\n%s" % (len(TONES), info))
    # A track's blocks run to the next one's pause of two seconds, the last one's to the end.
    blocks = [after - before - 150 for before, after in zip(starts, starts[1:])]
    blocks[-1] += 150
    return [round(count / 75.0) for count in blocks]


def audio_row_drag(options):
    folder = fresh_folder(options, "audio-row-drag")
    tones = []
    for name, seconds in TONES:
        tones.append(os.path.join(folder, name + ".wav"))
        run_tool(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tones[-1], "synth",
                  str(seconds), "sine", "440"])
    titles = [name for name, _ in TONES]
    state = blank_cd_r(options, folder)
    with ProjectSession(options, "audio-row-drag", state) as run:
        window = new_window(run, "Audio CD String", "Add Tracks", "the audio project window")
        table = run.wait_for_control("table", run.text("Audio Layout Tab"), window)
        drop_files(run, tones, table)

        def shown():
            return [cell.name for cell in run._walk(table) if cell.name in titles]

        run.wait_for(lambda: shown() == titles, "the tracks in the order dropped (%s)" % shown())
        order = list(titles)
        # Its number cell: a press on the title would edit it in place.
        for moved, row, line in ((0, 2, "first"), (3, 1, "grid")):
            start = cell_extents(table, moved)
            target = cell_extents(table, row)
            y = target.y if line == "first" else target.y + target.height
            mouse_drag(run, (start.x + start.width // 2, start.y + start.height // 2),
                       (target.x + target.width // 2, y))
            at = row if line == "first" else row + 1
            title = order[moved]
            order.insert(at, title)
            del order[moved if moved < at else moved + 1]
            run.wait_for(lambda: shown() == order, "the track moved to %s (shown: %s)"
                         % (order, shown()))
        burn_from_window(run, window, watch_writing=False)
        run.end_by_quit(dont_save=True)
    seconds = dict(TONES)
    on_disc = disc_seconds(options, folder, state)
    if on_disc != [seconds[title] for title in order]:
        raise StepFailed("the disc's tracks last %s seconds; the table read %s" % (on_disc, order))


def audio_folder_drop(options):
    """A drag from a file manager whose first item is a folder, let go on the first pixel line
    of the second row: the folder's tracks, then the file behind it, stand there in order, and
    the text file in the folder is named."""
    folder = fresh_folder(options, "audio-folder-drop")
    album = os.path.join(folder, "album")
    os.makedirs(album)

    def tone(path):
        run_tool(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "0.5",
                  "sine", "440"])
        return path

    first = [tone(os.path.join(folder, name + ".wav")) for name in ("kilo", "lima", "mike")]
    for name in ("oscar", "papa"):
        tone(os.path.join(album, name + ".wav"))
    notes = os.path.join(album, "notes.txt")
    with open(notes, "w", encoding="utf-8") as out:
        out.write("Words beside the songs.\n")
    behind = tone(os.path.join(folder, "quebec.wav"))
    titles = ("kilo", "lima", "mike", "oscar", "papa", "quebec")
    with Session(options["--app"], options["--artifacts"], "audio-folder-drop") as run:
        window = new_window(run, "Audio CD String", "Add Tracks", "the audio project window")
        table = run.wait_for_control("table", run.text("Audio Layout Tab"), window)
        drop_files(run, first, table)

        def shown():
            return [cell.name for cell in run._walk(table) if cell.name in titles]

        run.wait_for(lambda: shown() == list(titles[:3]), "the first tracks (%s)" % shown())
        row = cell_extents(table, 1)
        drag = FileDrag([album, behind])
        try:
            if not drag.drop_on(top_level_window(run, table), row.x + row.width // 2, row.y):
                raise StepFailed("the program refused the folder's drop")
        finally:
            drag.close()
        expect_alert_naming(run, "Invalid Audio Track(s)", [notes], "audio-folder-left-out")
        expected = ["kilo", "oscar", "papa", "quebec", "lima", "mike"]
        run.wait_for(lambda: shown() == expected,
                     "the folder's tracks where the line showed (shown: %s)" % shown())
        run.end_by_quit(dont_save=True)


if __name__ == "__main__":
    sys.exit(main({"drops-named": drops_named, "audio-row-drag": audio_row_drag,
                   "audio-folder-drop": audio_folder_drop,
                   "video-cd-drop": lambda options: video_drop(options, "video-cd-drop"),
                   "super-video-cd-drop":
                       lambda options: video_drop(options, "super-video-cd-drop")}))
