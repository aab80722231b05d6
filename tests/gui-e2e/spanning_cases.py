"""End-to-end case of disc spanning in the program itself: a person makes a data project
from the chooser, turns spanning on over a small layout, then adds a folder holding a file
larger than the chosen disc size; the warning sheet lists it, Continue takes it out of the
layout, and the saved project keeps spanning on."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quillmar_e2e  # noqa: E402
from burn_cases import blank_cd_r_and_tree, text_of  # noqa: E402
from data_project_cases import ProjectSession, layout_shown, new_data_layout  # noqa: E402
from project_steps import add_through_panel  # noqa: E402
from picture_project_cases import save_and_quit  # noqa: E402
from preferences_cases import click  # noqa: E402
from quillmar_e2e import StepFailed, main  # noqa: E402

# Larger than the smallest disc size (94,720 blocks), smaller than the next one.
HUGE_BYTES = 200 * 1024 * 1024


def spanning(options):
    folder, tree, state = blank_cd_r_and_tree(options, "spanning-discs")
    large = os.path.join(folder, "large")
    os.makedirs(large)
    with open(os.path.join(large, "huge.bin"), "wb") as huge:
        huge.truncate(HUGE_BYTES)  # sparse: no room taken
    project = os.path.join(folder, "Spanned.qmdata")
    with ProjectSession(options, "spanning", state) as run:
        window = new_data_layout(run, tree)
        switch = run.wait_for_control("check box", run.text("Disc Spanning"), window)
        run.wait_for(lambda: switch.getState().contains(quillmar_e2e.pyatspi.STATE_SENSITIVE),
                     "spanning offered for the recorder")
        click(run, switch)
        run.wait_for(lambda: switch.getState().contains(quillmar_e2e.pyatspi.STATE_CHECKED),
                     "spanning on")
        run.wait_for(lambda: any(text_of(node) == run.text("Disc(s)")
                                 for node in run.find_all("label", root=window)),
                     "the count of discs")
        add_through_panel(run, window, large)
        cont = run.wait_for_control("push button", run.text("Continue"))
        sheet = cont
        while sheet.getRoleName() not in ("dialog", "frame", "window"):
            sheet = sheet.parent
        run.wait_for(lambda: any(text_of(cell) == "huge" for cell in run._walk(sheet)),
                     "the large file listed")
        print("screenshot: %s" % run.screenshot("warning-sheet"))
        run.press(cont)
        run.wait_until_gone("push button", run.text("Continue"))
        run.wait_for(lambda: layout_shown(run, window), "the layout")
        if any(text_of(cell) == "huge.bin" for cell in run._walk(window)):
            raise StepFailed("the large file stayed in the layout")
        print("screenshot: %s" % run.screenshot("spanning-window"))
        stored = save_and_quit(run, project)
    if stored.get("Enable Disc Span Key") is not True:
        raise StepFailed("the saved project lost spanning: %r" % stored)


if __name__ == "__main__":
    sys.exit(main({"spanning": spanning}))
