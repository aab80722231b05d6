"""End-to-end cases of the left-out alerts of the audio and MP3 windows, each the first adding
of a fresh program, so that its worker is the first to ask for the media module: a drop on the
audio table, a drop on the MP3 window and a folder added through the MP3 window's Add panel,
each holding a damaged sound file of gigabytes (an MP3 frame, then zeros; sparse) and a text
file named as sound. Each alert names both, and each step prints its longest main-thread
stall: the run's stall probe holds the main thread to its budget while the module loads and
the damaged file is read."""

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


def fixture(options, extension):
    """A folder holding a damaged sound file and a text file, both named as `extension`."""
    folder = fresh_folder(options, "left-out-alert-" + extension)
    damaged = os.path.join(folder, "damaged.wav")
    with open(damaged, "wb") as out:
        out.write(FRAME)
        out.truncate(DAMAGED_BYTES)
    notes = os.path.join(folder, "notes." + extension)
    with open(notes, "w", encoding="utf-8") as out:
        out.write("Words, not sound.\n")
    return folder, [damaged, notes]


def audio_drop(options):
    folder, files = fixture(options, "wav")
    with Session(options["--app"], options["--artifacts"], "left-out-audio-drop") as run:
        window = new_window(run, "Audio CD String", "Add Tracks", "the audio project window")
        table = run.wait_for_control("table", run.text("Audio Layout Tab"), window)
        with run.measured_step("audio drop named"):
            drop_files(run, files, table)
            expect_alert_naming(run, "Invalid Audio Track(s)", files, "audio-drop-left-out")
        run.end_by_quit(dont_save=True)


def mp3_drop(options):
    folder, files = fixture(options, "mp3")
    with Session(options["--app"], options["--artifacts"], "left-out-mp3-drop") as run:
        window = new_window(run, "MP3 CD String", "Add", "the MP3 project window")
        with run.measured_step("MP3 drop named"):
            drop_files(run, files, root_row(run, window))
            expect_alert_naming(run, "Invalid Audio Track(s)", files, "mp3-drop-left-out")
        run.end_by_quit(dont_save=True)


def mp3_add_folder(options):
    folder, files = fixture(options, "mp3")
    with Session(options["--app"], options["--artifacts"], "left-out-mp3-add-folder") as run:
        window = new_window(run, "MP3 CD String", "Add", "the MP3 project window")
        with run.measured_step("MP3 Add... of a folder named"):
            add_through_panel(run, window, folder)
            expect_alert_naming(run, "Invalid Audio Track(s)", files, "mp3-add-left-out")
        run.end_by_quit(dont_save=True)


def left_out_alerts(options):
    audio_drop(options)
    mp3_drop(options)
    mp3_add_folder(options)


if __name__ == "__main__":
    sys.exit(main({"left-out-alerts": left_out_alerts}))
