"""End-to-end case of an audio CD project: a person picks the Audio CD kind in the chooser,
adds three tracks with Add (typing their paths), types the disc's and the tracks' CD-Text in
the CD-Text editor, burns to an emulated CD-R whose disc lives in a state file, saves the
project and quits;
cdrdao then reads the CD-Text back through the emulated drive and cd-paranoia the tracks.
A second case burns tracks of mixed sources (an odd-length WAV, an MP3, a 48 kHz AIFF) with
their CD-Text twice, onto two recorders, with the burn sheet as it opens; cd-info reads the
titles of each disc and cd-paranoia its tracks, each equal to ffmpeg's decode of its source."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from Xlib import X  # noqa: E402
from Xlib.ext import xtest  # noqa: E402

import quillmar_e2e  # noqa: E402
from burn_cases import (blank_cd_r, burn_log, choose_recorder, disk_info, emulated_drive,  # noqa: E402
                        fresh_folder, label_with, last_result_line, press_burn_disc,
                        run_tool, text_of)
from data_project_cases import ProjectSession  # noqa: E402
from project_steps import (add_through_panel, burn_from_window, new_project, save_as,  # noqa: E402
                           sensitive, window_offering)
from quillmar_e2e import StepFailed, main  # noqa: E402

DISC = ("Night Ferry", "The Lanterns")
TRACKS = (("Morning Light", "Ada Marsh"), ("Harbour Song", "The Lanterns"),
          ("Quiet Hours", "Ben Ruiz"))
BLOCK = 2352


def tones(folder):
    """Three 16-bit stereo 44.1 kHz tones made by sox, a little over four seconds each."""
    paths = []
    for n, frequency in enumerate((330, 440, 550)):
        path = os.path.join(folder, "tone %d.wav" % (n + 1))
        run_tool(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth",
                  "4.%d" % (n + 1), "sine", str(frequency), "vol", "0.4"])
        paths.append(path)
    return paths


def mixed_sources(folder):
    """An odd-length WAV (its sample count fills no whole sector), an MP3 and a 48 kHz AIFF,
    a little over four seconds each."""
    wav, mp3, aiff = (os.path.join(folder, "tone %d.%s" % (n, kind))
                      for n, kind in ((1, "wav"), (2, "mp3"), (3, "aiff")))
    run_tool(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth",
              "%ds" % (4 * 44100 + 301), "sine", "330", "vol", "0.4"])
    run_tool(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
              "sine=frequency=440:duration=4.2", "-ac", "2", "-c:a", "libmp3lame", "-b:a", "192k",
              mp3])
    run_tool(["sox", "-n", "-r", "48000", "-c", "2", "-b", "16", aiff, "synth", "4.3", "sine",
              "550", "vol", "0.4"])
    return [wav, mp3, aiff]


def decoded(path):
    """ffmpeg's decode of `path` to 44.1 kHz stereo s16le: the samples a burn writes (the
    program decodes and resamples as ffmpeg does, so even the AIFF's are equal to the byte)."""
    return subprocess.run(["ffmpeg", "-loglevel", "error", "-i", path, "-f", "s16le", "-ac", "2",
                           "-ar", "44100", "-"],
                          capture_output=True, check=True, timeout=quillmar_e2e.remaining()).stdout


def pcm_of(path):
    return subprocess.run(["sox", path, "-t", "raw", "-e", "signed", "-b", "16", "-L", "-"],
                          capture_output=True, check=True, timeout=quillmar_e2e.remaining()).stdout


def audio_window(run):
    """The audio project's window: the frame that offers Add."""
    return window_offering(run, "push button", run.text("Add Tracks"),
                           "the audio project window")


def track_titles(run, window):
    """The titles the track table shows, in its order."""
    table = run.wait_for_control("table", run.text("Audio Layout Tab"), window)
    return [cell.name for cell in run._walk(table) if cell.name.startswith("tone ")]


def double_click(run, node):
    """Two clicks on the middle of `node`, as a person opens a track."""
    extents = node.queryComponent().getExtents(0)
    x = extents.x + extents.width // 2
    y = extents.y + extents.height // 2
    xtest.fake_input(run.x, X.MotionNotify, x=x, y=y)
    for _ in range(2):
        xtest.fake_input(run.x, X.ButtonPress, 1)
        xtest.fake_input(run.x, X.ButtonRelease, 1)
    run.x.sync()


def first_track_cell(run, window):
    """The first row's number: its title cell edits in place (and keeps no edit)."""
    table = run.wait_for_control("table", run.text("Audio Layout Tab"), window)
    return run.wait_for(lambda: table.queryTable().getAccessibleAt(0, 0),
                        "the first track's number cell")


def fill_page(run, sheet, title, performer):
    """Types into the Title and Performer fields of the CD-Text page on show."""
    for label, text in ((run.text("CD-Text Title Label"), title),
                        (run.text("CD-Text Performer Label"), performer)):
        field = run.wait_for_control("text", label, sheet)
        run.type_into(field, text)


