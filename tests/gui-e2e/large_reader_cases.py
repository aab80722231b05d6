"""Project files past what a window keeps, each opened on the command line: data, audio, MP3
and copy projects past the item cap, at it, of identical records, of millions of tiny records
just under the largest document the program opens, and one past it; a multiple copy naming
millions of recorders. Each run says whether the
file was refused (and why) or opened, with what alert, how many files the window kept and the
first and last of them (read back from a Save As), and its peak memory; the stall probe holds the main thread within the budget throughout.
A start after a killed run that left a million temporary files is measured alike: the time
until its window shows and until the files are gone.
Run at full size in the release build by bench/project_reader_bench.sh, which prints the rows
as a table; the files are written once into the artifacts folder."""

import base64
import os
import plistlib
import struct
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from burn_cases import text_of  # noqa: E402
from large_adding_cases import open_and_scroll  # noqa: E402
from large_project_cases import record  # noqa: E402
from project_steps import save_as  # noqa: E402
from quillmar_e2e import Session, StepFailed, main  # noqa: E402

ITEM_CAP = 1 << 20
AUDIO_TRACKS = 99
# The largest document the program opens (bytes).
DOCUMENT_LIMIT = 500_000_000
# Base64 as a property list writes it: 4 characters for 3 bytes, in lines of 76.
PLIST_GROWTH = 4 / 3 * 77 / 76
# How long an expected alert is waited for once the window shows what it kept.
ALERT_WAIT = 60
# The records read as a block at a time.
CHUNK_RECORDS = 57 * 1000


def files(count, identical=False, ext="", source_ext=None):
    """The records of `count` files under the disc's root: f0000000, f0000001, ... (with
    `ext`; numbered so that the outline's order by name is theirs) at /n/f0000000, ... (with
    `source_ext` when given: a file the MP3 window encodes); or all "a" at /a."""
    for index in range(count):
        title = "a" if identical else "f%07d%s" % (index, ext)
        source = title if source_ext is None else "f%07d%s" % (index, source_ext)
        yield record(title, "/" + title if identical else "/n/" + source, False, 0)


def tree(count, folder="All", **kind):
    """A tree block: the disc's root, open, holding one closed folder `folder` of `count`
    files."""
    yield record("Disc", "-", True, 0, expanded=True)
    yield record(folder, "/n", True, 0)
    for item in files(count, **kind):
        # Each file's parent is the folder, the second record.
        yield item[:16] + struct.pack(">I", 1) + item[20:]


def flat(count):
    """A tree block: the disc's root, open, holding `count` files itself; its window opens on
    all of them."""
    yield record("Disc", "-", True, 0, expanded=True)
    yield from files(count)


def tiny_count(blocks, record_bytes, margin=2_000_000):
    """How many records of `record_bytes` fit `blocks` blocks in a file just under the limit."""
    return int((DOCUMENT_LIMIT - margin) / PLIST_GROWTH / record_bytes / blocks)


def write_base64(out, records):
    """`records` as a property list's base64 data, written a chunk at a time: each chunk
    whole lines of 57 bytes, so that only the end is padded."""
    pending = []
    for item in records:
        pending.append(item)
        if len(pending) == CHUNK_RECORDS:
            block = b"".join(pending)
            whole = len(block) // 57 * 57
            out.write(base64.encodebytes(block[:whole]))
            pending = [block[whole:]]
    out.write(base64.encodebytes(b"".join(pending)))


