"""End-to-end cases of the disc windows on emulated recorders whose discs live in state files:
a rewritable disc erased from the disc information window (by Start Erase, and by Return),
and an audio CD with CD-Text shown in its track table and CD-Text sheet."""

import math
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from quillmar_e2e import Session, StepFailed, main  # noqa: E402
import quillmar_e2e  # noqa: E402

AUDIO_TRACKS = 12
SECONDS_PER_TRACK = 2


class DiscSession(Session):
    """A run whose single recorder holds the disc of one state file."""

    def __init__(self, options, name, state):
        super().__init__(options["--app"], options["--artifacts"], name)
        self.state = state

    def _write_drives(self):
        path = os.path.join(self.home, "drives.txt")
        with open(path, "w", encoding="utf-8") as drives:
            drives.write("drive cd-recorder\nstate %s\n" % self.state)
        return path


def imagetool(options, *arguments):
    run = subprocess.run([options["--imagetool"]] + list(arguments), capture_output=True,
                         text=True, timeout=quillmar_e2e.remaining())
    if run.returncode != 0:
        raise StepFailed("imagetool %s: %s" % (" ".join(arguments), run.stderr))


def written_cd_rw(options, folder):
    tree = os.path.join(folder, "tree")
    os.makedirs(tree, exist_ok=True)
    with open(os.path.join(tree, "notes.txt"), "w", encoding="utf-8") as notes:
        notes.write("a file on a rewritable disc\n")
    state = os.path.join(folder, "cd-rw.state")
    imagetool(options, "medium", "new", "cd-rw", state)
    imagetool(options, "burn", "--format", "256", tree, "--to", "state:" + state)
    return state


# The first track's title is beyond ASCII: the toc, as cdrdao's, holds it in ISO 8859-1.
FIRST_TITLE = "Tone 1 \u00dcn\u00ef"


def audio_cd_with_cd_text(folder):
    """Twelve tones in one bin file and a toc that gives the disc and each track a title."""
    frames = 44100 * SECONDS_PER_TRACK
    with open(os.path.join(folder, "tones.bin"), "wb") as tones:
        for track in range(AUDIO_TRACKS):
            step = 2 * math.pi * (220 + 40 * track) / 44100
            tones.write(b"".join(struct.pack("<hh", int(8000 * math.sin(step * i)),
                                             int(8000 * math.sin(step * i)))
                                 for i in range(frames)))
    lines = ["CD_DA", "CD_TEXT {", "  LANGUAGE_MAP { 0 : EN }",
             '  LANGUAGE 0 { TITLE "Twelve Tones" PERFORMER "The Oscillators" }', "}"]
    for track in range(AUDIO_TRACKS):
        lines += ["TRACK AUDIO",
                  'CD_TEXT { LANGUAGE 0 { TITLE "%s" PERFORMER "The Oscillators" } }'
                  % (FIRST_TITLE if track == 0 else "Tone %d" % (track + 1)),
                  'FILE "tones.bin" 00:%02d:00 00:%02d:00' % (track * SECONDS_PER_TRACK,
                                                             SECONDS_PER_TRACK)]
    toc = os.path.join(folder, "tones.toc")
    with open(toc, "w", encoding="latin-1") as out:
        out.write("\n".join(lines) + "\n")
    return toc


def open_disc_information(run):
    run.choose_menu_item(run.text("Recorder Menu"), run.text("Disc Information Menu Item"))
    return run.wait_for_window(run.text("Disc Info Title"))


def fact(run, window, caption_key):
    """The value beside a caption of the disc information window, as a screen reader finds it:
    named by its caption (without the colon), labelled by the caption, its value its text."""
    caption = run.text(caption_key)
    value = run.wait_for_control("label", caption.rstrip(":"), window)
    labels = [relation.getTarget(i)
              for relation in value.getRelationSet()
              if relation.getRelationType() == quillmar_e2e.pyatspi.RELATION_LABELLED_BY
              for i in range(relation.getNTargets())]
    if not any(label.name == caption for label in labels):
        raise StepFailed("\"%s\" is not labelled by its caption: %r"
                         % (value.name, [label.name for label in labels]))
    return value.queryText().getText(0, -1)


def wait_for_fact(run, window, caption_key, wanted):
    run.wait_for(lambda: fact(run, window, caption_key) == wanted,
                 "%s %s" % (run.text(caption_key), wanted))


