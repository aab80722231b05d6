"""End-to-end cases of the layout windows' keys and sizes, as a person uses them.

The sizes case opens every level of the data, picture and MP3 outlines with "*", makes the
window smaller and larger so that its scroll bars come and go, burns the layout to an ISO image
(the MP3 window to the emulated CD-R; the window shrinks for the run and comes back at its
result) and closes the result: the program lives on and the outline still shows every item.

The keys case selects a row of each layout window (data, picture, MP3, audio, Video CD, Super
Video CD) by a click, presses Delete and then, 0, 30, 80 and 200 ms later (delays the X server
keeps between the events), Up, Ctrl+A or a click on the first row: what Delete removed is the
row selected at its press, never what the next key or click selected."""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quillmar_e2e  # noqa: E402
from Xlib import X, XK  # noqa: E402
from Xlib.ext import xtest  # noqa: E402
from burn_cases import fresh_folder, run_tool, text_of  # noqa: E402
from data_project_cases import ProjectSession  # noqa: E402
from drop_order_cases import new_window, open_video_window, video_movies  # noqa: E402
from file_drop import drop_files  # noqa: E402
from large_adding_cases import root_row  # noqa: E402
from preferences_cases import click  # noqa: E402
from project_steps import burn_from_window, burn_to_iso_image  # noqa: E402
from quillmar_e2e import StepFailed, main  # noqa: E402

ROWS = 14
CLICK = ("click", None)
FOLLOWERS = (("Up", None), ("a", "Control_L"), CLICK)
DELAYS_MS = (0, 30, 80, 200)


def empty_recorder(options, folder):
    """A state file of a recorder without a disc: the image file is the destination."""
    state = os.path.join(folder, "none.state")
    run_tool([options["--imagetool"], "medium", "new", "cd-r", state])
    return state


def copies(first, folder, names, extension):
    """`first` copied to `folder` under each of `names`; the paths."""
    os.makedirs(folder, exist_ok=True)
    paths = [os.path.join(folder, name + extension) for name in names]
    for path in paths:
        shutil.copyfile(first, path)
    return paths


def made_items(folder, kind, names):
    """Files of the window's kind named `names`, made under `folder`."""
    made = os.path.join(folder, "made-" + kind)
    os.makedirs(made, exist_ok=True)
    first = os.path.join(made, "first")
    if kind == "picture":
        first += ".jpg"
        run_tool(["convert", "-size", "32x24", "xc:teal", first])
    elif kind == "mp3":
        first += ".mp3"
        run_tool(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                  "sine=frequency=440:duration=0.5", "-c:a", "libmp3lame", first])
    elif kind == "audio":
        first += ".wav"
        run_tool(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", first, "synth", "0.5",
                  "sine", "440"])
    elif kind in ("vcd", "svcd"):
        first = video_movies(made, "pal-vcd" if kind == "vcd" else "pal-svcd")[0]
    else:
        first += ".txt"
        with open(first, "w", encoding="utf-8") as text:
            text.write("a line\n")
    return copies(first, os.path.join(folder, kind), names, os.path.splitext(first)[1])


# The windows: how a person opens one, and where its items are dropped.
def outline_window(kind_key):
    def opened(run):
        window = new_window(run, kind_key, "Add", "the %s window" % kind_key)
        return window, root_row(run, window)
    return opened


def audio_window(run):
    window = new_window(run, "Audio CD String", "Add Tracks", "the audio project window")
    return window, run.wait_for_control("table", run.text("Audio Layout Tab"), window)


def video_window(title_key, downs):
    def opened(run):
        if run.find("frame", run.text("New Project Title")) is None:
            run.choose_menu_item(run.text("File Menu"), run.text("New Menu Item"))
        before = {frame.name for frame in run.find_all("frame")}
        open_video_window(run, title_key, downs)
        # The window just opened, not the Video CD window before it.
        table_key = run.text("Video Layout Tab")
        window = run.wait_for(lambda: next((frame for frame in run.find_all("frame")
                                            if frame.name not in before
                                            and run.find("table", table_key, frame)), None),
                              "the new %s window" % run.text(title_key))
        return window, run.wait_for_control("table", table_key, window)
    return opened


