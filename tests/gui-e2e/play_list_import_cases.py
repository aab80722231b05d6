"""End-to-end case of File > Import Playlist...: what is no play-list file (a pipe without a
writer, links to endless devices, a file past the limit, a text that is no export) gets an
alert naming it, at once and unread, as does a list of a kind not read (M3U); a list whose
entries are a folder, a pipe, a device and a file that is not there beside two songs and an
M4A file makes three tracks in the list's order and names the four by their paths; a long list of 650,000 rows and a list holding one name of 60 million characters open
as audio projects of 99 tracks with names a disc can hold, in bounded memory. Every file stays
as it was, and the program goes on working."""

import hashlib
import os
import shutil
import stat
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from burn_cases import run_tool  # noqa: E402
from project_steps import type_path_into_panel, window_offering  # noqa: E402
from quillmar_e2e import Session, StepFailed, main  # noqa: E402

LARGEST_PLAY_LIST = 64 << 20
LONGEST_TRACK_NAME = 255


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as data:
        for piece in iter(lambda: data.read(1 << 20), b""):
            digest.update(piece)
    return digest.hexdigest()


def write_list(path, rows):
    """A text export: a header, then `rows` (name, location) pairs, each line ended by a CR."""
    with open(path, "wb") as out:
        out.write(b"Name\tArtist\tLocation\r")
        for name, location in rows:
            out.write(name + b"\tSomeone\t" + location.encode() + b"\r")


def import_list(run, path):
    run.choose_menu_item(run.text("File Menu"), run.text("Import Playlist Menu Item"))
    type_path_into_panel(run, "Open", path)


def expect_alert_naming(run, path, picture=None):
    name = os.path.basename(path)
    alert = run.wait_for(lambda: next((alert for alert in run.find_all("alert")
                                       if path in alert.description or any(
                                           path in node.name for node in run._walk(alert))),
                                      None), "the alert naming %s" % name)
    if picture:
        print("screenshot: %s" % run.screenshot(picture))
    run.press(run.wait_for_control("push button", run.text("OK"), alert))
    run.wait_for(lambda: not any(path in node.name for alert in run.find_all("alert")
                                 for node in run._walk(alert)), "the alert about %s closed" % name)


def track_rows(run, window):
    table = run.wait_for_control("table", run.text("Audio Layout Tab"), window)
    return table.queryTable()


def peak_megabytes(run):
    with open("/proc/%d/status" % run.process.pid, encoding="utf-8") as status:
        return next(int(line.split()[1]) for line in status
                    if line.startswith("VmHWM:")) // 1024