def showing(run, sheet, track):
    """Waits until the sheet shows the page of `track` (counted from 1): its tab carries the
    track's number and the track page's fields are on show, the disc page's not."""
    tab = "%s %d" % (run.text("Track Column"), track)
    run.wait_for(lambda: run.find("page tab", tab, sheet), "the tab of track %d" % track)
    shown = quillmar_e2e.pyatspi.STATE_SHOWING
    title = run.text("CD-Text Title Label")

    def track_page_on_show():
        disc_field, track_field = [node for node in run._walk(sheet)
                                   if node.getRoleName() == "text" and node.name == title][:2]
        return (track_field.getState().contains(shown) and
                not disc_field.getState().contains(shown))
    run.wait_for(track_page_on_show, "the page of track %d on show" % track)


def expect_heard(run, sheet, path):
    """The track page reads the track's file as a person hears it, not only its caption."""
    name = os.path.basename(path)
    if not any(name in " ".join(run.heard(label)) for label in run.find_all("label", root=sheet)):
        raise StepFailed("the CD-Text sheet does not read the track's file %s" % name)


def enter_cd_text(run, window, sources):
    double_click(run, first_track_cell(run, window))
    sheet = run.wait_for_window(run.text("CD-Text Title"))
    run.press(run.wait_for_control("page tab", run.text("Disc"), sheet))
    fill_page(run, sheet, *DISC)
    # The track page's tab names the track shown: "Track 1".
    track_tab = run.wait_for(lambda: next((tab for tab in run.find_all("page tab", root=sheet)
                                           if tab.name.startswith(run.text("Track Column"))),
                                          None), "the track page's tab")
    run.press(track_tab)
    showing(run, sheet, 1)
    following = run.wait_for_control("push button", run.text("Next Track"), sheet)
    for n, (title, performer) in enumerate(TRACKS):
        expect_heard(run, sheet, sources[n])
        fill_page(run, sheet, title, performer)
        if n + 1 < len(TRACKS):
            run.press(following)
            showing(run, sheet, n + 2)
    print("screenshot: %s" % run.screenshot("audio-cd-text"))
    ok = run.wait_for_control("push button", run.text("OK"), sheet)
    run.wait_for(lambda: sensitive(ok), "OK enabled")
    run.press(ok)
    run.wait_until_gone("push button", run.text("Next Track"))


def new_audio_project(run, sources):
    """An audio project from the chooser with `sources` added through Add; its window."""
    new_project(run, "Audio CD String")
    window = audio_window(run)
    for n, source in enumerate(sources):
        add_through_panel(run, window, source, "Add Tracks")
        run.wait_for(lambda: len(track_titles(run, window)) == n + 1,
                     "%d tracks in the layout" % (n + 1))
    return window


def audio_project(options):
    folder = fresh_folder(options, "audio-project-discs")
    sources = tones(folder)
    state = blank_cd_r(options, folder)
    with ProjectSession(options, "audio-project", state) as run:
        window = new_audio_project(run, sources)
        print("screenshot: %s" % run.screenshot("audio-window"))
        enter_cd_text(run, window, sources)
        burn_from_window(run, window)
        project = os.path.join(folder, "Ferry Songs.qmaudio")
        save_as(run, project)
        run.end_by_quit()
    emulated, env = emulated_drive(options, folder, state)
    toc = os.path.join(folder, "read.toc")
    run_tool(emulated + ["cdrdao", "read-toc", "--device", "/dev/sr-emu0", toc], env=env)
    with open(toc, encoding="utf-8", errors="replace") as read:
        described = read.read()
    for title, performer in (DISC,) + TRACKS:
        for text in ('TITLE "%s"' % title, 'PERFORMER "%s"' % performer):
            if text not in described:
                raise StepFailed("cdrdao finds no %s:\n%s" % (text, described))
    expect_ripped(emulated, env, os.path.join(folder, "ripped"),
                  [pcm_of(source) for source in sources])


def expect_ripped(emulated, env, ripped, pcms):
    """cd-paranoia rips every track of the emulated drive's disc into `ripped`; track n holds
    the samples pcms[n - 1]."""
    os.makedirs(ripped)
    run_tool(emulated + ["cd-paranoia", "-d", "/dev/sr-emu0", "-B", "-w"], env=env, cwd=ripped)
    for n, pcm in enumerate(pcms):
        with open(os.path.join(ripped, "track%02d.cdda.wav" % (n + 1)), "rb") as wav:
            data = wav.read()[44:]
        padded = (len(pcm) + BLOCK - 1) // BLOCK * BLOCK
        # Up to the next track's start: the sound, its last block filled with silence, then
        # the next track's pause.
        if data[:len(pcm)] != pcm or data[len(pcm):].strip(b"\0") or len(data) < padded:
            raise StepFailed("track %d read back differs from its source" % (n + 1))


