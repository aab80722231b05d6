"""What a person or a screen reader asks of a project window while one of its panels holds it:
a data project with a file in it, over its Save panel, its Open panel, its Add panel, and the
Save panel's refusal "The folder ... does not exist.", each asked for Save As, Open, Close,
Quit and Burn through their keys and through the accessibility actions of the File menu's
items and the Burn button (a screen reader's route, which passes the modal state by). Every request is refused or waits for the panel: no second panel,
no burn, the program alive, and an action's refusal leaves a word on the panel that the
accessibility tree reads out. A quit asked for under the panel waits for it and asks about
the changed project once, when the panel is answered. Afterwards three files chosen in the Add
panel's list with a click and Ctrl+A and answered with Return are all added, and Save As writes
the project."""

import os
import sys

from gi.repository import GLib
from Xlib import X, XK
from Xlib.ext import xtest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from data_project_cases import data_window  # noqa: E402
from preferences_cases import click  # noqa: E402
from project_steps import (add_through_panel, choose_iso_writer, new_project,  # noqa: E402
                           panel_name_field, save_as, sensitive)
import quillmar_e2e  # noqa: E402
from quillmar_e2e import Session, StepFailed, main  # noqa: E402

# What a request refused under a modal panel leaves on it.
REFUSED_WORD = "Finish with this panel first."
SANITIZER_REPORTS = ("AddressSanitizer", "runtime error", "LeakSanitizer")

# The requests: their key equivalents (a key and the modifiers held) and the menu item's text
# key, or None for the window's Burn button.
REQUESTS = {
    "Save As": (("s", "Control_L", "Shift_L"), "Save As Menu Item"),
    "Open": (("o", "Control_L"), "Open Menu Item"),
    "Close": (("w", "Control_L"), "Close Menu Item"),
    "Quit": (("q", "Control_L"), "Quit Menu Item"),
    "Burn": (("b", "Control_L"), None),
}
# Two quits reach the program under each panel (Ctrl+Q, the program's quit from every window
# and panel, and the Quit item's action): the first one's question about the changed project
# waits for the panel, the second is not asked twice.
QUITS_PER_PANEL = 1


def chord(run, key, *held):
    """Presses `key` while the keys `held` are down, as a keyboard gives it."""
    codes = [run.x.keysym_to_keycode(XK.string_to_keysym(name)) for name in held]
    code = run.x.keysym_to_keycode(XK.string_to_keysym(key))
    for modifier in codes:
        xtest.fake_input(run.x, X.KeyPress, modifier)
    xtest.fake_input(run.x, X.KeyPress, code)
    xtest.fake_input(run.x, X.KeyRelease, code)
    for modifier in reversed(codes):
        xtest.fake_input(run.x, X.KeyRelease, modifier)
    run.x.sync()


def alive(run, where):
    if run.process.poll() is not None:
        raise StepFailed("%s: the program ended with %s" % (where, run.process.returncode))
    no_sanitizer_report(run, where)


def no_sanitizer_report(run, where):
    run.log.flush()
    with open(run.log.name, encoding="utf-8", errors="replace") as log:
        output = log.read()
    found = [report for report in SANITIZER_REPORTS if report in output]
    if found:
        raise StepFailed("%s: %s in the program's output" % (where, found))


def word_shown(run):
    """The refusal's word while the accessibility tree shows it."""
    showing = quillmar_e2e.pyatspi.STATE_SHOWING
    return next((node for node in (run.application.getChildAtIndex(index)
                                   for index in range(run.application.childCount))
                 if node is not None and node.getRoleName() == "tool tip" and
                 node.name == REFUSED_WORD and node.getState().contains(showing)), None)


class Held:
    """The project window and what a request reaches it through, found while it takes input."""

    def __init__(self, run, window):
        self.run = run
        self.window = window
        self.file_menu = file_menu = run.wait_for_control("menu item", run.text("File Menu"),
                                                          window)
        self.items = {}
        for request, (_, item) in REQUESTS.items():
            if item is None:
                self.items[request] = run.wait_for_control("push button", run.text("Burn"),
                                                           window)
            else:
                self.items[request] = run.wait_for(
                    lambda item=item: next(iter(run.find_all("menu item", run.text(item),
                                                             file_menu, showing=False)), None),
                    "the menu item %s" % item)

    def one_panel(self, where):
        """The one panel up: a second one is a request that got through."""
        cancels = self.run.find_all("push button", "Cancel")
        if len(cancels) != 1:
            raise StepFailed("%s: %d panels up" % (where, len(cancels)))
        return cancels[0]


def sync_keys(run, field, before_field=()):
    """Waits until the program has taken every key sent so far: an "x" typed into the panel's
    emptied name field after them shows once they all went before it. `before_field` are keys
    pressed first (Return answering an alert)."""
    for key in before_field:
        run.key(key)
    run.wait_for(lambda: run.find("alert") is None, "the alert answered")
    run.type_into(field, "")
    run.key("x")
    run.wait_for(lambda: field.queryText().getText(0, -1) == "x", "the keys taken")


def through_keys(run, held, field, alert):
    for keys, _ in REQUESTS.values():
        chord(run, keys[0], *keys[1:])
    sync_keys(run, field, ("Return",) if alert else ())