def write_project(path, tree_block=None, list_block=None, padding=0):
    """A project file streamed out as the program writes one; `padding` bytes of a key no
    kind reads make a file past the document limit."""
    if os.path.exists(path):
        return
    partial = path + ".partial"
    with open(partial, "wb") as out:
        out.write(b'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n'
                  b"<key>Signature</key><string>VYR PYQ 9988</string>\n"
                  b"<key>Data File Format</key><integer>514</integer>\n")
        for key, block in (("FSTree Map", tree_block), ("FSList Map", list_block)):
            if block is not None:
                out.write(b"<key>%s</key>\n<data>\n" % key.encode())
                write_base64(out, block)
                out.write(b"</data>\n")
        if padding:
            out.write(b"<key>Padding</key>\n<data>\n")
            write_base64(out, (b"\0" * 57 * 1000 for _ in range(padding // 77_000 + 1)))
            out.write(b"</data>\n")
        out.write(b"</dict>\n</plist>\n")
    os.rename(partial, path)


def write_recorders_project(path, count):
    """A multiple copy project naming `count` recorders, as the program lays a list out; its
    source an image file beside it, so that the window asks for none."""
    if os.path.exists(path):
        return
    source = os.path.splitext(path)[0] + ".iso"
    with open(source, "wb") as image:
        image.write(b"\0" * 2048 * 32)
    partial = path + ".partial"
    with open(partial, "wb") as out:
        out.write(b'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n'
                  b"\t<key>Source Path</key>\n\t<string>%s</string>\n"
                  b"\t<key>Destination Recorders</key>\n\t<array>\n" % source.encode())
        for index in range(count):
            out.write(b"\t\t<dict>\n\t\t\t<key>Model</key>\n\t\t\t<string>CD-RW %d</string>\n"
                      b"\t\t\t<key>Place</key>\n\t\t\t<string>scsi-%d:0:0:0</string>\n"
                      b"\t\t\t<key>Vendor</key>\n\t\t\t<string>QM</string>\n"
                      b"\t\t\t<key>Version</key>\n\t\t\t<string>1.0</string>\n\t\t</dict>\n"
                      % (index, index))
        out.write(b"\t</array>\n\t<key>Signature</key>\n\t<string>VYR PYQ 9988</string>\n"
                  b"</dict>\n</plist>\n")
    os.rename(partial, path)


# Multiple copies by the recorders they name.
RECORDER_CASES = {"multicopy-recorders": 2_000_000}

# Tiny records: "f" and 7 digits, at "/n/" and the title; 59 bytes of header.
TINY_RECORD = 59 + 8 + 11
IDENTICAL_RECORD = 59 + 1 + 2
# The files a tree keeps at the cap: its folder is an item too.
CAP_FILES = ITEM_CAP - 1


def kept(count, ext=""):
    """What a block keeps of its files: how many, the first and the last."""
    return (count, "f%07d%s" % (0, ext), "f%07d%s" % (count - 1, ext))


# Each case: the extension, the file's blocks (made lazily), the window that opens (None for a
# refused file), what a Save As of it then holds of the tree's files and of the list's
# (see kept(); None: not looked at) and the title key of the alert expected (None: none).
CASES = {
    "data-past-cap": (".qmdata", lambda: (tree(3_000_000), None), "data", kept(CAP_FILES),
                      None, "Name Clash Title"),
    "data-at-cap": (".qmdata", lambda: (tree(CAP_FILES), None), "data", kept(CAP_FILES),
                    None, None),
    "data-at-cap-open": (".qmdata", lambda: (tree(CAP_FILES, folder="Files"), None), "data",
                         kept(CAP_FILES), None, None),
    "data-at-cap-flat": (".qmdata", lambda: (flat(CAP_FILES), None), "data", kept(CAP_FILES),
                         None, None),
    "data-identical": (".qmdata",
                       lambda: (tree(tiny_count(1, IDENTICAL_RECORD), identical=True), None),
                       "data", (1, "a", "a"), None, "Name Clash Title"),
    "data-tiny": (".qmdata", lambda: (tree(tiny_count(1, TINY_RECORD)), None), "data",
                  kept(CAP_FILES), None, "Name Clash Title"),
    "data-past-limit": (".qmdata", lambda: (tree(1000), None), None, None, None, None),
    "audio-past-tracks": (".qmaudio", lambda: (None, files(3_000_000)), "audio", None,
                          kept(AUDIO_TRACKS), "Too Many Tracks Title"),
    "audio-at-tracks": (".qmaudio", lambda: (None, files(AUDIO_TRACKS)), "audio", None,
                        kept(AUDIO_TRACKS), None),
    "mp3-20000": (".qmmp3", lambda: (tree(20_000, ext=".mp3"), files(20_000, ext=".mp3")),
                  "mp3", kept(20_000, ".mp3"), None, None),
    "mp3-at-cap": (".qmmp3", lambda: (tree(CAP_FILES, ext=".mp3"),
                                      files(CAP_FILES, ext=".mp3")),
                   "mp3", kept(CAP_FILES, ".mp3"), None, None),
    "mp3-tiny": (".qmmp3", lambda: (tree(tiny_count(2, TINY_RECORD + 8), ext=".mp3"),
                                    files(tiny_count(2, TINY_RECORD + 8), ext=".mp3")),
                 "mp3", kept(CAP_FILES, ".mp3"), None, "Name Clash Title"),
    "mp3-tree-past-cap": (".qmmp3", lambda: (tree(3_000_000, ext=".mp3"),
                                             files(CAP_FILES, ext=".mp3")),
                          "mp3", kept(CAP_FILES, ".mp3"), kept(CAP_FILES, ".mp3"),
                          "Name Clash Title"),
    "mp3-list-past-cap": (".qmmp3", lambda: (tree(CAP_FILES, ext=".mp3"),
                                             files(3_000_000, ext=".mp3")),
                          "mp3", kept(CAP_FILES, ".mp3"), kept(CAP_FILES, ".mp3"),
                          "Name Clash Title"),
    # Sound files to encode, as a saved project of them holds them: titled as their MP3s.
    "mp3-encoded-past-cap": (".qmmp3", lambda: (tree(3_000_000, ext=".mp3", source_ext=".wav"),
                                                files(CAP_FILES, ext=".mp3", source_ext=".wav")),
                             "mp3", kept(CAP_FILES, ".mp3"), kept(CAP_FILES, ".mp3"),
                             "Name Clash Title"),
    # The peer of the MP3 window: the picture window opens the very same blocks.
    "picture-tree-past-cap": (".qmpicture", lambda: (tree(3_000_000, ext=".mp3"),
                                                     files(CAP_FILES, ext=".mp3")),
                              "picture", kept(CAP_FILES, ".mp3"), None, "Name Clash Title"),
    "copy-tiny": (".cdcp", lambda: (tree(tiny_count(2, TINY_RECORD)),
                                    files(tiny_count(2, TINY_RECORD))),
                  "copy", None, None, None),
    "multicopy-recorders": (".qmmulticopy", lambda: (None, None), "multicopy", None, None,
                            "Recorders Left Out Title"),
}


# Cases whose window then opens a folder row, as a person does: the row's title and its files.
OPENED_FOLDERS = {"data-at-cap-open": ("Files", CAP_FILES)}


def saved_files(path):
    """Of each block of the project at `path`: how many files it holds, the first and the
    last of them by name."""
    with open(path, "rb") as source:
        project = plistlib.load(source)
    found = {}
    for key in ("FSTree Map", "FSList Map"):
        block, titles, at = project.get(key, b""), [], 0
        while at + 59 <= len(block):
            length, title, path_length, folder = struct.unpack(">HHHH", block[at + 6:at + 14])
            if not folder:
                titles.append(block[at + 59:at + 59 + title].decode())
            at += length
        if titles:
            found[key] = (len(titles), min(titles), max(titles))
    return found


def project_file(options, case):
    folder = os.path.join(options["--artifacts"], "reader-files")
    os.makedirs(folder, exist_ok=True)
    ext, blocks, *_ = CASES[case]
    path = os.path.join(folder, case + ext)
    started = time.monotonic()
    if case in RECORDER_CASES:
        write_recorders_project(path, RECORDER_CASES[case])
    else:
        tree_block, list_block = blocks()
        write_project(path, tree_block, list_block,
                      padding=DOCUMENT_LIMIT if case == "data-past-limit" else 0)
    print("file: %s, %.1f MB (made in %.0f s)" % (path, os.path.getsize(path) / 1e6,
                                                 time.monotonic() - started))
    return path


def shallow(node, roles, depth=0):
    """The nodes of `roles` under `node`, never walking into a table: a table of a million
    rows has as many children, which the accessibility bus would take minutes to list."""
    if node is None or depth > 40:
        return
    role = node.getRoleName()
    if role in roles:
        yield node
    if role in ("table", "tree table", "tree"):
        return
    for index in range(node.childCount):
        yield from shallow(node.getChildAtIndex(index), roles, depth + 1)


def shallow_find(run, role, name=None, root=None):
    return next((node for node in shallow(root or run.application, (role,))
                 if name is None or node.name == name), None)


def alert_now(run):
    alert = shallow_find(run, "alert")
    if alert is None:
        return None
    text = " ".join([alert.name, alert.description] +
                    [text_of(node) or "" for node in shallow(alert, ("label",))])
    return alert, re.sub(r"\s+", " ", text).strip()


def quit_answering(run):
    """Quits through the File menu (after a panel no window may have the keyboard),
    answering Don't Save where asked; the program must exit with 0."""
    run.choose_menu_item(run.text("File Menu"), run.text("Quit Menu Item"))

    def ended():
        if run.process.poll() is not None:
            return True
        button = shallow_find(run, "push button", "Don't Save")
        if button is not None:
            run.press(button)
        return run.process.poll() is not None

    run.wait_for(ended, "the program to quit")
    if run.process.returncode != 0:
        raise StepFailed("the program quit with status %d" % run.process.returncode)


def peak_kib(timing):
    with open(timing, encoding="utf-8") as report:
        return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", report.read())[1])


def open_project(options):
    """Opens the case's file from the command line under /usr/bin/time and reports what it
    showed; fails where the window kept other items or told other than expected."""
    case = options["--case"]
    path = project_file(options, case)
    timing = os.path.join(options["--artifacts"], case + ".time")
    seen = {"told": "-", "kept": {}, "seconds": 0.0}
    try:
        with Session("/usr/bin/time", options["--artifacts"], case,
                     ["-v", "-o", timing, options["--app"], path]) as run:
            see(run, case, seen)
    finally:
        # Printed whatever the stall probe found: the bench tabulates its figure beside.
        if os.path.exists(timing) and os.path.getsize(timing):
            peak = peak_kib(timing)
            items = sum(count for count, _, _ in seen["kept"].values())
            told = seen["told"] if len(seen["told"]) <= 200 else seen["told"][:200] + "..."
            print("row: %s | %.1f MB | %s | %s | %.1f s | %d MB | %s" % (
                case, os.path.getsize(path) / 1e6, told,
                "; ".join("%s: %d, %s..%s" % ((key.split()[0],) + files)
                          for key, files in seen["kept"].items()) or "-",
                seen["seconds"], peak // 1024,
                "%.0f B" % (peak * 1024 / items) if items else "-"))


def see(run, case, seen):
    """What the window of `case` kept and told, into `seen`: the alert closed, the project
    saved under a new name and read back; then quits."""
    ext, _, window_kind, tree_kept, list_kept, alert_key = CASES[case]
    expected_alert = run.text(alert_key) if alert_key else None
    if window_kind is None:
        alert, seen["told"] = run.wait_for(lambda: alert_now(run), "the refusal")
    else:
        window = run.wait_for(lambda: next((frame for frame in shallow(run.application,
                                                                       ("frame",))
                                            if case in frame.name), None), "the project's window")
        answer = alert_now(run)
        # A benchmark's bound, not a test's: an alert a window owes comes within seconds.
        waited = time.monotonic() + ALERT_WAIT
        while expected_alert and answer is None and time.monotonic() < waited:
            time.sleep(0.5)
            answer = alert_now(run)
        alert, seen["told"] = answer if answer else (None, "none")
    # From the program's start to what it kept and told on show.
    seen["seconds"] = time.monotonic() - run.started
    if alert is not None:
        print("screenshot: %s" % run.screenshot("alert"))
        run.press(run.wait_for(lambda: shallow_find(run, "push button", run.text("OK"),
                                                    alert), "the alert's OK"))
        run.wait_for(lambda: shallow_find(run, "alert") is None, "the alert gone")
    if expected_alert and expected_alert not in seen["told"]:
        raise StepFailed("the alert is not %r: %s" % (expected_alert, seen["told"]))
    if case in OPENED_FOLDERS:
        title, count = OPENED_FOLDERS[case]
        with run.measured_step("the folder %s of %d files opened" % (title, count)):
            open_and_scroll(run, window, title, count, "f%07d" % (count - 1))
    if tree_kept or list_kept:
        saved = os.path.join(run.artifacts, "%s-kept%s" % (case, ext))
        if os.path.exists(saved):
            os.remove(saved)
        save_as(run, saved)
        run.wait_for(lambda: any("-kept" in frame.name for frame in shallow(
            run.application, ("frame",))), "the saved window's title")
        found = saved_files(saved)
        seen["kept"] = found
        for key, wanted in (("FSTree Map", tree_kept), ("FSList Map", list_kept)):
            if wanted and found.get(key) != wanted:
                raise StepFailed("the %s kept %s, not %s" % (key, found.get(key), wanted))
    quit_answering(run)


# The temporary folder a run keeps in the user's cache, and the files a killed run left there:
# a million outputs reserved for an MP3 project's files, and folders of converted tracks.
TEMP_FOLDER = os.path.join("cache", "quillmar", "VYRPYQ_TEMPDIR_1456AHG")
LEFTOVER_CASES = {"start-after-kill": (ITEM_CAP, 1000)}


def leave_temporary_files(folder, files, folders):
    """What a killed run leaves: its lock, `files` empty files and `folders` folders of one."""
    os.makedirs(folder, mode=0o700)
    open(os.path.join(folder, ".quillmar-lock"), "w").close()
    for index in range(files):
        os.close(os.open(os.path.join(folder, "pyqt%d" % index), os.O_CREAT | os.O_WRONLY,
                         0o666))
    for index in range(folders):
        os.mkdir(os.path.join(folder, "pyqt%d" % (files + index)), 0o700)
        open(os.path.join(folder, "pyqt%d" % (files + index), "Track.aif"), "w").close()


def holds_files(folder):
    """Whether `folder` holds anything but its lock (looked at no further than that)."""
    try:
        with os.scandir(folder) as entries:
            return any(entry.name != ".quillmar-lock" for entry in entries)
    except OSError:
        return False


def leftovers_of(home):
    """The temporary folders (kept or set aside) in the cache under `home` that hold files:
    the program's own folder, made anew once a window asks for one, holds none of them."""
    cache = os.path.dirname(os.path.join(home, TEMP_FOLDER))
    name = os.path.basename(TEMP_FOLDER)
    return [entry for entry in os.listdir(cache)
            if entry.startswith(name) and holds_files(os.path.join(cache, entry))] \
        if os.path.isdir(cache) else []


def start_after_kill(options):
    """Starts the program over the temporary files a killed run left: the chooser must show
    while they are removed, and they must go; the row gives the time until each."""
    case = options["--case"]
    files, folders = LEFTOVER_CASES[case]
    timing = os.path.join(options["--artifacts"], case + ".time")
    seen = {"shown": 0.0, "removed": None}
    run = Session("/usr/bin/time", options["--artifacts"], case, ["-v", "-o", timing,
                                                                   options["--app"]])
    folder = os.path.join(run.home, TEMP_FOLDER)
    started = time.monotonic()
    leave_temporary_files(folder, files, folders)
    print("left: %d files and %d folders in %s (made in %.0f s)" % (
        files, folders, folder, time.monotonic() - started))
    try:
        with run:
            run.wait_for_window(run.text("New Project Title"))
            seen["shown"] = time.monotonic() - run.started
            run.wait_for(lambda: not leftovers_of(run.home), "the killed run's files removed")
            seen["removed"] = time.monotonic() - run.started
            run.end_by_quit()
    finally:
        if os.path.exists(timing) and os.path.getsize(timing):
            print("row: %s | %d files left | none | removed %s after the start | %.1f s | "
                  "%d MB | -" % (case, files + folders,
                                 "%.1f s" % seen["removed"] if seen["removed"] else "-",
                                 seen["shown"], peak_kib(timing) // 1024))


if __name__ == "__main__":
    sys.exit(main(dict({case: open_project for case in CASES},
                       **{case: start_after_kill for case in LEFTOVER_CASES})))
