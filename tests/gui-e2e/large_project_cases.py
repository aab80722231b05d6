"""End-to-end cases of a large project file: a data project of 300,000 files (30,000 in the
sanitizer suite, at which the same steps hold; the full size's speed and stalls are measured
in the release build by bench/large_windows_bench.sh), written by the case itself, opened at launch, saved under a new name with Save As, and reopened through
File > Open in a run of its own. The window appears once the file is read and its tree decoded
off the main thread, and the stall probe fails the case when the main thread stayed away from
its event loop past the budget; the saved file holds the same tree. Saved over a file on a
read-only file system (a small one of the case's own) the save fails at once, and on a full one
it outlasts its "Saving" sheet and fails there; each says so naming the file, and the file
there stays as it was."""

import ctypes
import hashlib
import json
import os
import plistlib
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from data_project_cases import data_window, totals  # noqa: E402
from launch_cases import dismiss_alert  # noqa: E402
from project_steps import reopen, save_as, type_path_into_panel  # noqa: E402
from quillmar_e2e import Session, StepFailed, main  # noqa: E402

FILES_PER_FOLDER = 1000
# The folders of each case's project, of FILES_PER_FOLDER files each.
FOLDERS = {"data-project-300000": 300, "data-project-30000": 30}


def record(title, path, folder, parent, expanded=False):
    """One "TMND" record of a layout's tree block, as the project file stores it."""
    title, path = title.encode(), path.encode()
    header = b"TMND" + struct.pack(">HHHHHHIh", 2, 59 + len(title) + len(path), len(title),
                                   len(path), 1 if folder else 0, 1 if expanded else 0,
                                   parent, 0)
    return header.ljust(59, b"\0") + title + path


def tree_records(source, folders):
    """The tree block: the disc, its folders and their files (made in `source`, as a person's
    files are there), each after its parent; the folders closed, as a person leaves so large a
    layout."""
    records = [record("Large Project", "-", True, 0, expanded=True)]
    for folder in range(folders):
        name = "Artist With A Longer Name %03d" % folder
        folder_path = "%s/%s" % (source, name)
        os.makedirs(folder_path, exist_ok=True)
        parent = len(records)
        records.append(record(name, folder_path, True, 0))
        for number in range(FILES_PER_FOLDER):
            title = "%04d A Track Title Of A Usual Length.flac" % number
            file_path = "%s/%s" % (folder_path, title)
            open(file_path, "wb").close()
            records.append(record(title, file_path, False, parent))
    return b"".join(records)


def write_project(path, source, folders):
    with open(path, "wb") as out:
        plistlib.dump({"Signature": "VYR PYQ 9988", "FSTree Map": tree_records(source, folders),
                       "Data File Format": 514}, out)
    print("project of %d files: %.1f MB" % (folders * FILES_PER_FOLDER,
                                             os.path.getsize(path) / 1e6))


def titles_and_paths(path):
    """Every record's title and path in the project file at `path`."""
    with open(path, "rb") as source:
        block = plistlib.load(source)["FSTree Map"]
    found, at = [], 0
    while at < len(block):
        length, title, path_length = struct.unpack(">HHH", block[at + 6:at + 12])
        text = block[at + 59:at + 59 + title + path_length]
        found.append((text[:title], text[title:]))
        at += length
    return sorted(found)


def wait_for_layout(run, what, folders):
    """The data window once it shows every file and folder of `folders` folders; its totals."""
    window = data_window(run)
    wanted = "%d%s" % (folders * FILES_PER_FOLDER + folders, run.text("Items String"))
    run.wait_for(lambda: wanted in totals(run, window),
                 "%s to show %s (shown: %s)" % (what, wanted, totals(run, window)))
    return window, totals(run, window)


def private_mounts():
    """Mounts made from now on are this process's and its program's alone, and go with them;
    False where the case may not mount."""
    clone_newns = 0x00020000
    if ctypes.CDLL(None, use_errno=True).unshare(clone_newns) != 0:
        return False
    return subprocess.run(["mount", "--make-rprivate", "/"], capture_output=True).returncode == 0


