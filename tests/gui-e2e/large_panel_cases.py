"""End-to-end measures of the file panels over a large folder: the user's home holding 20,000
files, where every panel starts, opened again and again through File > Open... on the chooser
and through a data project's Add... button. Each opening waits for the panel to list the whole
folder, reads its first rows and cancels it; the stall probe's figures are printed per opening
(its report grows as the longest stall does, and lists every stall over the budget), and the
session fails past the budget as the suite does. --files N fills the home with N files instead.
Not in the suite: bench/large_windows_bench.sh runs them in the release build."""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from project_steps import new_project, window_offering  # noqa: E402
import quillmar_e2e  # noqa: E402
from quillmar_e2e import Session, main, VIEW_ROLES  # noqa: E402

FILES = 20000
OPENINGS = 7


def controls(node, depth=0):
    """The nodes under `node` without going into the rows of a file view."""
    if node is None or depth > 40:
        return
    yield node
    if node.getRoleName() in VIEW_ROLES:
        return
    for index in range(node.childCount):
        yield from controls(node.getChildAtIndex(index), depth + 1)


def find_control(run, role, name, root=None):
    """The first showing node of `role` named `name`, without going into file views."""
    showing = quillmar_e2e.pyatspi.STATE_SHOWING
    return next((node for node in controls(root or run.application)
                 if node.getRoleName() == role and node.name == name and
                 node.getState().contains(showing)), None)


def listed(dialog):
    """The most rows one of the panel's file views offers, and that view (a table counts its
    rows; its children are its cells and its header's)."""
    best = (0, None)
    for view in (node for node in controls(dialog) if node.getRoleName() in VIEW_ROLES):
        try:
            rows = view.queryTable().nRows
        except NotImplementedError:
            rows = view.childCount
        best = max(best, (rows, view), key=lambda pair: pair[0])
    return best


def first_names(view, count=4):
    """The names in the first rows of `view`, as it shows them."""
    try:
        table = view.queryTable()
        return [table.getAccessibleAt(row, 0).name for row in range(min(table.nRows, count))]
    except NotImplementedError:
        return [view.getChildAtIndex(index).name for index in range(min(view.childCount, count))]


def fill_home(run, files):
    """`files` files in the home, named so that a natural order differs from a plain one, made
    in no order."""
    numbers = list(range(files))
    random.Random(99).shuffle(numbers)
    for number in numbers:
        open(os.path.join(run.home, "track %d.wav" % number), "wb").close()


def stall_figures(run):
    """The running longest stall and the stalls over the budget so far (milliseconds)."""
    reports = [os.path.join(run.stall_folder, entry) for entry in os.listdir(run.stall_folder)
               if entry.startswith("stalls-")]
    if not reports:
        return 0.0, []
    with open(reports[0], encoding="utf-8") as handle:
        report = handle.read()
    longest, _ = Session.stall_figures(report)
    return longest, [length for length, _ in Session.stalls_over_budget(report)]


def open_and_cancel(run, open_panel, number, files):
    before_longest, before_over = stall_figures(run)
    open_panel()
    cancel = run.wait_for(lambda: find_control(run, "push button", "Cancel"), "the panel")
    dialog = cancel
    while dialog.getRoleName() not in ("dialog", "frame", "window"):
        dialog = dialog.parent
    rows, view = run.wait_for(lambda: (lambda pair: pair if pair[0] >= files else None)(
        listed(dialog)), "the panel listing the %d files" % files)
    first = first_names(view)
    run.press(cancel)
    run.wait_for(lambda: not find_control(run, "push button", "Cancel"), "the panel gone")
    longest, over = stall_figures(run)
    new_over = sorted(set(over) - set(before_over), reverse=True) if len(over) > len(
        before_over) else []
    exact = longest > before_longest
    print("opening %d: %d rows, first %s; longest stall %s; over the budget: %s"
          % (number, rows, first,
             "%.1f ms" % longest if exact else "at most %.1f ms" % longest,
             ", ".join("%.1f ms" % length for length in new_over) or "none"), flush=True)


def openings(options, name, open_panel_of, quits=True):
    files = int(options.get("--files", FILES))
    if files != FILES:
        name = name.replace(str(FILES), str(files))
    with Session(options["--app"], options["--artifacts"], name) as run:
        fill_home(run, files)
        open_panel = open_panel_of(run)
        for number in range(1, int(options.get("--openings", OPENINGS)) + 1):
            open_and_cancel(run, open_panel, number, files)
        # On the Add route the window keeps its hidden panel, whose 20,000 rows the menu's walk
        # of the accessible tree would read one by one: the session ends that program itself.
        if quits:
            run.end_by_quit()


def through_open_menu(options):
    def opener(run):
        run.wait_for_window(run.text("New Project Title"))
        return lambda: run.choose_menu_item(run.text("File Menu"), run.text("Open Menu Item"))
    openings(options, "open-panel-%d" % FILES, opener)


def through_add_button(options):
    def opener(run):
        new_project(run, "Data CD String")
        window = window_offering(run, "push button", run.text("Add"), "the data window")
        add = run.wait_for_control("push button", run.text("Add"), window)
        return lambda: run.press(add)
    openings(options, "add-panel-%d" % FILES, opener, quits=False)


if __name__ == "__main__":
    sys.exit(main({"open-panel-%d" % FILES: through_open_menu,
                   "add-panel-%d" % FILES: through_add_button}))