WINDOWS = (("data", outline_window("Data CD String")),
           ("picture", outline_window("Picture CD Copy String")),
           ("mp3", outline_window("MP3 CD String")),
           ("audio", audio_window),
           ("vcd", video_window("VCD Movie CD Title", 1)),
           ("svcd", video_window("SVCD Movie CD Title", 2)))


def name_of(cell):
    """A row's name as made: the file's name without its extension (the tables show titles,
    the outlines file names)."""
    return os.path.splitext(text_of(cell))[0]


def shown_cells(run, window, names):
    """The cells of `names` the window shows, in order."""
    return [cell for cell in run._walk(window)
            if cell.getRoleName() == "table cell" and name_of(cell) in names]


def shown_names(run, window, names):
    return [name_of(cell) for cell in shown_cells(run, window, names)]


def selected(cell):
    return cell.getState().contains(quillmar_e2e.pyatspi.STATE_SELECTED)


def point_at(run, cell):
    """Moves the pointer onto the cell's first letters, where a person clicks a row."""
    extents = cell.queryComponent().getExtents(quillmar_e2e.pyatspi.DESKTOP_COORDS)
    xtest.fake_input(run.x, X.MotionNotify, x=extents.x + min(8, extents.width // 2),
                     y=extents.y + extents.height // 2)


def keys_with_delay(run, first, follower, delay_ms):
    """Presses `first`, then the key `follower` (with its modifier), or clicks where the
    pointer is for CLICK, `delay_ms` later: the X server holds the follower's events for that
    long, so the delay is its own, not ours."""
    code = lambda name: run.x.keysym_to_keycode(XK.string_to_keysym(name))
    key, modifier = follower
    xtest.fake_input(run.x, X.KeyPress, code(first))
    xtest.fake_input(run.x, X.KeyRelease, code(first))
    if follower == CLICK:
        xtest.fake_input(run.x, X.ButtonPress, 1, time=delay_ms)
        xtest.fake_input(run.x, X.ButtonRelease, 1)
        run.x.sync()
        return
    pressed = [code(modifier)] if modifier else []
    pressed.append(code(key))
    for index, held in enumerate(pressed):
        xtest.fake_input(run.x, X.KeyPress, held, time=delay_ms if index == 0 else X.CurrentTime)
    for held in reversed(pressed):
        xtest.fake_input(run.x, X.KeyRelease, held)
    run.x.sync()


def delete_then(run, window, names, follower, delay_ms):
    """Selects the second row shown by a click, presses Delete and `follower` `delay_ms`
    later; the row Delete must have removed."""
    cells = shown_cells(run, window, names)
    target = cells[1]
    chosen = name_of(target)
    if selected(target):
        # A click on a chosen row's title would start renaming it: Home chooses another.
        run.key("Home")
        run.wait_for(lambda: not selected(shown_cells(run, window, names)[1]),
                     "%s no longer selected" % chosen)
    click(run, shown_cells(run, window, names)[1])
    run.wait_for(lambda: selected(next(c for c in shown_cells(run, window, names)
                                       if name_of(c) == chosen)),
                 "%s selected" % chosen)
    left = [name for name in shown_names(run, window, names) if name != chosen]
    first = shown_cells(run, window, names)[0]
    first_name = name_of(first)
    if follower == CLICK:
        point_at(run, first)
    keys_with_delay(run, "Delete", follower, delay_ms)
    # The X server sends the follower before anything asked for later (the next click), so
    # the window takes them in that order; its own effect shows it was taken: Ctrl+A selects
    # every row, Up a row, the click the first row.
    if follower == CLICK:
        done = lambda: any(selected(cell) for cell in shown_cells(run, window, names)
                           if name_of(cell) == first_name)
    elif follower[0] == "Up":
        done = lambda: any(selected(cell) for cell in run._walk(window)
                           if cell.getRoleName() == "table cell")
    else:
        done = lambda: all(selected(cell) for cell in shown_cells(run, window, names))
    run.wait_for(lambda: shown_names(run, window, names) == left and done(),
                 "%s alone removed (Delete, then %s %d ms later)"
                 % (chosen, "+".join(filter(None, reversed(follower))), delay_ms))
    return left


def key_equivalents(options):
    folder = fresh_folder(options, "key-equivalents")
    state = empty_recorder(options, folder)
    with ProjectSession(options, "key-equivalents", state) as run:
        for kind, opened in WINDOWS:
            names = ["row%02d" % index for index in range(ROWS)]
            paths = made_items(folder, kind, names)
            window, target = opened(run)
            drop_files(run, paths, target)
            run.wait_for(lambda: shown_names(run, window, names) == names,
                         "the %d %s rows" % (ROWS, kind))
            for delay in DELAYS_MS:
                for follower in FOLLOWERS:
                    names = delete_then(run, window, names, follower, delay)
            print("%s: %d rows left after %d keyed removals"
                  % (kind, len(names), len(DELAYS_MS) * len(FOLLOWERS)))
        run.end_by_quit(dont_save=True)


def resize(run, window, width, height):
    """The window's X window made `width` by `height`, waited for through its extents."""
    x_window = run.viewable_x_window(window.name)
    if x_window is None:
        raise StepFailed("no X window for %s" % window.name)
    x_window.configure(width=width, height=height)
    run.x.sync()

    def size():
        extents = window.queryComponent().getExtents(quillmar_e2e.pyatspi.DESKTOP_COORDS)
        return extents.width, extents.height
    run.wait_for(lambda: size() != (0, 0) and abs(size()[0] - width) < 120,
                 "%s %dx%d" % (window.name, width, height))


SIZES = ((360, 260), (1100, 900), (300, 200), (820, 640))
# A folder of seven items, one of them a folder of two: every level opens with "*".
NESTED = ["item%d" % index for index in range(6)]
INNER = ["deep0", "deep1"]


def expanded_outline_burn(options):
    folder = fresh_folder(options, "expanded-outline-burn")
    state = empty_recorder(options, folder)
    with ProjectSession(options, "expanded-outline-burn", state) as run:
        for kind, opened in WINDOWS[:3]:
            top = os.path.join(folder, kind + "-top")
            made = made_items(folder, kind, NESTED + INNER)
            os.makedirs(os.path.join(top, "inner"))
            for path in made:
                inner = os.path.basename(path).startswith("deep")
                shutil.move(path, os.path.join(top, "inner" if inner else "",
                                               os.path.basename(path)))
            window, disc = opened(run)
            drop_files(run, [top], disc)
            run.wait_for(lambda: shown_names(run, window, [os.path.basename(top)]),
                         "the dropped folder")
            click(run, root_row(run, window))
            run.wait_for(lambda: selected(root_row(run, window)), "the disc's row selected")
            run.key("KP_Multiply")
            everything = NESTED + INNER + ["inner"]
            run.wait_for(lambda: sorted(shown_names(run, window, everything))
                         == sorted(everything), "every level of the %s outline open" % kind)
            for width, height in SIZES:
                resize(run, window, width, height)
            # The MP3 window writes to the recorder (it offers no image writer), the others
            # to an ISO image; both shrink the window for the run.
            if kind == "mp3":
                result = burn_from_window(run, window, watch_writing=False)
            else:
                _, result = burn_to_iso_image(run, window)
            if not result.startswith(run.text("Burn Complete")):
                raise StepFailed("the %s burn: %r" % (kind, result))
            run.wait_for(lambda: sorted(shown_names(run, window, everything))
                         == sorted(everything), "the %s outline whole after the burn" % kind)
            for width, height in reversed(SIZES):
                resize(run, window, width, height)
            print("screenshot: %s" % run.screenshot("expanded-%s" % kind))
        run.end_by_quit(dont_save=True)


if __name__ == "__main__":
    sys.exit(main({"key-equivalents": key_equivalents,
                   "expanded-outline-burn": expanded_outline_burn}))