class TwoRecorderSession(ProjectSession):
    """A run of the program whose two recorders hold the blank CD-Rs of `states`."""

    def __init__(self, options, name, states):
        ProjectSession.__init__(self, options, name, states[0])
        self.states = states

    def _write_drives(self):
        path = os.path.join(self.home, "drives.txt")
        with open(path, "w", encoding="utf-8") as drives:
            drives.write(two_recorders(self.states))
        return path


RECORDERS = ("FIRST RECORDER", "SECOND RECORDER")


def two_recorders(states):
    return "".join("drive cd-recorder\nproduct %s\nstate %s\n" % (product, state)
                   for product, state in zip(RECORDERS, states))


def audio_mixed_sources(options):
    folder = fresh_folder(options, "audio-mixed-sources-discs")
    sources = mixed_sources(folder)
    states = []
    for product in RECORDERS:
        states.append(os.path.join(folder, "%s.state" % product.split()[0].lower()))
        run_tool([options["--imagetool"], "medium", "new", "cd-r", states[-1]])
    with TwoRecorderSession(options, "audio-mixed-sources", states) as run:
        window = new_audio_project(run, sources)
        enter_cd_text(run, window, sources)
        # The burn sheet as a new user first sees it: underrun protection on.
        for product in RECORDERS:
            burn_from_window(run, window, product=product, as_opened=True)
        save_as(run, os.path.join(folder, "Mixed Sources.qmaudio"))
        run.end_by_quit()
    pcms = [decoded(source) for source in sources]
    for product, state in zip(RECORDERS, states):
        emulated, env = emulated_drive(options, folder, state)
        # The drive's CD-Text as cd-info reads it (it prints none without its device part).
        info = run_tool(emulated + ["cd-info", "--no-header", "--no-cddb", "-C", "/dev/sr-emu0"],
                        env=env)
        for title, performer in (DISC,) + TRACKS:
            for text in ("TITLE: %s" % title, "PERFORMER: %s" % performer):
                if text not in info:
                    raise StepFailed("cd-info finds no %s on the %s's disc:\n%s"
                                     % (text, product.lower(), info))
        expect_ripped(emulated, env, os.path.join(folder, "ripped " + product.split()[0].lower()),
                      pcms)


class FailingAudioSession(ProjectSession):
    """A run whose single recorder fails every WRITE that reaches block `block`."""

    def __init__(self, options, name, state, block):
        ProjectSession.__init__(self, options, name, state)
        self.block = block

    def _write_drives(self):
        path = ProjectSession._write_drives(self)
        with open(path, "a", encoding="utf-8") as drives:
            drives.write("write-error %d 3/0C/00\n" % self.block)
        return path


# Inside the second track of the three tones.
FAILING_AUDIO_BLOCK = 500


def audio_write_error(options):
    """A write error inside a track of an audio CD: the result's headline, its text naming
    the block and what the disc now is, and the burn log's result line agree with what
    cdrdao finds on the disc."""
    folder = fresh_folder(options, "audio-write-error-discs")
    sources = tones(folder)
    state = blank_cd_r(options, folder)
    with FailingAudioSession(options, "audio-write-error", state, FAILING_AUDIO_BLOCK) as run:
        window = new_audio_project(run, sources)
        choose_recorder(run, window)
        burn = run.wait_for_control("push button", run.text("Burn"), window)
        run.wait_for(lambda: sensitive(burn), "Burn enabled")
        run.press(burn)
        press_burn_disc(run)
        run.wait_for(lambda: label_with(run, run.text("Burn Error")), "the result")
        disc = ("The disc is unfinished and unusable: its session was left open. It cannot be "
                "written again.")
        told = run.wait_for(lambda: label_with(run, disc), "the result naming what the disc holds")
        print("screenshot: %s" % run.screenshot("audio-write-error"))
        if "block %d of the disc" % FAILING_AUDIO_BLOCK not in text_of(told):
            raise StepFailed("the result does not name the failed block: %r" % text_of(told))
        run.press(run.wait_for_control("push button", run.text("OK")))
        log = run.wait_for(lambda: burn_log(run) if disc in burn_log(run) else None,
                           "the burn log naming the disc")
        if not last_result_line(log).startswith("Burn Result: Error(s) Occurred"):
            raise StepFailed("the burn log's result line is not the failure:\n%s" % log)
        run.end_by_quit(dont_save=True)
    # An open session: written, yet without a track any reader can use.
    info = disk_info(options, folder, state)
    for line in ("CD-R empty           : no", "Last Track           : 0"):
        if line not in info:
            raise StepFailed("cdrdao does not find the unfinished disc told:\n%s" % info)


if __name__ == "__main__":
    sys.exit(main({"audio-project": audio_project, "audio-mixed-sources": audio_mixed_sources,
                   "audio-write-error": audio_write_error}))