def small_file_system(folder, old_file, read_only):
    """A 1 MB file system at `folder` holding `old_file`, read-only when asked; the old file's
    path and digest."""
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", folder], check=True)
    path = os.path.join(folder, old_file)
    with open(path, "wb") as out:
        out.write(b"an older project\n" * 40)
    if read_only:
        subprocess.run(["mount", "-o", "remount,ro", folder], check=True)
    return path, digest(path)


def digest(path):
    with open(path, "rb") as source:
        return hashlib.sha256(source.read()).hexdigest()


def refused_saves(run, folder, title):
    """Save As over a file on a read-only and on a full file system: each failure is told in an
    alert naming the file, the file stays whole and the window keeps its title."""
    for kind, read_only in (("read-only", True), ("full", False)):
        path, before = small_file_system(os.path.join(folder, kind), "kept.qmdata", read_only)
        run.choose_menu_item(run.text("File Menu"), run.text("Save As Menu Item"))
        type_path_into_panel(run, "Save", path, replace=True)
        dismiss_alert(run, "the failed save into the %s file system" % kind, naming=path)
        if digest(path) != before or os.listdir(os.path.dirname(path)) != ["kept.qmdata"]:
            raise StepFailed("the %s file system's file changed" % kind)
        run.wait_for(lambda: next((frame for frame in run.find_all("frame")
                                   if title in frame.name), None), "the window's old title")
        print("the save into the %s file system failed and said so" % kind)


def open_save_reopen(options):
    case = options["--case"]
    folder = os.path.join(options["--artifacts"], case)
    os.makedirs(folder, exist_ok=True)
    project, saved = os.path.join(folder, "large.qmdata"), os.path.join(folder, "saved.qmdata")
    for path in (project, saved):
        if os.path.exists(path):
            os.remove(path)
    write_project(project, os.path.join(folder, "Music", "Collection of Albums"), FOLDERS[case])
    mounts = private_mounts()
    with Session(options["--app"], options["--artifacts"], case, [project]) as run:
        started = time.monotonic()
        _, shown = wait_for_layout(run, "the opened project", FOLDERS[case])
        print("opened in %.1f s" % (time.monotonic() - started))
        with open("/proc/%d/status" % run.process.pid, encoding="utf-8") as status:
            peak = next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))
        print("peak resident memory after the open: %d MB" % (peak // 1024))
        started = time.monotonic()
        save_as(run, saved)
        window = run.wait_for(lambda: next((frame for frame in run.find_all("frame")
                                            if "saved" in frame.name), None),
                              "the window of the saved file")
        print("saved in %.1f s" % (time.monotonic() - started))
        if mounts:
            refused_saves(run, folder, "saved")
        else:
            print("no file systems of its own here: the failed saves are left to the unit tests")
        with run.measured_step("close of the project"):
            run.close_window(window.name)
            run.wait_for(lambda: not run.find_all("frame", window.name), "the window to close")
        run.end_by_quit()
    if titles_and_paths(saved) != titles_and_paths(project):
        raise StepFailed("the saved project holds another tree")
    reopen(__file__, options, case + "-reopened", "", saved, shown)


def reopened(options):
    """A run of its own: the saved project opened through File > Open shows the same totals."""
    expected = json.loads(options["--expected"])
    with Session(options["--app"], options["--artifacts"], options["--case"]) as run:
        run.wait_for_window(run.text("New Project Title"))
        started = time.monotonic()
        run.choose_menu_item(run.text("File Menu"), run.text("Open Menu Item"))
        type_path_into_panel(run, "Open", options["--project"])
        _, shown = wait_for_layout(run, "the reopened project",
                                   FOLDERS[options["--case"].removesuffix("-reopened")])
        print("reopened in %.1f s" % (time.monotonic() - started))
        if shown != expected:
            raise StepFailed("the reopened project shows %s, not %s" % (shown, expected))
        run.end_by_quit()


if __name__ == "__main__":
    cases = {case: open_save_reopen for case in FOLDERS}
    cases.update({case + "-reopened": reopened for case in FOLDERS})
    sys.exit(main(cases))