def erase(options, case="erase", start=None):
    """`start` starts the erase in the dialog; by default a press of Start Erase."""
    folder = os.path.join(options["--artifacts"], case + "-discs")
    os.makedirs(folder, exist_ok=True)
    state = written_cd_rw(options, folder)
    with DiscSession(options, case, state) as run:
        run.wait_for_window(run.text("New Project Title"))
        info = open_disc_information(run)
        wait_for_fact(run, info, "Disc Status Label", run.text("Appendable Disc"))
        wait_for_fact(run, info, "Rewritable Label", run.text("Yes String"))
        run.press(run.wait_for_control("push button", run.text("Erase"), info))
        dialog = run.wait_for_window(run.text("Erase Title"))
        run.wait_for_control("radio button", run.text("Quick Erase"), dialog)
        print("screenshot: %s" % run.screenshot(case + "-dialog"))
        if start is None:
            run.press(run.wait_for_control("push button", run.text("Start Erase"), dialog))
        else:
            start(run, dialog)
        progress = run.wait_for_window(run.text("Erase Progress Title"))
        run.wait_for_control("label", run.text("Quick Erase"), progress)
        # The completion sheet: the first done test comes ten seconds after the start.
        done = run.wait_for_control("push button", run.text("OK"))
        message = run.wait_for(
            lambda: next((label for label in run.find_all("label")
                          if label.name.startswith(run.text("Erase Completed"))), None),
            "the completion message")
        if "Time Elapsed: " not in message.name:
            raise StepFailed("the completion message lacks the time: %r" % message.name)
        print("screenshot: %s" % run.screenshot(case + "-complete"))
        run.press(done)
        run.wait_until_gone("push button", run.text("OK"))
        # The disc was ejected: the window says the tray is open.
        wait_for_fact(run, info, "Disc Type Label", run.text("Tray Opened"))
        run.end_by_quit()
    with open(state, encoding="utf-8") as saved:
        text = saved.read()
    exported = os.path.join(folder, "export")
    imagetool(options, "medium", "export", state, exported)
    if os.path.exists(os.path.join(exported, "disc.iso")):
        raise StepFailed("the erased disc still exports data:\n" + text)


def return_pressed(run, dialog):
    """Return, as a person starts the erase from the keyboard, with the dialog in front."""
    run.wait_for(lambda: dialog.getState().contains(quillmar_e2e.pyatspi.STATE_ACTIVE),
                 "the erase dialog active")
    run.key("Return")


def erase_by_return(options):
    erase(options, "erase-by-return", return_pressed)


def disc_info(options):
    folder = os.path.join(options["--artifacts"], "disc-info-discs")
    os.makedirs(folder, exist_ok=True)
    state = os.path.join(folder, "audio.state")
    imagetool(options, "medium", "import", audio_cd_with_cd_text(folder), state)
    with DiscSession(options, "disc-info", state) as run:
        run.wait_for_window(run.text("New Project Title"))
        info = open_disc_information(run)
        wait_for_fact(run, info, "Disc Type Label", run.text("Audio Disc"))
        wait_for_fact(run, info, "Tracks Label", str(AUDIO_TRACKS))
        table = run.wait_for_control("table", run.text("Tracks Label"), info)
        run.wait_for(lambda: table.queryTable().nRows == AUDIO_TRACKS, "twelve track rows")
        run.wait_for(lambda: any(cell.name == "00:02:00" for cell in run._walk(table)),
                     "the first track's start 00:02:00")
        print("screenshot: %s" % run.screenshot("disc-information"))
        run.press(run.wait_for_control("push button", run.text("CD-Text"), info))
        sheet = run.wait_for_window(run.text("CD-Text Title"))
        run.wait_for(lambda: any(cell.name == "Tone 12" for cell in run._walk(sheet)),
                     "the title of track 12 in the CD-Text sheet")
        run.wait_for(lambda: any(cell.name == FIRST_TITLE for cell in run._walk(sheet)),
                     "the title of track 1, in ISO 8859-1 on the disc")
        print("screenshot: %s" % run.screenshot("cd-text"))
        run.press(run.wait_for_control("push button", run.text("OK")))
        run.wait_until_gone("push button", run.text("OK"))
        run.end_by_quit()


if __name__ == "__main__":
    sys.exit(main({"erase": erase, "erase-by-return": erase_by_return, "disc-info": disc_info}))
