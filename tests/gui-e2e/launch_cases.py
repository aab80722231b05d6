"""End-to-end cases of the application's launch: the chooser, the menus, the about panel and
a project given on the command line that does not exist."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from quillmar_e2e import Session, StepFailed, main  # noqa: E402

KIND_BUTTONS = ["CD Copy CD String", "Audio CD String", "Data CD String", "MP3 CD String",
                "Live Audio CD String", "Multiple CD Copy String", "Picture CD Copy String"]
KIND_PULL_DOWNS = ["VCD/SVCD Movie CD String", "Mixed Mode CD String"]
OUTLET_NAMES = ["contentView", "drawerCheckbox", "splashScreenPanel", "cdCopyBtn",
                "vcdSVCDBtn", "layoutSelectWindow", "mainMenu", "fileMenu"]


def session(options, name, arguments=()):
    return Session(options["--app"], options["--artifacts"], name, arguments)


def wait_for_chooser(run):
    return run.wait_for_window(run.text("New Project Title"))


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
        alert = run.wait_for(lambda: next(iter(run.find_all("alert")), None),
                             "an alert about the project")
        if missing not in alert.description and missing not in " ".join(
                node.name for node in run._walk(alert)):
            raise StepFailed("the alert does not name %s" % missing)
        run.press(run.wait_for_control("push button", run.text("OK"), alert))
        wait_for_chooser(run)
        run.wait_until_gone("alert", alert.name)
        run.end_by_quit()


if __name__ == "__main__":
    sys.exit(main({"chooser": chooser, "about": about, "menus": menus,
                   "missing-project": missing_project}))
