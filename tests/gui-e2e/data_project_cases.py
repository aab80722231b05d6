"""End-to-end case of the program's main road: a person makes a data disc project from the
chooser, adds a folder through the open panel, names the volume set, burns to an emulated CD-R
whose disc lives in a state file, saves the project and quits; real tools then read the disc
back through the emulated drive's device node, and the saved project is read back."""

import json
import os
import plistlib
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quillmar_e2e  # noqa: E402
from burn_cases import (blank_cd_r_and_tree, burn_disc, choose_recorder,  # noqa: E402
                        emulated_drive, read_back, run_tool, text_of)
from disc_cases import DiscSession  # noqa: E402
from preferences_cases import click  # noqa: E402
from quillmar_e2e import Session, StepFailed, main  # noqa: E402

VOLUME_SET = "QUILLMAR_SET_1"


class ProjectSession(DiscSession):
    """A run of the program whose single recorder holds the disc of one state file."""

    def __init__(self, options, name, state, arguments=()):
        Session.__init__(self, options["--app"], options["--artifacts"], name, arguments,
                         defaults={"Verify Data Switch": "NO"})
        self.state = state


def sensitive(control):
    return control.getState().contains(quillmar_e2e.pyatspi.STATE_SENSITIVE)


def type_path_into_panel(run, button, path):
    """Types `path` into the file panel's name field and presses its `button`."""
    press = run.wait_for_control("push button", button)
    dialog = press
    while dialog.getRoleName() not in ("dialog", "frame", "window"):
        dialog = dialog.parent
    field = run.wait_for(
        lambda: next((node for node in run.find_all("text", root=dialog)
                      if "name" in (node.name + node.description).lower()), None),
        "the panel's name field")
    run.type_into(field, path)
    run.wait_for(lambda: sensitive(press), "%s enabled" % button)
    run.press(press)
    run.wait_until_gone("push button", button)


def data_window(run):
    """The data project's window: the frame that offers Add."""
    add = run.text("Add")
    return run.wait_for(lambda: next((frame for frame in run.find_all("frame")
                                      if run.find("push button", add, frame)), None),
                        "the data project window")


def burn_from_window(run, window):
    choose_recorder(run, window)
    burn = run.wait_for_control("push button", run.text("Burn"), window)
    run.wait_for(lambda: sensitive(burn), "Burn enabled", timeout=30)
    run.press(burn)
    burn_disc(run)


def totals(run, window):
    """The layout's size and item count under its outline."""
    title = run.text("Data Layout Tab")
    return [text_of(node) for role in ("label", "text")
            for node in run.find_all(role, title, window)]


def layout_shown(run, window):
    return run.wait_for(lambda: any(text_of(cell) == "tree" for cell in run._walk(window)),
                        "the folder in the layout", timeout=30)


def reopen(options, state, project, expected):
    """Runs the reopening in a process of its own: the accessibility library keeps its first
    bus for the life of a process."""
    argv = [sys.executable, os.path.abspath(__file__)]
    for key, value in dict(options, **{"--case": "data-project-reopened", "--state": state,
                                       "--project": project,
                                       "--expected": json.dumps(expected)}).items():
        argv += [key, value]
    run = subprocess.run(argv, capture_output=True, text=True, timeout=60)
    print(run.stdout, end="")
    if run.returncode != 0:
        raise StepFailed("the reopened project: %s" % run.stderr.strip())


def reopened(options):
    """A second run opening the saved project shows the same layout and volume set."""
    state, project = options["--state"], options["--project"]
    expected = json.loads(options["--expected"])
    with ProjectSession(options, "data-project-reopened", state, [project]) as run:
        window = data_window(run)
        layout_shown(run, window)
        run.wait_for(lambda: totals(run, window) == expected,
                     "the layout's totals %s (shown: %s)" % (expected, totals(run, window)))
        run.press(run.wait_for_control("push button", run.text("Options"), window))
        volume_set = run.wait_for_control("text", run.text("Volume Set Name"))
        run.wait_for(lambda: text_of(volume_set) == VOLUME_SET, "the saved volume set")
        run.end_by_quit()


def data_project(options):
    folder, tree, state = blank_cd_r_and_tree(options, "data-project-discs")
    project = os.path.join(folder, "Saved Layout.qmdata")
    with ProjectSession(options, "data-project", state) as run:
        chooser = run.wait_for_window(run.text("New Project Title"))
        run.press(run.wait_for_control("push button", run.text("Data CD String"), chooser))
        window = data_window(run)
        run.press(run.wait_for_control("push button", run.text("Add"), window))
        type_path_into_panel(run, "Open", tree)
        layout_shown(run, window)
        added = run.wait_for(lambda: totals(run, window), "the layout's totals")
        run.press(run.wait_for_control("push button", run.text("Options"), window))
        volume_set = run.wait_for_control("text", run.text("Volume Set Name"))
        click(run, volume_set)
        run.wait_for(lambda: volume_set.getState().contains(quillmar_e2e.pyatspi.STATE_FOCUSED),
                     "the volume set field focused")
        run.type_into(volume_set, VOLUME_SET)
        run.key("Tab")  # the window takes the name when its field ends editing
        burn_from_window(run, window)
        run.choose_menu_item(run.text("File Menu"), run.text("Save As Menu Item"))
        type_path_into_panel(run, "Save", project)
        run.wait_for(lambda: os.path.exists(project), "the saved project")
        run.end_by_quit()
    emulated, env = emulated_drive(options, folder, state)
    volume = run_tool(emulated + ["isoinfo", "-d", "-i", "/dev/sr-emu0"], env=env)
    if "Volume set id: %s" % VOLUME_SET not in volume:
        raise StepFailed("the disc lacks the volume set id:\n%s" % volume)
    read_back(emulated, env, folder, "/tree", ("/tree/top.txt", "/tree/docs/readme.txt",
                                               "/tree/docs/deep/numbers.txt"), tree)
    with open(project, "rb") as saved:
        stored = plistlib.load(saved)
    if stored.get("Volume Set Name") != VOLUME_SET:
        raise StepFailed("the saved project lacks the volume set: %r" % stored)
    reopen(options, state, project, added)


if __name__ == "__main__":
    sys.exit(main({"data-project": data_project, "data-project-reopened": reopened}))
