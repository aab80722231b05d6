"""End-to-end cases of the application's launch: the chooser, the menus, the about panel, a
project given on the command line that does not exist, the splash, a second start handing its
file to the running program, a file of no kind it opens, damaged project files, the installed
tree, and the X server lost with project windows open."""

import base64
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from project_steps import panel_name_field  # noqa: E402
from quillmar_e2e import Session, StepFailed, main, VIEW_ROLES  # noqa: E402
import quillmar_e2e  # noqa: E402

KIND_BUTTONS = ["CD Copy CD String", "Audio CD String", "Data CD String", "MP3 CD String",
                "Live Audio CD String", "Multiple CD Copy String", "Picture CD Copy String"]
KIND_PULL_DOWNS = ["VCD/SVCD Movie CD String", "Mixed Mode CD String"]
OUTLET_NAMES = ["contentView", "drawerCheckbox", "splashScreenPanel", "cdCopyBtn",
                "vcdSVCDBtn", "layoutSelectWindow", "mainMenu", "fileMenu"]


def session(options, name, arguments=(), app=None, splash=False):
    return Session(app or options["--app"], options["--artifacts"], name, arguments,
                   splash=splash)


def wait_for_chooser(run):
    return run.wait_for_window(run.text("New Project Title"))


def dismiss_alert(run, what, naming=None):
    """Waits for an alert (that names `naming` when given) and presses its OK."""
    alert = run.wait_for(lambda: next(iter(run.find_all("alert")), None), what)
    if naming is not None and naming not in alert.description and naming not in " ".join(
            node.name for node in run._walk(alert)):
        raise StepFailed("the alert does not name %s" % naming)
    run.press(run.wait_for_control("push button", run.text("OK"), alert))
    run.wait_until_gone("alert", alert.name)


def chooser(options):
    with session(options, "chooser") as run:
        window = wait_for_chooser(run)
        for key in KIND_BUTTONS:
            run.wait_for_control("push button", run.text(key), window)
        for key in KIND_PULL_DOWNS:
            run.wait_for_control("combo box", run.text(key), window)
        run.wait_for_control("check box", run.text("No PopUp Drawer Checkbox"), window)
        leaked = sorted({node.name for node in run._walk(run.application)
                         if node.name in OUTLET_NAMES})
        if leaked:
            raise StepFailed("object names reach the accessibility tree: %s" % leaked)
        shot = run.screenshot("window")
        print("screenshot: %s" % shot)
        run.end_by_quit()


def about(options):
    with session(options, "about") as run:
        wait_for_chooser(run)
        run.choose_menu_item(run.text("Help Menu"), run.text("About Menu Item"))
        title = run.text("About Title")
        panel = run.wait_for_window(title)
        run.wait_for_control("label", run.text("Application Name"), panel)
        run.close_window(title)
        run.wait_for(lambda: not run.find_all("frame", title) and
                     not run.find_all("window", title), "the about panel to close")
        run.end_by_quit()


def menus(options):
    with session(options, "menus") as run:
        wait_for_chooser(run)
        for menu, item in (("File Menu", "New Menu Item"), ("File Menu", "Quit Menu Item"),
                           ("File Menu", "Open Menu Item"), ("File Menu", "Save As Menu Item"),
                           ("Help Menu", "About Menu Item"),
                           ("Help Menu", "View Log Menu Item")):
            run.press(run.wait_for_control("menu item", run.text(menu)))
            run.wait_for_control("menu item", run.text(item))
            run.key("Escape")
            run.wait_until_gone("menu item", run.text(item))
        run.end_by_quit()


def missing_project(options):
    missing = "/nonexistent-quillmar-e2e/Holiday Photos.qrz"
    with session(options, "missing-project", [missing]) as run:
        dismiss_alert(run, "an alert about the project", missing)
        wait_for_chooser(run)
        run.end_by_quit()


