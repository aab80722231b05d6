"""End-to-end cases of the project window base on the window tests' reference windows: the
destination drive panel and the burn options sheet on emulated recorders, and how a data and an
audio window with their panels and the options sheet look."""

import filecmp
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from quillmar_e2e import Session, StepFailed, main  # noqa: E402
import quillmar_e2e  # noqa: E402
from Xlib import X  # noqa: E402
from Xlib.ext import xtest  # noqa: E402

PROJECT = ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>'
           "<key>Signature</key><string>VYR PYQ 9988</string>"
           "<key>Title</key><string>%s</string></dict></plist>\n")


class ProjectSession(Session):
    """A run that opens project files at launch over the drives of `drives` (a description
    file's text)."""

    def __init__(self, options, name, projects, drives):
        os.environ["QUILLMAR_RESOURCES"] = options["--resources"]
        super().__init__(options["--app"], options["--artifacts"], name, arguments=projects)
        self.drives = drives

    def _write_drives(self):
        path = os.path.join(self.home, "drives.txt")
        with open(path, "w", encoding="utf-8") as drives:
            drives.write(self.drives)
        return path

    # -- the destination pop-up and the sheet's slider, as a person works them ----------

    def destination_pop_up(self, window):
        writer = self.text("CD Image Writer")
        return self.wait_for(
            lambda: next((combo for combo in self.find_all("combo box", root=window)
                          if any(item.name == writer for item in self._walk(combo))), None),
            "the destination pop-up")

    def choose(self, combo, label):
        """Opens the pop-up with a click and clicks its item `label`."""
        def shown_item():
            return next((node for node in self._walk(combo)
                         if node.getRoleName() == "list item" and label in node.name and
                         self.on_screen(node)), None)

        while True:
            self.click(combo)
            item = self.wait_for(shown_item, "the item \"%s\" shown" % label)
            self.click(item)
            # The pop-up is named by the item it shows. On a busy machine a click can land
            # while the list is still being placed: it closes the list unchosen, and the
            # pop-up is opened again.
            outcome = self.wait_for(
                lambda: "chosen" if label in combo.name else
                ("closed" if shown_item() is None else None),
                "\"%s\" chosen" % label)
            if outcome == "chosen" or label in combo.name:
                return

    def on_screen(self, node):
        x, y, width, height = node.queryComponent().getExtents(pyatspi_state("DESKTOP_COORDS",
                                                                             prefix=""))
        return width > 0 and height > 0 and node.getState().contains(pyatspi_state("SHOWING"))

    def click(self, node, where=0.5):
        """A click of the first mouse button at `where` of the node's width, half its height."""
        x, y, width, height = node.queryComponent().getExtents(pyatspi_state("DESKTOP_COORDS",
                                                                             prefix=""))
        xtest.fake_input(self.x, X.MotionNotify, x=int(x + width * where), y=y + height // 2)
        xtest.fake_input(self.x, X.ButtonPress, 1)
        xtest.fake_input(self.x, X.ButtonRelease, 1)
        self.x.sync()

    def label_where(self, test, what, root=None):
        return self.wait_for(lambda: next((label for label in self.find_all("label", root=root)
                                           if test(label.name)), None), what)

    def x_window_of(self, title):
        return self.wait_for(lambda: self.viewable_x_window(title), "the X window \"%s\"" % title)


def imagetool(options, *arguments):
    run = subprocess.run([options["--imagetool"]] + list(arguments), capture_output=True,
                         text=True, timeout=quillmar_e2e.remaining())
    if run.returncode != 0:
        raise StepFailed("imagetool %s: %s" % (" ".join(arguments), run.stderr))


def write_project(folder, name, title):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as project:
        project.write(PROJECT % title)
    return path


def open_options(run, window):
    run.press(run.wait_for_control("push button", run.text("Burn"), window))
    return run.wait_for_window(run.text("Burn Options Title"))


def cancel_options(run, sheet):
    run.press(run.wait_for_control("push button", run.text("Cancel"), sheet))
    run.wait_until_gone("dialog", run.text("Burn Options Title"))


def speed_of(position):
    return 1 if position == 0 else 2 * position


def destination_panel(options):
    folder = os.path.join(options["--artifacts"], "destination-panel-files")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    state = os.path.join(folder, "cd-r.state")
    imagetool(options, "medium", "new", "cd-r", state)
    drives = "drive dvd-recorder\nmedium blank dvd+rw\ndrive cd-recorder\nstate %s\n" % state
    project = write_project(folder, "Holiday.qmref", "Holiday")
    kept = os.path.join(folder, "keep.iso")
    with open(kept, "wb") as image:
        image.write(os.urandom(64 * 1024))
    shutil.copyfile(kept, kept + ".copy")

    with ProjectSession(options, "destination-panel", [project], drives) as run:
        window = run.wait_for_window(os.path.basename(project))
        pop_up = run.destination_pop_up(window)
        run.choose(pop_up, "CD RECORDER")
        blank, free = run.text("Blank Disc"), run.text("Free")
        line = run.label_where(lambda name: name.startswith(blank + ", ") and
                               name.endswith(" " + free), "the blank CD-R's disc line", window)
        print("disc line: %s" % line.name)

        sheet = open_options(run, window)
        slider = run.wait_for_control("slider", run.text("Write Speed Label"), sheet)
        before = int(slider.queryValue().currentValue)
        run.label_where(lambda name: name == "%dx" % speed_of(before), "the speed label", sheet)
        # A click on the groove left of the knob moves it one step.
        # A click on the knob takes the keyboard; the left arrow moves it one step.
        value = slider.queryValue()
        run.click(slider, where=(before - value.minimumValue) /
                  max(value.maximumValue - value.minimumValue, 1) * 0.94 + 0.03)
        run.key("Left")
        run.wait_for(lambda: int(slider.queryValue().currentValue) < before, "the knob moved")
        after = int(slider.queryValue().currentValue)
        label = run.label_where(lambda name: name == "%dx" % speed_of(after),
                                "the speed label over the moved knob", sheet)
        print("speed: %s -> %s" % ("%dx" % speed_of(before), label.name))
        recommended = run.wait_for_control("check box", run.text("Recommended Speed"), sheet)
        if recommended.getState().contains(pyatspi_state("CHECKED")):
            raise StepFailed("moving the knob left the recommended speed on")
        cancel_options(run, sheet)

        run.choose(pop_up, run.text("ISO Image Writer"))
        run.label_where(lambda name: name.endswith(".iso"), "the default ISO image path", window)
        run.press(run.wait_for_control("push button", run.text("Change Image"), window))
        panel = run.wait_for(lambda: next((d for d in run.find_all("dialog")
                                           if d.name != run.text("Burn Options Title")), None),
                             "the save panel")
        field = run.wait_for(lambda: next((t for t in run.find_all("text", root=panel)
                                           if t.getState().contains(pyatspi_state("EDITABLE"))),
                                          None), "the file name field")
        run.type_into(field, kept)
        run.press(run.wait_for_control("push button", "Save", panel))
        # The panel asks before it lets a file be chosen that exists.
        question = run.wait_for(lambda: next(iter(run.find_all("alert") + [
            d for d in run.find_all("dialog") if d.name != panel.name and
            run.find("push button", "Yes", d)]), None), "the replace question")
        run.press(run.wait_for_control("push button", "Yes", question))
        run.label_where(lambda name: name == kept, "the chosen image in the disc line", window)
        print("screenshot: %s" % run.screenshot("image-chosen"))
        run.close_window(os.path.basename(project))
        run.wait_for(lambda: not run.find_all("frame", os.path.basename(project)),
                     "the project window to close")
        run.end_by_quit()

    if not filecmp.cmp(kept, kept + ".copy", shallow=False):
        raise StepFailed("the chosen image file changed")
    description = os.path.join(folder, "drives.txt")
    with open(description, "w", encoding="utf-8") as out:
        out.write(drives)
    info = subprocess.run(
        ["timeout", "-k", "5", str(int(quillmar_e2e.remaining())),
         os.path.join(options["--source"], "scripts", "with-emulated-drives"), description, "--",
         "cdrskin", "dev=/dev/sr-emu1", "-minfo"],
        capture_output=True, text=True, timeout=quillmar_e2e.remaining(),
        env=dict(os.environ, QM_INTERPOSER_LIBRARY=options["--interposer"],
                 QM_EMULATED_TIME_SCALE="1000"))
    print(info.stdout)
    if info.returncode != 0 or "disk status:" not in info.stdout or \
            "empty" not in info.stdout.split("disk status:")[1].splitlines()[0]:
        raise StepFailed("cdrskin does not read the CD-R as blank:\n%s%s" %
                         (info.stdout, info.stderr))


def pyatspi_state(name, prefix="STATE_"):
    import quillmar_e2e
    return getattr(quillmar_e2e.pyatspi, prefix + name)


def project_window_looks(options):
    folder = os.path.join(options["--artifacts"], "project-window-looks-files")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    data = write_project(folder, "Holiday.qmref", "Holiday")
    audio = write_project(folder, "Songs.qmaudio", "Songs")
    drives = "drive dvd-recorder\nmedium blank dvd+rw\ndrive cd-recorder\nmedium blank cd-r\n"
    with ProjectSession(options, "project-window-looks", [data, audio], drives) as run:
        for project in (audio, data):
            title = os.path.basename(project)
            window = run.wait_for_window(title)
            run.label_where(lambda name: name.endswith(" " + run.text("Free")),
                            "the disc line", window)
            print("screenshot: %s" % run.screenshot_of(run.x_window_of(title),
                                                        os.path.splitext(title)[1][1:]))
            if project == audio:
                # Windows open one over the other: the data window's turn comes next.
                run.close_window(title)
                run.wait_for(lambda: not run.find_all("frame", title), "the audio window to close")
        window = run.wait_for_window(os.path.basename(data))
        for drive, label in (("DVD RECORDER", "options-dvd+rw"), ("CD RECORDER", "options-cd-r")):
            run.choose(run.destination_pop_up(window), drive)
            run.label_where(lambda name: name.endswith(" " + run.text("Free")) and
                            ("DVD" in name) == (drive.startswith("DVD")), "the disc line",
                            window)
            sheet = open_options(run, window)
            run.wait_for_control("slider", run.text("Write Speed Label"), sheet)
            print("screenshot: %s" % run.screenshot_of(
                run.x_window_of(run.text("Burn Options Title")), label))
            cancel_options(run, sheet)
        run.end_by_quit()


if __name__ == "__main__":
    sys.exit(main({"destination-panel": destination_panel,
                   "project-window-looks": project_window_looks}))
