"""End-to-end case of the preferences window: opened from the File menu, each page shown and
photographed, a switch pressed and its setting read back from the settings file."""

import os
import plistlib
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quillmar_e2e  # noqa: E402
from quillmar_e2e import Session, StepFailed, main  # noqa: E402
from Xlib import X  # noqa: E402
from Xlib.ext import xtest  # noqa: E402

PAGES = ["General Preferences", "Burning Preferences", "MP3 Preferences",
         "Progress Preferences", "Volume Preferences"]


def stored_settings(run):
    path = os.path.join(run.home, "config", "quillmar", "defaults.plist")
    with open(path, "rb") as settings:
        return plistlib.load(settings)


def click(run, control):
    """A mouse click on the control, as a person gives it."""
    extents = control.queryComponent().getExtents(quillmar_e2e.pyatspi.DESKTOP_COORDS)
    x = extents.x + min(8, extents.width // 2)
    y = extents.y + extents.height // 2
    xtest.fake_input(run.x, X.MotionNotify, x=x, y=y)
    xtest.fake_input(run.x, X.ButtonPress, 1)
    xtest.fake_input(run.x, X.ButtonRelease, 1)
    run.x.sync()


def preferences(options):
    with Session(options["--app"], options["--artifacts"], "preferences") as run:
        run.wait_for_window(run.text("New Project Title"))
        run.choose_menu_item(run.text("File Menu"), run.text("Preferences Menu Item"))
        window = run.wait_for_window(run.text("Preferences Title"))
        for page in PAGES:
            run.press(run.wait_for_control("page tab", run.text(page), window))
            run.wait_for_control("page tab", run.text(page), window)
            print("screenshot: %s" % run.screenshot(page.split()[0].lower()))
        run.press(run.wait_for_control("page tab", run.text("General Preferences"), window))
        lookup = run.wait_for_control("check box", run.text("Look up audio CDs in CDDB"), window)
        click(run, lookup)
        run.wait_for(lambda: stored_settings(run).get("CDDB Checking Switch") is False,
                     "the CDDB switch to be stored off")
        run.close_window(run.text("Preferences Title"))
        run.wait_until_gone("frame", run.text("Preferences Title"))
        run.end_by_quit()


if __name__ == "__main__":
    sys.exit(main({"preferences": preferences}))