def splash(options):
    with session(options, "splash", splash=True) as run:
        title = run.text("Application Name")
        window = run.wait_for(lambda: run.viewable_x_window(title), "the splash on the X server")
        # Within its three seconds the panel gets painted: an unpainted window keeps the X
        # server's black. Looked at until it is, while it stands.
        def painted():
            shot = run.screenshot_of(window, "painted")
            if run.viewable_x_window(title) is None:
                raise StepFailed("the splash was gone before it was seen painted")
            if run.viewable_x_window(run.text("New Project Title")) is not None:
                raise StepFailed("the chooser shows during the splash")
            brightness = run.mean_brightness(shot)
            print("mean brightness of the splash: %.3f" % brightness)
            return shot if brightness >= 0.5 else None
        print("screenshot: %s" % run.wait_for(painted, "the splash painted"))
        run.find_application()
        wait_for_chooser(run)
        run.end_by_quit()


def hand_over(options):
    missing = "/nonexistent-quillmar-e2e/Handed Over.qrz"
    with session(options, "hand-over") as run:
        wait_for_chooser(run)
        began = time.monotonic()
        second = subprocess.run([run.app, missing], env=run.env, capture_output=True,
                                text=True, timeout=quillmar_e2e.remaining(), check=False)
        took = time.monotonic() - began
        print("the second start ended with %d after %.2f s" % (second.returncode, took))
        if second.returncode != 0:
            raise StepFailed("the second start ended with %d: %s" % (second.returncode,
                                                                      second.stderr))
        dismiss_alert(run, "the running program's alert about the handed-over file", missing)
        wait_for_chooser(run)
        run.end_by_quit()


