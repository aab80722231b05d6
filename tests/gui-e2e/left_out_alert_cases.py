"""End-to-end case of the left-out alerts of the audio and MP3 windows in one run: a drop on
the MP3 window of a text file named as MP3 (the program's first adding, which decodes nothing),
then a drop on a second MP3 window, a folder added through a third one's Add panel and a drop
on the audio table, each holding damaged sound files of gigabytes (sparse: an MP3 frame, then
zeros; a RIFF header of no chunk names, then zeros; on the MP3 windows two seconds of MP3
frames, then zeros, which would be burnt as they are) and a text file named as sound. Each
alert names them all, and each step prints its longest main-thread stall: the run's stall
probe holds the main thread to its budget while the module loads and the damaged files are
read."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from burn_cases import fresh_folder  # noqa: E402
from drop_order_cases import expect_alert_naming, new_window  # noqa: E402
from file_drop import drop_files  # noqa: E402
from large_adding_cases import root_row  # noqa: E402
from project_steps import add_through_panel  # noqa: E402
from quillmar_e2e import Session, main  # noqa: E402

# An MP3 frame header and a silent frame, then zeros: 4,000,000,000 bytes, a hole on disc.
FRAME = b"\xff\xfb\x90\x00" + bytes(413)
DAMAGED_BYTES = 4000000000
# "RIFF", a size of the whole file and "WAVE", then no chunk of a name.
RIFF = b"RIFF\xf0\xff\xff\xffWAVE"
# Two seconds of silent frames.
SONG = FRAME * 77


def damaged(folder, name, head):
    """A file of `head`, then zeros to DAMAGED_BYTES."""
    path = os.path.join(folder, name)
    with open(path, "wb") as out:
        out.write(head)
        out.truncate(DAMAGED_BYTES)
    return path


def fixture(options, name):
    """A folder holding a damaged sound file and a text file named as `name`'s kind."""
    folder = fresh_folder(options, "left-out-alert-" + name)
    extension = name.split("-")[0]
    files = [damaged(folder, "damaged.wav", FRAME), damaged(folder, "riff.wav", RIFF)]
    if extension == "mp3":
        files.append(damaged(folder, "song.mp3", SONG))
    notes = os.path.join(folder, "notes." + extension)
    with open(notes, "w", encoding="utf-8") as out:
        out.write("Words, not sound.\n")
    return folder, files + [notes]


def mp3_drop(run, files, step, what):
    window = new_window(run, "MP3 CD String", "Add", what)
    with run.measured_step(step):
        drop_files(run, files, root_row(run, window))
        expect_alert_naming(run, "Invalid Audio Track(s)", files, step.replace(" ", "-"))


def mp3_add_folder(run, folder, files):
    window = new_window(run, "MP3 CD String", "Add", "the third MP3 project window")
    with run.measured_step("MP3 Add... of a folder named"):
        add_through_panel(run, window, folder)
        expect_alert_naming(run, "Invalid Audio Track(s)", files, "mp3-add-left-out")


def audio_drop(run, files):
    window = new_window(run, "Audio CD String", "Add Tracks", "the audio project window")
    table = run.wait_for_control("table", run.text("Audio Layout Tab"), window)
    with run.measured_step("audio drop named"):
        drop_files(run, files, table)
        expect_alert_naming(run, "Invalid Audio Track(s)", files, "audio-drop-left-out")


def left_out_alerts(options):
    """The first drop leaves out a file for what its name and first bytes say, with nothing to
    decode: no worker has asked for the media module when its alert is made."""
    _, mp3_files = fixture(options, "mp3")
    folder, folder_files = fixture(options, "mp3-folder")
    _, wav_files = fixture(options, "wav")
    with Session(options["--app"], options["--artifacts"], "left-out-alerts") as run:
        mp3_drop(run, mp3_files[-1:], "MP3 drop of text named",
                 "the first MP3 project window")
        mp3_drop(run, mp3_files, "MP3 drop named", "the second MP3 project window")
        mp3_add_folder(run, folder, folder_files)
        audio_drop(run, wav_files)
        run.end_by_quit(dont_save=True)


if __name__ == "__main__":
    sys.exit(main({"left-out-alerts": left_out_alerts}))