def click_word_away(run):
    """A click on the last refusal's word takes it down, as a person clicks a tip away: a new
    refusal shows only once the last word is gone, which by itself stays ten seconds."""
    word = word_shown(run)
    if word is None:
        return
    try:
        extents = word.queryComponent().getExtents(0)
    except GLib.Error:  # its ten seconds ran out since it was found: gone as the click wanted
        return
    xtest.fake_input(run.x, X.MotionNotify, x=extents.x + extents.width // 2,
                     y=extents.y + extents.height // 2)
    xtest.fake_input(run.x, X.ButtonPress, 1)
    xtest.fake_input(run.x, X.ButtonRelease, 1)
    run.x.sync()


def through_actions(run, held, field, alert):
    for request, node in held.items.items():
        click_word_away(run)
        run.wait_for(lambda: word_shown(run) is None, "the last word gone")
        run.press(node)
        run.wait_for(lambda: word_shown(run), "the word after %s" % request)
        if alert and run.find("alert") is None:
            raise StepFailed("%s took the panel's refusal down" % request)
    sync_keys(run, field, ("Return",) if alert else ())


# A click reaches neither the menu bar nor Burn: the sheet covers them, and takes the click.
ROUTES = (("keys", through_keys), ("actions", through_actions))


def refusal_up(run, field, save, missing):
    """The Save panel's refusal of a folder that does not exist."""
    run.type_into(field, missing)
    run.wait_for(lambda: sensitive(save), "Save enabled")
    run.press(save)
    alert = run.wait_for(lambda: run.find("alert"), "the refusal")
    text = "\n".join(node.name for node in run._walk(alert))
    if "does not exist" not in text:
        raise StepFailed("the refusal says: %s" % text)


def answer_quits(run, where):
    """The quits asked for under the panel, each asking about the changed project now:
    Cancel keeps the program."""
    for number in range(QUITS_PER_PANEL):
        dont_save = run.wait_for(lambda: run.find("push button", "Don't Save"),
                                 "%s: the quit's question %d" % (where, number + 1))
        run.press(run.wait_for_control("push button", "Cancel", dont_save.parent))
        run.wait_until_gone("push button", "Don't Save")
    alive(run, where)


def chosen_with_return(run, window):
    """A folder of three files gone into in the Add panel, its first row clicked, Ctrl+A and
    Return in the list: the three are added (Return once answered the current row alone)."""
    folder = os.path.join(run.home, "three")
    names = ("one.txt", "three.txt", "two.txt")
    os.mkdir(folder)
    for name in names:
        with open(os.path.join(folder, name), "w", encoding="utf-8") as out:
            out.write(name)
    run.press(run.wait_for_control("push button", run.text("Add"), window))
    press = run.wait_for_control("push button", "Open")
    dialog, field = panel_name_field(run, press)
    run.type_into(field, folder + "/")
    run.wait_for(lambda: sensitive(press), "Open enabled")
    run.press(press)
    row = run.wait_for(lambda: next((node for node in run._walk(dialog)
                                     if node.getRoleName() in quillmar_e2e.VIEW_ITEM_ROLES and
                                     node.name == names[0]), None), "the folder listed")
    click(run, row)
    run.key("a", "Control_L")
    run.key("Return")
    run.wait_until_gone("push button", "Open")
    shown = lambda: {name for name in names
                     if any(node.name == name for node in run._walk(window))}
    run.wait_for(lambda: shown() == set(names), "the three files added")
    print("three files chosen with Ctrl+A and Return: all added", flush=True)


def panel_hold(options):
    with Session(options["--app"], options["--artifacts"], "panel-hold") as run:
        notes = os.path.join(run.home, "notes.txt")
        with open(notes, "w", encoding="utf-8") as out:
            out.write("kept\n")
        new_project(run, "Data CD String")
        window = data_window(run)
        add_through_panel(run, window, notes)
        choose_iso_writer(run, window)
        burn = run.wait_for_control("push button", run.text("Burn"), window)
        run.wait_for(lambda: sensitive(burn), "Burn enabled")
        held = Held(run, window)
        print("the project ready, its window held next", flush=True)
        openers = {
            "save": lambda: run.press(held.items["Save As"]),
            "open": lambda: run.press(held.items["Open"]),
            "add": lambda: run.press(run.wait_for_control("push button", run.text("Add"),
                                                          window)),
        }
        missing = os.path.join(run.home, "no such folder", "kept.qmdata")
        for panel in ("save", "open", "add", "refusal"):
            opener = openers["save" if panel == "refusal" else panel]
            opener()
            cancel = run.wait_for(lambda: run.find("push button", "Cancel"), "the panel")
            answer = run.wait_for(lambda: run.find("push button", "Save") or
                                  run.find("push button", "Open"), "the panel's button")
            _, field = panel_name_field(run, answer)
            for route, through in ROUTES:
                where = "%s panel, %s" % (panel, route)
                if panel == "refusal":
                    refusal_up(run, field, answer, missing)
                through(run, held, field, panel == "refusal")
                alive(run, where)
                held.one_panel(where)
                print("%s: refused, the panel kept" % where, flush=True)
            run.press(cancel)
            answer_quits(run, "%s panel" % panel)
        chosen_with_return(run, window)
        project = os.path.join(run.home, "kept.qmdata")
        save_as(run, project)
        alive(run, "the save after the panels")
        print("screenshot: %s" % run.screenshot("saved"))
        run.end_by_quit()
        no_sanitizer_report(run, "the quit")


if __name__ == "__main__":
    sys.exit(main({"panel-hold": panel_hold}))