def play_list_import(options):
    folder = tempfile.mkdtemp(prefix="quillmar-play-list-import-")
    try:
        tone = os.path.join(folder, "tone.wav")
        run_tool(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "1",
                  "sine", "440", "vol", "0.4"])
        hostile = {os.path.join(folder, "Pipe.txt"): "pipe",
                   os.path.join(folder, "Zero.txt"): "/dev/zero",
                   os.path.join(folder, "Noise.xml"): "/dev/urandom",
                   os.path.join(folder, "Huge.txt"): "past the limit",
                   os.path.join(folder, "Notes.txt"): "no play list",
                   os.path.join(folder, "Songs.m3u"): "no play list"}
        for path, kind in hostile.items():
            if kind == "pipe":
                os.mkfifo(path)
            elif kind.startswith("/dev/"):
                os.symlink(kind, path)
            elif kind == "no play list":
                with open(path, "wb") as out:
                    out.write(b"Shopping\rbread\r")
            else:
                with open(path, "wb") as out:
                    out.write(b"Name\tLocation\r")
                os.truncate(path, LARGEST_PLAY_LIST + 1)
        # 650,000 rows, about 40 MB: only the first 99 are ever decoded.
        rows = os.path.join(folder, "Rows.txt")
        write_list(rows, ((b"Track %d" % n, tone) for n in range(650000)))
        # One name of 60 million characters, then tracks: 63 MB.
        long_name = os.path.join(folder, "Long Name.txt")
        write_list(long_name, [(b"L" * 60000000, tone)] + [(b"Short %d" % n, tone)
                                                            for n in range(3)])
        # Entries that are a folder, a pipe, a device and a file that is not there around two
        # songs and an M4A file, which converts and keeps its place.
        not_files = [os.path.join(folder, "Album"), os.path.join(folder, "Entry Pipe"),
                     "/dev/null", os.path.join(folder, "Gone.wav")]
        os.mkdir(not_files[0])
        os.mkfifo(not_files[1])
        tune = os.path.join(folder, "Tune.m4a")
        run_tool(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1",
                  "-c:a", "aac", tune])
        mixed = os.path.join(folder, "Mixed.txt")
        write_list(mixed, [(b"Folder", not_files[0]), (b"Song", tone), (b"Pipe", not_files[1]),
                           (b"Tune", tune), (b"Device", not_files[2]), (b"Gone", not_files[3]),
                           (b"Later", tone)])
        sizes = {path: os.path.getsize(path) for path in (rows, long_name)}
        if not LARGEST_PLAY_LIST * 0.6 < sizes[rows] < LARGEST_PLAY_LIST or \
                not sizes[long_name] < LARGEST_PLAY_LIST:
            raise StepFailed("the lists are not the sizes meant: %s" % sizes)
        digests = {path: sha256(path) for path in (rows, long_name, tone)}
        huge = next(path for path, kind in hostile.items() if kind == "past the limit")
        digests[huge] = sha256(huge)

        with Session(options["--app"], options["--artifacts"], "play-list-import") as run:
            run.wait_for_window(run.text("New Project Title"))
            print("peak resident memory at the start: %d MB" % peak_megabytes(run))
            for n, path in enumerate(hostile):
                with run.measured_step("import of %s" % os.path.basename(path)):
                    import_list(run, path)
                    expect_alert_naming(run, path, "refused" if n == 0 else None)

            with run.measured_step("import of the long list"):
                import_list(run, rows)
                window = window_offering(run, "push button", run.text("Add Tracks"),
                                         "the audio project of the long list")
                table = track_rows(run, window)
                run.wait_for(lambda: table.nRows == 99, "99 track rows")
            if table.getAccessibleAt(0, 1).name != "Track 0":
                raise StepFailed("the first track is \"%s\"" % table.getAccessibleAt(0, 1).name)
            print("screenshot: %s" % run.screenshot("long-list"))
            print("peak resident memory after the long list: %d MB" % peak_megabytes(run))
            # The rows past the 99th are named in one alert: ten of them, the rest counted.
            past = 650000 - 99
            counted = "%d more" % (past - 10)

            def past_alert():
                return next((alert for alert in run.find_all("alert")
                             if any(counted in node.name for node in run._walk(alert))), None)
            alert = run.wait_for(past_alert, "the alert naming the rows past the 99th")
            named = "\n".join(node.name for node in run._walk(alert))
            if named.count(tone) < 10:
                raise StepFailed("the rows past the 99th are told as:\n%s" % named)
            run.press(run.wait_for_control("push button", run.text("OK"), alert))
            run.wait_for(lambda: past_alert() is None,
                         "the alert about the rows past the 99th closed")

            # Each import opens a project of its own.
            first_title = window.name
            with run.measured_step("import of the list with a long name"):
                import_list(run, long_name)
                window = run.wait_for(
                    lambda: next((frame for frame in run.find_all("frame")
                                  if frame.name != first_title and
                                  run.find("push button", run.text("Add Tracks"), frame)),
                                 None), "the audio project of the list with a long name")
                table = track_rows(run, window)
                run.wait_for(lambda: table.nRows == 4, "four track rows")
            title = table.getAccessibleAt(0, 1).name
            if not title.startswith("L") or len(title) > LONGEST_TRACK_NAME:
                raise StepFailed("the long name shows as %d characters" % len(title))
            print("screenshot: %s" % run.screenshot("long-name"))
            peak = peak_megabytes(run)
            print("peak resident memory after the long name: %d MB" % peak)
            if peak > 1024:
                raise StepFailed("the program grew to %d MB" % peak)

            # Only the song becomes a track; the other entries are named in one alert.
            titles = {first_title, window.name}
            with run.measured_step("import of the mixed list"):
                import_list(run, mixed)
                window = run.wait_for(
                    lambda: next((frame for frame in run.find_all("frame")
                                  if frame.name not in titles and
                                  run.find("push button", run.text("Add Tracks"), frame)),
                                 None), "the audio project of the mixed list")
                alert = run.wait_for(lambda: run.find("alert", root=window) or next(
                    (alert for alert in run.find_all("alert")
                     if any(not_files[0] in node.name for node in run._walk(alert))), None),
                    "the alert naming the entries left out")
            named = "\n".join(node.name for node in run._walk(alert))
            unnamed = [path for path in not_files if path not in named or "/" + path in named]
            if unnamed:
                raise StepFailed("the alert does not name %s by its path:\n%s" % (unnamed, named))
            print("screenshot: %s" % run.screenshot("entries-left-out"))
            run.press(run.wait_for_control("push button", run.text("OK"), alert))
            table = track_rows(run, window)
            run.wait_for(lambda: table.nRows == 3, "three track rows")
            titles = [table.getAccessibleAt(row, 1).name for row in range(3)]
            if titles[0] != "Song" or not titles[1].startswith("Tune") or titles[2] != "Later":
                raise StepFailed("the tracks came in the order %s" % titles)
            run.end_by_quit(dont_save=True)

        for path, kind in hostile.items():
            if kind == "pipe" and not stat.S_ISFIFO(os.lstat(path).st_mode):
                raise StepFailed("the pipe was replaced")
            if kind.startswith("/dev/") and os.readlink(path) != kind:
                raise StepFailed("the link to %s was replaced" % kind)
        for path, digest in digests.items():
            if sha256(path) != digest:
                raise StepFailed("%s was changed" % path)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main({"play-list-import": play_list_import}))
