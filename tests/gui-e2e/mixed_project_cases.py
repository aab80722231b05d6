"""End-to-end case of a mixed-mode CD: a person picks Mixed Mode CD in the chooser's pull-down,
adds a folder on the data tab and a folder of audio files on the audio tab, burns to an
emulated CD-R whose disc lives in a state file and saves the project; the disc is then exported
and read back by cd-info and isoinfo, its audio compared with the sources, and the saved
project reopened."""

import os
import plistlib
import re
import struct
import sys
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quillmar_e2e  # noqa: E402
from burn_cases import blank_cd_r_and_tree, run_tool, text_of  # noqa: E402
from data_project_cases import ProjectSession  # noqa: E402
from project_steps import (add_through_panel, burn_from_window, reopen, save_as,  # noqa: E402
                           window_offering)
from preferences_cases import click  # noqa: E402
from quillmar_e2e import StepFailed, main  # noqa: E402

RAW_SECTOR = 2352


def audio_folder(folder):
    """Two one-second CD-quality WAV files of known samples; their PCM by file name."""
    tracks = os.path.join(folder, "tracks")
    os.makedirs(tracks)
    pcm = {}
    for n in (1, 2):
        frames = b"".join(struct.pack("<hh", (i * 37 * n) % 20000 - 10000, (i * 11) % 9000)
                          for i in range(44100))
        name = "song%d.wav" % n
        with wave.open(os.path.join(tracks, name), "wb") as out:
            out.setnchannels(2)
            out.setsampwidth(2)
            out.setframerate(44100)
            out.writeframes(frames)
        pcm[name] = frames
    return tracks, pcm


def select_tab(run, window, key, view_roles):
    """Clicks the tab and waits until its layout view shows."""
    click(run, run.wait_for_control("page tab", run.text(key), window))
    run.wait_for(lambda: any(run.find_all(role, root=window) for role in view_roles),
                 "the %s tab shown" % key)


def mixed_window(run):
    """The mixed-mode window: the frame with the data and the audio tabs."""
    return window_offering(run, "page tab", run.text("Audio Layout Tab"),
                           "the mixed-mode window")


def choose_mixed_mode(run):
    chooser = run.wait_for_window(run.text("New Project Title"))
    pull_down = run.wait_for_control("combo box", run.text("Mixed Mode CD String"), chooser)
    run.press(pull_down)
    item = run.wait_for(lambda: next((node for node in run._walk(pull_down)
                                      if node.getRoleName() in ("list item", "menu item")
                                      and node.name == run.text("Mixed Mode CD Title")), None),
                        "Mixed Mode CD in the pull-down")
    click(run, item)


def add_folder(run, window, path, shown):
    add_through_panel(run, window, path)
    run.wait_for(lambda: any(text_of(cell) == shown for cell in run._walk(window)),
                 "%s in the layout" % shown)


def cue_tracks(cue):
    """(number, mode, INDEX 01 sector) of each track of an exported cue sheet."""
    tracks = []
    for match in re.finditer(r"TRACK (\d+) (\S+)(.*?)INDEX 01 (\d+):(\d+):(\d+)", cue, re.S):
        minutes, seconds, frames = (int(match.group(i)) for i in (4, 5, 6))
        tracks.append((int(match.group(1)), match.group(2),
                       (minutes * 60 + seconds) * 75 + frames))
    return tracks


def check_disc(options, folder, state, tree, pcm):
    exported = os.path.join(folder, "exported")
    run_tool([options["--imagetool"], "medium", "export", state, exported])
    cue = os.path.join(exported, "disc.cue")
    info = run_tool(["cd-info", "--no-device-info", "--no-cddb", "--cue-file", cue])
    with open(cue, encoding="utf-8") as sheet:
        tracks = cue_tracks(sheet.read())
    modes = [mode for _, mode, _ in tracks]
    if len(tracks) != 3 or "MODE" not in modes[0] or modes[1:] != ["AUDIO", "AUDIO"]:
        raise StepFailed("not a data track then two audio tracks:\n%s\n%s" % (tracks, info))
    iso = os.path.join(exported, "disc.iso")
    for relative in ("top.txt", "docs/readme.txt", "docs/deep/numbers.txt"):
        read = run_tool(["isoinfo", "-J", "-i", iso, "-x", "/tree/" + relative])
        with open(os.path.join(tree, relative), encoding="utf-8") as source:
            if read != source.read():
                raise StepFailed("/tree/%s differs on the disc" % relative)
    with open(os.path.join(exported, "disc.bin"), "rb") as raw:
        disc = raw.read()
    for (number, _, start), name in zip(tracks[1:], sorted(pcm)):
        at = start * RAW_SECTOR
        if disc[at:at + len(pcm[name])] != pcm[name]:
            raise StepFailed("track %d's samples differ from %s" % (number, name))
    print(info)


def shows(run, window, text):
    return any(text_of(cell) == text for cell in run._walk(window))


def reopened(options):
    """A second run opening the saved project shows the folder and both tracks again."""
    with ProjectSession(options, "mixed-project-reopened", options["--state"],
                        [options["--project"]]) as run:
        window = mixed_window(run)
        select_tab(run, window, "Data Layout Tab", ("tree table", "tree"))
        run.wait_for(lambda: shows(run, window, "tree"), "the folder in the reopened layout")
        select_tab(run, window, "Audio Layout Tab", ("table",))
        run.wait_for(lambda: shows(run, window, "song1") and shows(run, window, "song2"),
                     "both tracks in the reopened list")
        run.end_by_quit()


def mixed_project(options):
    folder, tree, state = blank_cd_r_and_tree(options, "mixed-project-discs")
    tracks, pcm = audio_folder(folder)
    project = os.path.join(folder, "Mixed Layout.qmmixed")
    with ProjectSession(options, "mixed-project", state) as run:
        choose_mixed_mode(run)
        window = mixed_window(run)
        select_tab(run, window, "Data Layout Tab", ("tree table", "tree"))
        add_folder(run, window, tree, "tree")
        print("screenshot: %s" % run.screenshot("data-tab"))
        select_tab(run, window, "Audio Layout Tab", ("table",))
        add_folder(run, window, tracks, "song1")
        run.wait_for(lambda: any(text_of(cell) == "song2" for cell in run._walk(window)),
                     "both tracks in the list")
        print("screenshot: %s" % run.screenshot("audio-tab"))
        # A disc this small may be written before its progress can be seen.
        burn_from_window(run, window, watch_writing=False)
        save_as(run, project)
        run.end_by_quit()
    with open(project, "rb") as saved:
        stored = plistlib.load(saved)
    if not stored.get("FSTree Map") or not stored.get("FSList Map"):
        raise StepFailed("the saved project lacks a layout: %r" % sorted(stored))
    check_disc(options, folder, state, tree, pcm)
    reopen(__file__, options, "mixed-project-reopened", state, project)


if __name__ == "__main__":
    sys.exit(main({"mixed-project": mixed_project, "mixed-project-reopened": reopened}))
