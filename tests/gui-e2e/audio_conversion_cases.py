"""End-to-end case of the Convert button on the window tests' reference audio window: tracks
added through the Add panel, one converted to MP3 through the save panel and its type pop-up,
the encoder's progress sheet and its Cancel, then a whole conversion with its result sheet."""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pyatspi  # noqa: E402
from burn_cases import text_of  # noqa: E402
from project_steps import type_path_into_panel  # noqa: E402
from project_window_cases import ProjectSession, write_project  # noqa: E402
from quillmar_e2e import StepFailed, main  # noqa: E402
import quillmar_e2e  # noqa: E402


def sox_tone(path, seconds):
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth",
                    str(seconds), "sine", "1000", "vol", "0.5"], check=True,
                   timeout=quillmar_e2e.remaining())
    return path


def probe(path):
    answer = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0",
                             "-show_entries", "stream=codec_name,sample_rate,channels",
                             "-of", "csv=p=0", path], capture_output=True, text=True,
                            timeout=quillmar_e2e.remaining())
    return answer.stdout.strip()


class AudioWindow:
    """The reference audio window's controls, found once: later walks of the whole window also
    pass through the file panels it holds, whose rows change under the walk."""

    def __init__(self, run, title):
        self.run = run
        self.frame = run.wait_for_window(title)
        self.add = run.wait_for_control("push button", run.text("Add Tracks"), self.frame)
        self.convert = run.wait_for_control("push button", run.text("Convert Tracks"),
                                            self.frame)
        self.table = run.wait_for(lambda: run.find("table", root=self.frame), "the track table")

    def cell(self, name):
        return next((cell for cell in self.run.find_all("table cell", root=self.table)
                     if cell.name == name), None)

    def add_track(self, path):
        self.run.press(self.add)
        type_path_into_panel(self.run, "Open", path)
        name = os.path.basename(path)
        self.run.wait_for(lambda: self.cell(name), "the track %s in the table" % name)


def extents(node):
    return tuple(node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))


def settled(node):
    """Whether the node stays where it is for a fifth of a second."""
    before = extents(node)
    time.sleep(0.2)
    return extents(node) == before


def choose_by_keys(run, pop_up, label):
    """Opens the pop-up with a click and walks down to `label` with the arrow keys. The click
    waits for the panel to stand still (a sheet moves into place once shown), and the keys for
    the open menu: a Return meant for it would otherwise press the panel's Save."""
    items = [item.name for item in run._walk(pop_up) if item.getRoleName() == "list item"]
    steps = items.index(label) - items.index(pop_up.name)
    run.wait_for(lambda: settled(pop_up), "the panel in place")
    menu = next(node for node in run._walk(pop_up) if node.getRoleName() == "list")
    run.click(pop_up)
    run.wait_for(lambda: menu.getState().contains(pyatspi.STATE_SHOWING) and
                 extents(menu)[2] > 0 and extents(menu)[3] > 0, "the pop-up's menu open")
    for _ in range(steps):
        run.key("Down")
    run.key("Return")
    run.wait_for(lambda: pop_up.name == label, "\"%s\" chosen" % label)


def convert_to_mp3(run, window, name, destination, screenshot):
    """Selects the track, opens the save panel with Convert, picks ".mp3" and saves."""
    run.click(window.cell(name))
    convert = window.convert
    run.wait_for(lambda: convert.getState().contains(pyatspi.STATE_SENSITIVE), "Convert enabled")
    run.press(convert)
    title = run.text("Convert Single Track Menu")
    panel = run.wait_for_window(title)
    # A pop-up is named by the item it shows: the type pop-up is the one offering ".mp3".
    pop_up = run.wait_for(
        lambda: next((combo for combo in run.find_all("combo box", root=panel)
                      if any(item.name == ".mp3" for item in run._walk(combo))), None),
        "the type pop-up")
    choose_by_keys(run, pop_up, ".mp3")
    if screenshot:
        print("screenshot: %s" % run.screenshot_of(run.x_window_of(title), "save-panel"))
    type_path_into_panel(run, "Save", destination)


def audio_conversion(options):
    folder = os.path.join(options["--artifacts"], "audio-conversion-files")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    # Twenty minutes encode for some seconds: time to see the sheet and cancel it.
    long_tone = sox_tone(os.path.join(folder, "long.wav"), 1200)
    short_tone = sox_tone(os.path.join(folder, "short.wav"), 2)
    out = os.path.join(folder, "out")
    os.makedirs(out)
    audio = write_project(folder, "Songs.qmaudio", "Songs")
    started = os.path.getmtime(audio)
    drives = "drive cd-recorder\nmedium blank cd-r\n"
    with ProjectSession(options, "audio-conversion", [audio], drives) as run:
        window = AudioWindow(run, os.path.basename(audio))
        window.add_track(long_tone)
        window.add_track(short_tone)

        # The long track: its progress sheet, then Cancel leaves no file and no result.
        convert_to_mp3(run, window, "long.wav", os.path.join(out, "long.mp3"), True)
        sheet_title = run.text("MP3 Encoder Title")
        sheet = run.wait_for_window(sheet_title)
        run.wait_for(lambda: any(text_of(label) == "long.mp3"
                                 for label in run.find_all("label", root=sheet)),
                     "the file's name in the sheet")
        print("screenshot: %s" % run.screenshot_of(run.x_window_of(sheet_title),
                                                    "encoder-sheet"))
        run.press(run.wait_for_control("push button", run.text("Cancel"), sheet))
        run.wait_until_gone("dialog", sheet_title)
        if os.listdir(out):
            raise StepFailed("a cancelled conversion left %s" % os.listdir(out))
        if run.find("label", run.text("Audio Convert Success")):
            raise StepFailed("a cancelled conversion shows its result")

        # The short track: converted whole, with the result sheet whose OK closes it.
        convert_to_mp3(run, window, "short.wav", os.path.join(out, "short.mp3"), False)
        run.wait_for_control("label", run.text("Audio Convert Success"))
        run.press(run.wait_for_control("push button", run.text("OK")))
        run.wait_until_gone("label", run.text("Audio Convert Success"))
        # Once the next conversion is done, the cancelled one has surely finished its work.
        if sorted(os.listdir(out)) != ["short.mp3"]:
            raise StepFailed("after a cancelled and a finished conversion: %s" % os.listdir(out))
        found = probe(os.path.join(out, "short.mp3"))
        if found != "mp3,44100,2":
            raise StepFailed("the converted file reads as %r" % found)
        # The tracks edited the project: saved, it quits without asking.
        run.choose_menu_item(run.text("File Menu"), run.text("Save Menu Item"))
        run.wait_for(lambda: os.path.getmtime(audio) > started, "the project saved")
        # A menu item pressed through the accessibility tree leaves its menu open.
        if run.find("menu item", run.text("Save Menu Item")):
            run.key("Escape")
            run.wait_until_gone("menu item", run.text("Save Menu Item"))
        run.end_by_quit()
    shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main({"audio-conversion": audio_conversion}))
