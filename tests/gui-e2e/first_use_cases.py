"""Benchmark case of the first uses that read from disk (bench/large_windows_bench.sh
first-uses): their files are put out of the page cache first, as on a machine whose memory
other work took, and each first use prints its longest main-thread stall: the launch with the
chooser's pictures, a data project's New Folder with its name open for editing (the text
cursor), the first key typed into it (the key compose table), and the quit's question about
the unsaved change (its alert icon). Beside each step's stall it prints what the main thread
itself read from the disk in the step (its read_bytes), the figure a slower or busier disk turns
into a stall."""

import contextlib
import glob
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from data_project_cases import data_window, totals  # noqa: E402
from project_steps import new_project  # noqa: E402
from quillmar_e2e import Session, main  # noqa: E402

# What the window system's libraries read at those first uses.
FIRST_USE_GLOBS = (
    "/usr/share/X11/locale/*", "/usr/share/X11/locale/en_US.UTF-8/Compose",
    "/usr/share/icons/*/index.theme", "/usr/share/icons/*/cursors/*",
    "/usr/share/icons/*/*/*/dialog-*", "/usr/lib/*/qt6/plugins/imageformats/*",
    "/usr/lib/*/qt6/plugins/iconengines/*", "/usr/lib/*/libQt6Svg.so*",
)


def out_of_page_cache(resources):
    """Drops the clean cached pages of every first-use file (pages a running program maps
    stay); answers how many files were asked."""
    count = 0
    patterns = FIRST_USE_GLOBS + (os.path.join(resources, "Images", "*"),)
    for path in sorted({path for pattern in patterns for path in glob.glob(pattern)}):
        if not os.path.isfile(path):
            continue
        try:
            descriptor = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        except OSError:
            continue
        try:
            os.posix_fadvise(descriptor, 0, 0, os.POSIX_FADV_DONTNEED)
            count += 1
        finally:
            os.close(descriptor)
    return count


def main_thread_disk_reads(run):
    """The bytes the program's main thread has read from storage so far (not from the page
    cache)."""
    pid = run.process.pid
    with open("/proc/%d/task/%d/io" % (pid, pid), encoding="utf-8") as io:
        return next(int(line.split()[1]) for line in io if line.startswith("read_bytes:"))


@contextlib.contextmanager
def first_use(run, name, from_start=False):
    with run.measured_step(name):
        before = 0 if from_start else main_thread_disk_reads(run)
        yield
        print("step: %s | main thread read %d KiB from disk" % (
            name, (main_thread_disk_reads(run) - before) // 1024))


def first_uses(options):
    print("first-use files put out of the page cache: %d" % out_of_page_cache(
        options["--resources"]))
    with Session(options["--app"], options["--artifacts"], "first-uses") as run:
        with first_use(run, "launch to the chooser", from_start=True):
            new_project(run, "Data CD String")
        with first_use(run, "data project window"):
            window = data_window(run)
        before = totals(run, window)
        with first_use(run, "New Folder, its name open for editing"):
            run.press(run.wait_for_control("push button", run.text("New Folder"), window))
        with first_use(run, "first key typed"):
            run.key("x")
        with first_use(run, "the name taken"):
            run.key("Return")
            run.wait_for(lambda: totals(run, window) != before, "the new folder in the layout")
        with first_use(run, "the quit's question"):
            run.key("q", modifier="Control_L")
            run.wait_for(lambda: run.find("push button", "Don't Save"),
                         "the question about the unsaved change")
        run.end_by_quit(dont_save=True, choose=False)


if __name__ == "__main__":
    sys.exit(main({"first-uses": first_uses}))