def open_fails(options):
    # A file of no kind the program opens makes no document, and the chooser stays. (Every
    # kind the chooser offers has its window now.)
    folder = tempfile.mkdtemp(prefix="quillmar-open-fails-")
    notes = os.path.join(folder, "Shopping Notes.txt")
    with open(notes, "w", encoding="utf-8") as out:
        out.write("eggs\n")
    try:
        with session(options, "open-fails", [notes]) as run:
            dismiss_alert(run, "an alert about the file", "Shopping Notes")
            wait_for_chooser(run)
            run.end_by_quit()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def damaged_projects(options):
    # Project files that are a pipe, a link to /dev/zero, a folder, a file over the size limit
    # (500 MB, which the alert names), cut short, random bytes or empty: an alert each, no
    # hang, memory bounded, each file as it was, and the program still opens a well-formed
    # project, though it carries no signature.
    folder = tempfile.mkdtemp(prefix="quillmar-damaged-projects-")
    project = ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>'
               '<key>Signature</key><string>VYR PYQ 9988</string>'
               '<key>Title</key><string>Holiday</string></dict></plist>\n').encode()
    contents = {"Cut Short.qmdata": project[:len(project) // 2],
                "Random Bytes.qmdata": bytes(range(256)) * 4,
                "Empty.qmdata": b""}
    damaged = [os.path.join(folder, "Pipe.qmdata"), os.path.join(folder, "Zero.qmdata"),
               os.path.join(folder, "Folder.qmdata"), os.path.join(folder, "Too Large.qmdata")]
    os.mkfifo(damaged[0])
    os.symlink("/dev/zero", damaged[1])
    os.mkdir(damaged[2])
    too_large = 500 * 1000 * 1000 + 1
    with open(damaged[3], "wb") as out:
        out.truncate(too_large)  # sparse
    for name, data in contents.items():
        damaged.append(os.path.join(folder, name))
        with open(damaged[-1], "wb") as out:
            out.write(data)
    plain = os.path.join(folder, "No Signature.qmdata")
    with open(plain, "wb") as out:
        out.write(b'<?xml version="1.0"?><plist version="1.0"><dict>'
                  b'<key>Volume Set Name</key><string>Plain</string></dict></plist>')
    try:
        with session(options, "damaged-projects", damaged + [plain]) as run:
            for path in damaged:
                # The alerts come one after another under one title: each is told by the
                # file it names.
                name = os.path.basename(path)
                naming = lambda: next((alert for alert in run.find_all("alert")
                                       if name in alert.description or any(
                                           name in node.name for node in run._walk(alert))),
                                      None)
                alert = run.wait_for(naming, "the alert about %s" % name)
                if path == damaged[3] and not any("larger than 500 MB" in text for text in [
                        alert.description] + [node.name for node in run._walk(alert)]):
                    raise StepFailed("the alert about the large file does not name the limit")
                run.press(run.wait_for_control("push button", run.text("OK"), alert))
                run.wait_for(lambda: naming() is None, "the alert about %s closed" % name)
            run.wait_for(lambda: next((frame for frame in run.find_all("frame")
                                       if "No Signature" in frame.name), None),
                         "the window of the project without a signature")
            with open("/proc/%d/status" % run.process.pid, encoding="utf-8") as status:
                peak = next(int(line.split()[1]) for line in status
                            if line.startswith("VmHWM:"))
            print("peak resident memory: %d MB" % (peak // 1024))
            if peak > 2 * 1024 * 1024:
                raise StepFailed("the program grew to %d MB" % (peak // 1024))
            run.end_by_quit(dont_save=True)
        if not stat.S_ISFIFO(os.lstat(damaged[0]).st_mode) or \
                os.readlink(damaged[1]) != "/dev/zero" or not os.path.isdir(damaged[2]) or \
                os.path.getsize(damaged[3]) != too_large:
            raise StepFailed("the pipe, the link, the folder or the large file was replaced")
        for path in damaged[4:]:
            with open(path, "rb") as kept:
                if kept.read() != contents[os.path.basename(path)]:
                    raise StepFailed("%s was changed" % path)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def damaged_map(options):
    """A data project whose tree block is damaged after two items: the window shows the two,
    an alert says the file is damaged, and Save asks for a file in the save panel rather than
    write over it; cancelled, the file stays as it was."""
    # These cases import this module's alert steps.
    from burn_cases import text_of
    from large_project_cases import record
    folder = tempfile.mkdtemp(prefix="quillmar-damaged-map-")
    damaged = bytearray(record("x", "/nowhere/x", False, 0))
    damaged[6:8] = b"\xff\xff"  # a record length past the block's end
    # The two items read before the damage name files that are there: only the damage is told.
    kept = []
    for title in ("kept one", "kept two"):
        kept.append(os.path.join(folder, title))
        open(kept[-1], "wb").close()
    block = b"".join([record("Disc", "-", True, 0, expanded=True),
                      record("kept one", kept[0], False, 0),
                      record("kept two", kept[1], False, 0), bytes(damaged),
                      record("lost", "/nowhere/lost", False, 0)])
    path = os.path.join(folder, "Damaged Map.qmdata")
    with open(path, "wb") as out:
        out.write(b'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>'
                  b"<key>Signature</key><string>VYR PYQ 9988</string>"
                  b"<key>FSTree Map</key><data>" + base64.b64encode(block) +
                  b"</data></dict></plist>\n")
    with open(path, "rb") as kept:
        before = kept.read()
    try:
        with session(options, "damaged-map", [path]) as run:
            def damage_told():
                # Its texts may come after the alert itself.
                alert = run.find("alert", run.text("Project Damaged Title"))
                told = alert and " ".join([alert.description] +
                                          [node.name or "" for node in run._walk(alert)])
                return alert if told and run.text("Project Tree Damaged") in told else None
            alert = run.wait_for(damage_told, "the alert saying the tree block is damaged")
            run.press(run.wait_for_control("push button", run.text("OK"), alert))
            run.wait_until_gone("alert", run.text("Project Damaged Title"))
            window = run.wait_for(lambda: next((frame for frame in run.find_all("frame")
                                                if "Damaged Map" in frame.name), None),
                                  "the window of the damaged project")
            rows = lambda: sorted(text_of(cell) for cell in run.find_all("table cell", root=window)
                                  if text_of(cell) in ("kept one", "kept two", "lost"))
            run.wait_for(lambda: rows() == ["kept one", "kept two"], "the two rows read")
            print("screenshot: %s" % run.screenshot("damaged-map"))
            run.choose_menu_item(run.text("File Menu"), run.text("Save Menu Item"))
            cancel = run.wait_for_control("push button", "Cancel")
            run.wait_for_control("push button", "Save")
            run.press(cancel)
            run.wait_until_gone("push button", "Save")
            run.end_by_quit(dont_save=True)
        with open(path, "rb") as kept:
            if kept.read() != before:
                raise StepFailed("the damaged project file was written over")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


# Disc images in one folder, as many as a user's collection holds.
LISTED_IMAGES = 1000




def file_views(node, depth=0):
    """The file views under `node`, without going into their rows."""
    if node is None or depth > 40:
        return
    if node.getRoleName() in VIEW_ROLES:
        yield node
        return
    for index in range(node.childCount):
        yield from file_views(node.getChildAtIndex(index), depth + 1)


def listed_files(dialog):
    """The most rows one of the panel's file views offers."""
    counts = [0]
    for view in file_views(dialog):
        counts.append(view.childCount)
        try:
            counts.append(view.queryTable().nRows)
        except NotImplementedError:
            pass
    return max(counts)


def open_panel(options):
    # File > Open... asks for a file; Cancel opens nothing and leaves the chooser. Going into
    # a folder of a thousand disc images, and closing the panel, holds no window up (the
    # session's stall budget).
    with session(options, "open-panel") as run:
        images = os.path.join(run.home, "Images")
        os.makedirs(images)
        for number in range(LISTED_IMAGES):
            with open(os.path.join(images, "disc-%04d.iso" % number), "wb") as image:
                image.write(b"\0" * 2048)
        wait_for_chooser(run)
        run.choose_menu_item(run.text("File Menu"), run.text("Open Menu Item"))
        cancel = run.wait_for_control("push button", "Cancel")
        dialog, field = panel_name_field(run, cancel)
        run.type_into(field, images + "/")
        run.key("Return")
        run.wait_for(lambda: listed_files(dialog) >= LISTED_IMAGES,
                     "the folder's %d images listed" % LISTED_IMAGES)
        run.screenshot("open-panel")
        run.press(cancel)
        run.wait_until_gone("push button", "Cancel")
        wait_for_chooser(run)
        run.end_by_quit()


def installed(options):
    prefix = tempfile.mkdtemp(prefix="quillmar-e2e-prefix-")
    try:
        subprocess.run([options["--cmake"], "--install", options["--build"], "--prefix", prefix],
                       check=True, stdout=subprocess.DEVNULL, timeout=quillmar_e2e.remaining())
        # The installed program finds the installed string tables: the chooser speaks English.
        with session(options, "installed", app=os.path.join(prefix, "bin", "quillmar")) as run:
            window = wait_for_chooser(run)
            run.wait_for_control("push button", run.text("Audio CD String"), window)
            run.end_by_quit()
    finally:
        shutil.rmtree(prefix, ignore_errors=True)


def x_connection_lost(options):
    """The X server goes away with project windows open: the program ends with the code the
    window system gives such an end, and orderly (no sanitizer report in its output)."""
    with session(options, "x-connection-lost") as run:
        opened = []
        for kind in ("Data CD String", "Audio CD String"):
            if opened:
                run.choose_menu_item(run.text("File Menu"), run.text("New Menu Item"))
            run.press(run.wait_for_control("push button", run.text(kind), wait_for_chooser(run)))
            window = run.wait_for(lambda: next(
                (frame for frame in run.find_all("frame") if frame.name not in opened and
                 run.find("push button", run.text("Add"), frame)), None), "the project window")
            opened.append(window.name)
        server = run.groups[0]
        server.terminate()
        server.wait(timeout=quillmar_e2e.remaining())
        try:
            code = run.process.wait(timeout=quillmar_e2e.remaining())
        except subprocess.TimeoutExpired:
            raise StepFailed("the program went on without its X server")
        run.log.flush()
        with open(run.log.name, encoding="utf-8", errors="replace") as log:
            output = log.read()
        print("exit code %d; the program's last words:\n%s" % (code, output[-600:]))
        for report in ("AddressSanitizer", "runtime error", "LeakSanitizer"):
            if report in output:
                raise StepFailed("the end without an X server: %s" % report)
        if code != 1:
            raise StepFailed("the program ended with %d, not 1" % code)


if __name__ == "__main__":
    sys.exit(main({"chooser": chooser, "about": about, "menus": menus,
                   "missing-project": missing_project, "splash": splash,
                   "hand-over": hand_over, "open-fails": open_fails, "open-panel": open_panel,
                   "damaged-projects": damaged_projects, "damaged-map": damaged_map,
                   "installed": installed,
                   "x-connection-lost": x_connection_lost}))
