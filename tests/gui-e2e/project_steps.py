"""Steps every project case of the program takes alike: typing a path into a file panel,
finding the window a project opened, a burn started from it, Save As, and a reopening of
the saved project in a process of its own."""

import json
import os
import subprocess
import sys

import quillmar_e2e
from burn_cases import burn_disc, choose, choose_recorder, text_of
from quillmar_e2e import StepFailed


def sensitive(control):
    return control.getState().contains(quillmar_e2e.pyatspi.STATE_SENSITIVE)


def panel_name_field(run, control):
    """The file panel that holds `control`, and its name field."""
    dialog = control
    while dialog.getRoleName() not in ("dialog", "frame", "window"):
        dialog = dialog.parent
    field = run.wait_for(
        lambda: next((node for node in run.find_all("text", root=dialog)
                      if "name" in (node.name + node.description).lower()), None),
        "the panel's name field")
    return dialog, field


def type_path_into_panel(run, button, path, replace=False):
    """Types `path` into the file panel's name field and presses its `button`; with `replace`,
    answers the panel's question whether to replace the file there with Yes."""
    press = run.wait_for_control("push button", button)
    _, field = panel_name_field(run, press)
    run.type_into(field, path)
    run.wait_for(lambda: sensitive(press), "%s enabled" % button)
    run.press(press)
    if replace:
        run.press(run.wait_for_control("push button", "Yes"))
    run.wait_until_gone("push button", button)


def add_through_panel(run, window, path, button="Add"):
    """Presses the window's `button` (a text key) and opens `path` in the file panel."""
    run.press(run.wait_for_control("push button", run.text(button), window))
    type_path_into_panel(run, "Open", path)


def window_offering(run, role, name, what):
    """The frame that holds a control of `role` named `name`: a project's window."""
    return run.wait_for(lambda: next((frame for frame in run.find_all("frame")
                                      if run.find(role, name, frame)), None), what)


def burn_from_window(run, window, watch_writing=True, product="RECORDER", as_opened=False):
    """Chooses the emulated recorder whose label holds `product`, presses Burn once it is
    enabled and burns the disc from the options sheet (see burn_disc); the result's text."""
    choose_recorder(run, window, product)
    burn = run.wait_for_control("push button", run.text("Burn"), window)
    run.wait_for(lambda: sensitive(burn), "Burn enabled")
    run.press(burn)
    return burn_disc(run, watch_writing=watch_writing, as_opened=as_opened)


def save_as(run, project):
    """File > Save As into `project`, waited for on disk."""
    run.choose_menu_item(run.text("File Menu"), run.text("Save As Menu Item"))
    type_path_into_panel(run, "Save", project)
    run.wait_for(lambda: os.path.exists(project), "the saved project")


def reopen(script, options, case, state, project, expected=None):
    """Runs `case` of `script` in a process of its own (the accessibility library keeps its
    first bus for the life of a process) over `state`, opening `project`."""
    extra = {"--case": case, "--state": state, "--project": project}
    if expected is not None:
        extra["--expected"] = json.dumps(expected)
    argv = [sys.executable, os.path.abspath(script)]
    for key, value in dict(options, **extra).items():
        argv += [key, value]
    run = subprocess.run(argv, capture_output=True, text=True, timeout=quillmar_e2e.remaining())
    print(run.stdout, end="")
    if run.returncode != 0:
        raise StepFailed("the reopened project: %s" % run.stderr.strip())


def choose_iso_writer(run, window):
    """Chooses the ISO image writer as the destination; the image's path."""
    writer = run.text("ISO Image Writer")
    combo = run.wait_for(
        lambda: next((c for c in run.find_all("combo box", root=window)
                      if any(n.name == writer for n in run._walk(c))), None),
        "the destination pop-up")
    choose(run, combo, lambda name: name == writer)
    path = run.wait_for(lambda: next((text_of(label) for label in run.find_all("label",
                                                                              root=window)
                                      if text_of(label).endswith(".iso")), None),
                        "the ISO image's path").strip()
    # The path shows the home as "~".
    return os.path.join(run.home, path[2:]) if path.startswith("~/") else path


def burn_to_iso_image(run, window):
    """Chooses the ISO image writer, presses Burn and closes the result; the image's path and
    the result's text."""
    path = choose_iso_writer(run, window)
    burn = run.wait_for_control("push button", run.text("Burn"), window)
    run.wait_for(lambda: sensitive(burn), "Burn enabled")
    run.press(burn)
    message = lambda: next((label for label in run.find_all("label")
                            if text_of(label).startswith(run.text("Burn Complete"))), None)
    result = text_of(run.wait_for(message, "the burn's result"))
    print("screenshot: %s" % run.screenshot("burn-complete"))
    run.press(run.wait_for_control("push button", run.text("OK")))
    run.wait_for(lambda: message() is None, "the result sheet closed")
    return path, result


def new_project(run, kind):
    """Presses the chooser's button of the project kind whose text key is `kind`."""
    chooser = run.wait_for_window(run.text("New Project Title"))
    run.press(run.wait_for_control("push button", run.text(kind), chooser))
