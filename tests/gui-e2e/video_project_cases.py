"""End-to-end case of a Video CD: a person picks Video CD in the chooser, adds two MPEG movies
through the open panel, previews one, burns the disc with menus to an emulated CD-R whose disc
lives in a state file, saves the project and quits; vcd-info and vcdxrip then read the
exported disc, and the saved project reopens with its two movies."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from burn_cases import blank_cd_r, fresh_folder, run_tool, text_of  # noqa: E402
from data_project_cases import ProjectSession  # noqa: E402
from project_steps import (add_through_panel, burn_from_window, reopen, save_as,  # noqa: E402
                           sensitive, window_offering)
import quillmar_e2e  # noqa: E402
from quillmar_e2e import StepFailed, main  # noqa: E402

TITLES = ("first", "second")


def movies(folder):
    """Two short PAL Video CD movies made by ffmpeg."""
    made = []
    for name in TITLES:
        path = os.path.join(folder, name + ".mpg")
        run_tool(["ffmpeg", "-nostdin", "-v", "fatal", "-y", "-f", "lavfi", "-i",
                  "testsrc=duration=3", "-f", "lavfi", "-i", "sine=duration=3",
                  "-target", "pal-vcd", "-threads", "1", path])
        made.append(path)
    return made


def open_video_cd(run):
    """The chooser's Video Disc pull-down, item Video CD."""
    chooser = run.wait_for_window(run.text("New Project Title"))
    combo = run.wait_for_control("combo box", run.text("VCD/SVCD Movie CD String"), chooser)
    wanted = run.text("VCD Movie CD Title")
    run.press(combo)
    run.wait_for(lambda: next((node for node in run._walk(combo)
                               if node.getRoleName() in ("list item", "menu item")
                               and node.name == wanted
                               and node.getState().contains(
                                   quillmar_e2e.pyatspi.STATE_SHOWING)), None),
                 "the Video CD item shown")
    # The list opens on its title: the next item is Video CD, taken with Return.
    run.key("Down")
    run.key("Return")
    return video_window(run)


def video_window(run):
    """The Video CD window: the frame that offers the video table."""
    return window_offering(run, "table", run.text("Video Layout Tab"), "the Video CD window")


def table_titles(run, window):
    table = run.find("table", run.text("Video Layout Tab"), window)
    return [text_of(cell) for cell in run._walk(table) if text_of(cell) in TITLES]


def add_movie(run, window, path):
    before = len(table_titles(run, window))
    add_through_panel(run, window, path)
    run.wait_for(lambda: len(table_titles(run, window)) == before + 1, "the movie in the table")


def preview_first(run, window):
    """Selects the first movie and opens the preview drawer beside the window."""
    table = run.find("table", run.text("Video Layout Tab"), window)
    cell = run.wait_for(lambda: next((c for c in run._walk(table) if text_of(c) == TITLES[0]),
                                     None), "the first movie's cell")
    try:
        cell.querySelection()
    except NotImplementedError:
        pass
    try:
        table.querySelection().selectChild(cell.getIndexInParent())
    except Exception:
        run.press(cell)
    preview = run.wait_for_control("push button", run.text("Preview Title"), window)
    run.wait_for(lambda: sensitive(preview), "Preview enabled")
    run.press(preview)
    # The drawer shows the movie with its volume control and its facts.
    run.wait_for_control("slider", run.text("Preview Volume"))
    run.wait_for_control("label", run.text("Preview Format"))


def reopened(options):
    with ProjectSession(options, "video-project-reopened", options["--state"],
                        [options["--project"]]) as run:
        window = video_window(run)
        run.wait_for(lambda: sorted(table_titles(run, window)) == list(TITLES),
                     "the two saved movies")
        run.end_by_quit()


def exported_cue(options, folder, state):
    """The disc of the emulated drive's `state`, exported into `folder`: its cue sheet."""
    exported = os.path.join(folder, "exported")
    run_tool([options["--imagetool"], "medium", "export", state, exported])
    return os.path.join(exported, "disc.cue")


def expect_ripped_tracks(folder, cue, sources):
    """vcdxrip's tracks of the disc at `cue` are the `sources`, byte for byte, in order."""
    rip = os.path.join(folder, "rip")
    os.makedirs(rip)
    run_tool(["vcdxrip", "-q", "-c", cue], cwd=rip)
    for number, source in enumerate(sources, 1):
        with open(source, "rb") as original, \
                open(os.path.join(rip, "avseq%02d.mpg" % number), "rb") as ripped:
            if original.read() != ripped.read():
                raise StepFailed("avseq%02d differs from %s" % (number, source))


def read_disc(options, folder, state, sources):
    cue = exported_cue(options, folder, state)
    info = run_tool(["vcd-info", "-B", "-c", cue, "--show-format", "--show-info-all",
                     "--show-entries-all", "--show-psd", "--show-lot"])
    for wanted in ("VCD 2.0 detected", "entries: 2", "psd size: 144"):
        if wanted not in info:
            raise StepFailed("vcd-info lacks %r:\n%s" % (wanted, info))
    expect_ripped_tracks(folder, cue, sources)


def video_project(options):
    folder = fresh_folder(options, "video-project-discs")
    sources = movies(folder)
    state = blank_cd_r(options, folder)
    project = os.path.join(folder, "Holiday.qmvcd")
    with ProjectSession(options, "video-project", state) as run:
        window = open_video_cd(run)
        for path in sources:
            add_movie(run, window, path)
        preview_first(run, window)
        print("screenshot: %s" % run.screenshot("preview"))
        # A short movie disc is written before its progress can be watched.
        burn_from_window(run, window, watch_writing=False)
        save_as(run, project)
        run.end_by_quit()
    read_disc(options, folder, state, sources)
    reopen(__file__, options, "video-project-reopened", state, project)


if __name__ == "__main__":
    sys.exit(main({"video-project": video_project, "video-project-reopened": reopened}))
