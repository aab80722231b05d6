"""End-to-end case of a burn: a data window over a fixture folder burns to an emulated CD-R
whose disc lives in a state file, as a person does it through the accessibility tree; real
tools then read the disc back through the emulated drive's device node."""

import filecmp
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quillmar_e2e  # noqa: E402
from disc_cases import DiscSession  # noqa: E402
from preferences_cases import click  # noqa: E402
from quillmar_e2e import Session, StepFailed, main  # noqa: E402


class BurnSession(DiscSession):
    """A run of the data-window program over `folder`, its recorder's disc in a state file."""

    def __init__(self, options, name, state, folder):
        Session.__init__(self, options["--app"], options["--artifacts"], name,
                         arguments=[folder], defaults={"Verify Data Switch": "NO"})
        self.state = state


def run_tool(argv, **kwargs):
    run = subprocess.run(argv, capture_output=True, text=True, timeout=quillmar_e2e.remaining(),
                         **kwargs)
    if run.returncode != 0:
        raise StepFailed("%s: %s" % (" ".join(argv), run.stderr))
    return run.stdout


def fixture_tree(folder):
    tree = os.path.join(folder, "tree")
    for relative, text in (("top.txt", "top of the disc\n"),
                           ("docs/readme.txt", "read me\n"),
                           ("docs/deep/numbers.txt", "".join("%d\n" % i for i in range(5000))),
                           # Big enough for the progress sheet to be seen while it writes.
                           ("docs/deep/filler.txt", "".join("line %08d\n" % i
                                                            for i in range(300000)))):
        path = os.path.join(tree, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
    return tree


def text_of(label):
    try:
        return label.queryText().getText(0, -1)
    except (NotImplementedError, AttributeError):
        return label.name


def choose(run, combo, probe):
    """Opens the pop-up with a click and clicks its item that `probe` accepts. A click that
    lands while the list is still moving into place closes it unchosen: a person opens it
    again and clicks once more."""
    showing = quillmar_e2e.pyatspi.STATE_SHOWING
    # Whether the list is open: its items go on saying they show once it has closed.
    expanded = lambda: combo.getState().contains(quillmar_e2e.pyatspi.STATE_EXPANDED)

    def item_shown():
        return expanded() and next((node for node in run._walk(combo)
                                    if node.getRoleName() == "list item" and probe(node.name)
                                    and node.getState().contains(showing)), None)

    # The pop-up is named by the item it shows.
    while not probe(combo.name):
        click(run, combo)
        item = run.wait_for(item_shown, "the item shown")
        click(run, item)
        run.wait_for(lambda: probe(combo.name) or not expanded(),
                     "the item chosen or the list closed")


def choose_recorder(run, window, product="RECORDER"):
    """Picks the emulated recorder whose label holds `product` in the window's destination
    pop-up."""
    recorder = lambda name: product in name.upper()
    # The destination pop-up: the one that offers the recorder.
    combo = run.wait_for(
        lambda: next((c for c in run.find_all("combo box", root=window)
                      if recorder(c.name) or any(recorder(n.name) for n in run._walk(c))),
                     None),
        "the destination pop-up")
    choose(run, combo, recorder)


def press_burn_disc(run, as_opened=False, button="Burn Disc"):
    """In the burn options sheet: ticks underrun protection (or, `as_opened`, leaves the sheet
    as a new user sees it, which for the emulated recorders has the protection on) and presses
    Burn Disc (or the button whose text key is `button`)."""
    burn_button = run.wait_for_control("push button", run.text(button))
    underrun = run.wait_for_control("check box", run.text("Buffer Underrun Protection"))
    checked = lambda: underrun.getState().contains(quillmar_e2e.pyatspi.STATE_CHECKED)
    if as_opened:
        # The recorder has the protection: the sheet opens with it on, for the user to keep.
        if not checked():
            raise StepFailed("the burn sheet opens with underrun protection off")
        if not underrun.getState().contains(quillmar_e2e.pyatspi.STATE_SENSITIVE):
            raise StepFailed("the burn sheet does not let the user turn underrun protection off")
    else:
        # The recorder guards against buffer underrun: a person ticks it, so that a stall of
        # this busy test machine cannot starve the drive.
        if not checked():
            click(run, underrun)
        run.wait_for(checked, "buffer underrun protection on")
    print("screenshot: %s" % run.screenshot("burn-options"))
    run.press(burn_button)


def burn_disc(run, watch_writing=True, as_opened=False, button="Burn Disc"):
    """In the burn options sheet: ticks underrun protection (or, `as_opened`, leaves the sheet
    as a new user sees it: protection on), presses Burn Disc (or `button`), watches the
    progress (unless the disc is too short for it to be seen) and closes the result, whose
    text it answers."""
    press_burn_disc(run, as_opened, button)
    message = lambda: next((label for label in run.find_all("label")
                            if text_of(label).startswith(run.text("Burn Complete"))), None)
    if watch_writing:
        writing = lambda: next((label for label in run.find_all("label")
                                if text_of(label) == run.text("Phase Writing Data")), None)
        # A quick machine may finish a small disc before the sheet is seen writing.
        run.wait_for(lambda: writing() or message(), "the progress sheet writing")
        if message() is None:
            print("screenshot: %s" % run.screenshot("burn-progress"))
    done = run.wait_for(message, "the burn's result")
    result = text_of(done)
    print("screenshot: %s" % run.screenshot("burn-complete"))
    run.press(run.wait_for_control("push button", run.text("OK")))
    run.wait_for(lambda: message() is None, "the result sheet closed")
    return result


def same_trees(left, right):
    compare = filecmp.dircmp(left, right)
    if compare.left_only or compare.right_only or compare.diff_files or compare.funny_files:
        return False
    _, mismatch, errors = filecmp.cmpfiles(left, right, compare.common_files, shallow=False)
    return not mismatch and not errors and all(
        same_trees(os.path.join(left, d), os.path.join(right, d)) for d in compare.common_dirs)


def fresh_folder(options, name):
    """An empty folder `name` among the artifacts, whatever an earlier run left there."""
    folder = os.path.join(options["--artifacts"], name)
    subprocess.run(["rm", "-rf", folder], check=False)
    os.makedirs(folder)
    return folder


def blank_cd_r(options, folder):
    """A blank CD-R's state file made by imagetool in `folder`."""
    state = os.path.join(folder, "cd-r.state")
    run_tool([options["--imagetool"], "medium", "new", "cd-r", state])
    return state


def blank_cd_r_and_tree(options, name):
    """A fresh folder `name` holding the fixture tree and a blank CD-R's state file."""
    folder = fresh_folder(options, name)
    tree = fixture_tree(folder)
    return folder, tree, blank_cd_r(options, folder)


def blank_disc_label(run, window):
    """The drive panel's label of a blank disc, or None."""
    return next((label for label in run.find_all("label", root=window)
                 if text_of(label).startswith(run.text("Blank Disc"))), None)


def burn_when_ready(run, window):
    """Chooses the recorder, then waits as a person does until the panel shows the blank disc
    and offers Burn; answers the Burn button."""
    choose_recorder(run, window)
    burn = run.wait_for_control("push button", run.text("Burn"), window)
    run.wait_for(lambda: blank_disc_label(run, window), "the blank disc in the drive panel")
    run.wait_for(lambda: burn.getState().contains(quillmar_e2e.pyatspi.STATE_SENSITIVE),
                 "Burn enabled")
    return burn


def burn_data(options):
    folder, tree, state = blank_cd_r_and_tree(options, "burn-data-discs")
    with BurnSession(options, "burn-data", state, tree) as run:
        window = run.wait_for_window("DataDoc")
        burn = burn_when_ready(run, window)
        # A file gone from its place: the missing-files sheet, then Cancel gives up the burn.
        top = os.path.join(tree, "top.txt")
        os.rename(top, top + ".away")
        run.press(burn)
        cancel = run.wait_for_control("push button", run.text("Cancel"))
        run.wait_for_control("push button", run.text("Browse"))
        run.wait_for(lambda: any(text_of(cell).endswith("top.txt")
                                 for cell in run._walk(run.find("table", run.text(
                                     "Missing Files Title")) or window)),
                     "the missing file listed")
        print("screenshot: %s" % run.screenshot("missing-files"))
        run.press(cancel)
        run.wait_until_gone("push button", run.text("Browse"))
        os.rename(top + ".away", top)
        run.wait_for(lambda: burn.getState().contains(quillmar_e2e.pyatspi.STATE_SENSITIVE),
                     "Burn enabled again")
        run.press(burn)
        done = burn_disc(run)
        if run.text("Time Elapsed") not in done:
            raise StepFailed("the result lacks the time: %r" % done)
        run.end_by_quit()
    emulated, env = emulated_drive(options, folder, state)
    read_back(emulated, env, folder, "/", ("/top.txt", "/docs/readme.txt",
                                           "/docs/deep/numbers.txt"), tree)


class OverwriteBurnSession(BurnSession):
    """A burn session whose DVD recorder holds a DVD-RW formatted for restricted overwrite,
    kept in the state file `state`."""

    def _write_drives(self):
        path = os.path.join(self.home, "drives.txt")
        with open(path, "w", encoding="utf-8") as drives:
            drives.write("drive dvd-recorder\nstate %s\nmedium formatted dvd-rw\n" % self.state)
        return path


def burn_restricted_overwrite(options):
    """A data project burnt to a DVD-RW formatted for restricted overwrite: the panel shows
    the disc, the options sheet offers Burn Session (a disc written in place has no disc to
    close), the result tells the burn complete, and the disc reads back equal to the tree."""
    folder = fresh_folder(options, "burn-restricted-overwrite-discs")
    tree = fixture_tree(folder)
    state = os.path.join(folder, "dvd-rw.state")
    with OverwriteBurnSession(options, "burn-restricted-overwrite", state, tree) as run:
        window = run.wait_for_window("DataDoc")
        choose_recorder(run, window)
        burn = run.wait_for_control("push button", run.text("Burn"), window)
        run.wait_for(lambda: next((label for label in run.find_all("label", root=window)
                                   if run.text("DVD-RW Disc") in text_of(label)),
                                  None),
                     "the DVD-RW in the drive panel")
        run.wait_for(lambda: burn.getState().contains(quillmar_e2e.pyatspi.STATE_SENSITIVE),
                     "Burn enabled")
        run.press(burn)
        disc_button = run.wait_for_control("push button", run.text("Burn Disc"))
        if disc_button.getState().contains(quillmar_e2e.pyatspi.STATE_SENSITIVE):
            raise StepFailed("Burn Disc is offered for a disc written in place")
        done = burn_disc(run, button="Burn Session")
        if run.text("Time Elapsed") not in done:
            raise StepFailed("the result lacks the time: %r" % done)
        log = run.wait_for(lambda: burn_log(run) if "Burn Result: " in burn_log(run) else None,
                           "the burn log's result")
        if not last_result_line(log).startswith("Burn Result: Successful"):
            raise StepFailed("the burn log's last result is not a success:\n%s" % log)
        run.end_by_quit()
    emulated, env = emulated_drive(options, folder, state, "dvd-recorder")
    read_back(emulated, env, folder, "/", ("/top.txt", "/docs/readme.txt",
                                           "/docs/deep/numbers.txt"), tree)


def burn_log(run):
    """The burn log as it is now; empty before the first burn."""
    path = os.path.join(run.home, ".local", "state", "quillmar", "pyqlog.txt")
    try:
        with open(path, encoding="utf-8", errors="replace") as log:
            return log.read()
    except FileNotFoundError:
        return ""


class FaultyBurnSession(BurnSession):
    """A burn session whose recorder's description ends with the fault statements `faults`;
    `verify` turns the verify after the burn on."""

    def __init__(self, options, name, state, folder, faults, verify=False):
        BurnSession.__init__(self, options, name, state, folder)
        if verify:
            self.defaults["Verify Data Switch"] = "YES"
        self.faults = faults

    def _write_drives(self):
        path = os.path.join(self.home, "drives.txt")
        with open(path, "w", encoding="utf-8") as drives:
            drives.write("drive cd-recorder\nstate %s\n%s" % (self.state, self.faults))
        return path


class FailingBurnSession(FaultyBurnSession):
    """A burn session whose recorder fails every WRITE that reaches block `block`."""

    def __init__(self, options, name, state, folder, block):
        FaultyBurnSession.__init__(self, options, name, state, folder,
                                   "write-error %d 3/0C/00\n" % block)
        self.block = block


# A block well inside the fixture's filler file.
FAILING_BLOCK = 1000


def burn_write_error(options):
    """A write error midway: the result's headline, its text naming the block and what the
    disc now is, and the burn log's result line agree with what cdrdao finds on the disc."""
    folder, tree, state = blank_cd_r_and_tree(options, "burn-write-error-discs")
    with FailingBurnSession(options, "burn-write-error", state, tree, FAILING_BLOCK) as run:
        headline = burn_to_headline(run, "Burn Error", "the result")
        disc = ("The disc is closed with track 1 cut short at block %d: it holds only what "
                "came before. It cannot be written again." % FAILING_BLOCK)
        told = run.wait_for(lambda: next((label for label in run.find_all("label")
                                          if disc in text_of(label)), None),
                            "the result naming what the disc holds")
        print("screenshot: %s" % run.screenshot("burn-write-error"))
        if "block %d of the disc" % FAILING_BLOCK not in text_of(told):
            raise StepFailed("the result does not name the failed block: %r" % text_of(told))
        run.press(run.wait_for_control("push button", run.text("OK")))
        run.wait_for(lambda: headline() is None, "the result sheet closed")
        log = run.wait_for(lambda: burn_log(run) if disc in burn_log(run) else None,
                           "the burn log naming the disc")
        if "Burn Result: Error(s) Occurred" not in log:
            raise StepFailed("the burn log's result line is not the failure:\n%s" % log)
        run.end_by_quit()
    expect_closed_one_track(options, folder, state)
    blocks = exported_blocks(options, folder, state)
    if blocks != FAILING_BLOCK:
        raise StepFailed("the disc holds %d blocks, not %d" % (blocks, FAILING_BLOCK))


def burn_to_headline(run, key, what):
    """Burns the data window's layout with the options sheet's Burn Disc and waits for the
    result whose headline is the text of `key`; answers a probe of that headline."""
    window = run.wait_for_window("DataDoc")
    run.press(burn_when_ready(run, window))
    press_burn_disc(run)
    headline = lambda: next((label for label in run.find_all("label")
                             if text_of(label) == run.text(key)), None)
    run.wait_for(headline, what)
    return headline


def label_with(run, text):
    """The first label whose text holds `text`, or None."""
    return next((label for label in run.find_all("label") if text in text_of(label)), None)


def last_result_line(log):
    """The burn log from its last result line on."""
    return log[log.rfind("Burn Result: "):]


def disk_info(options, folder, state):
    """cdrdao's disk-info of the disc in `state`."""
    emulated, env = emulated_drive(options, folder, state)
    info = subprocess.run(emulated + ["cdrdao", "disk-info", "--device", "/dev/sr-emu0"],
                          capture_output=True, text=True, env=env,
                          timeout=quillmar_e2e.remaining())
    return info.stdout + info.stderr


def expect_closed_one_track(options, folder, state):
    """cdrdao finds the disc in `state` closed, with one track."""
    text = disk_info(options, folder, state)
    for line in ("Appendable           : no", "Last Track           : 1"):
        if line not in text:
            raise StepFailed("cdrdao does not find a closed disc of one track:\n%s" % text)


def exported_blocks(options, folder, state):
    """The number of blocks on the disc in `state`, as imagetool exports them."""
    exported = os.path.join(folder, "exported")
    run_tool([options["--imagetool"], "medium", "export", state, exported])
    return os.path.getsize(os.path.join(exported, "disc.bin")) // 2352


# Where the writer is held while the person presses Cancel: well inside the filler file.
HELD_BLOCK = 600


def burn_cancel_writing(options):
    """Cancel pressed while the writer is held mid-track: the result says the burn was
    cancelled and what the disc now is, the burn log's last result line is the cancel naming
    the same disc, and cdrdao and the exported blocks find that disc."""
    folder, tree, state = blank_cd_r_and_tree(options, "burn-cancel-writing-discs")
    release = os.path.join(folder, "release")
    with FaultyBurnSession(options, "burn-cancel-writing", state, tree,
                           "writes-held-until %d %s\n" % (HELD_BLOCK, release)) as run:
        window = run.wait_for_window("DataDoc")
        run.press(burn_when_ready(run, window))
        press_burn_disc(run)
        run.wait_for(lambda: label_with(run, run.text("Phase Writing Data")),
                     "the progress sheet writing")
        run.press(run.wait_for_control("push button", run.text("Cancel")))
        run.wait_for(lambda: label_with(run, run.text("Burn Cancelling")), "the cancel taken")
        # The drive takes the held block only now, after the cancel.
        open(release, "w", encoding="utf-8").close()
        headline = lambda: next((label for label in run.find_all("label")
                                 if text_of(label) == run.text("Burn Cancelled")), None)
        run.wait_for(headline, "the result")
        run.wait_for(lambda: label_with(run, run.text("Cancelled Disc Title")),
                     "the result's title")
        told = run.wait_for(lambda: label_with(run, "The disc is closed with track 1 cut short "
                                                    "at block "), "the disc in the result")
        sentence = text_of(told)
        print("screenshot: %s" % run.screenshot("burn-cancelled"))
        run.press(run.wait_for_control("push button", run.text("OK")))
        run.wait_for(lambda: headline() is None, "the result sheet closed")
        log = run.wait_for(lambda: burn_log(run) if sentence in burn_log(run) else None,
                           "the burn log naming the disc")
        if not last_result_line(log).startswith("Burn Result: Cancelled"):
            raise StepFailed("the burn log's last result is not the cancel:\n%s" % log)
        run.end_by_quit()
    cut = int(re.search(r"cut short at block (\d+)", sentence).group(1))
    if cut <= HELD_BLOCK:
        raise StepFailed("the disc was cut at %d, before the held block %d" % (cut, HELD_BLOCK))
    expect_closed_one_track(options, folder, state)
    blocks = exported_blocks(options, folder, state)
    if blocks != cut:
        raise StepFailed("the disc holds %d blocks, the result says %d" % (blocks, cut))


# A block of the filler file that the disc cannot read back.
UNREADABLE_BLOCK = 800


def burn_verify_unreadable(options):
    """The verify after a complete burn meets a block that does not read: the headline is the
    verify's failure naming the block, the burn log's last result line is the failure, and
    cdrdao finds the disc complete (the burn itself wrote every block)."""
    folder, tree, state = blank_cd_r_and_tree(options, "burn-verify-unreadable-discs")
    with FaultyBurnSession(options, "burn-verify-unreadable", state, tree,
                           "read-error %d\n" % UNREADABLE_BLOCK, verify=True) as run:
        headline = burn_to_headline(run, "Verify Failed Headline", "the verify's result")
        named = "Block %d of the disc did not read." % UNREADABLE_BLOCK
        run.wait_for(lambda: label_with(run, named), "the result naming the block")
        if label_with(run, run.text("Burn Complete")) is not None:
            raise StepFailed("a failed verify is still told as a complete burn")
        print("screenshot: %s" % run.screenshot("verify-failed"))
        ok = run.wait_for_control("push button", run.text("OK"))
        run.wait_for(lambda: ok.getState().contains(quillmar_e2e.pyatspi.STATE_SENSITIVE),
                     "OK enabled once the verify ended")
        run.press(ok)
        run.wait_for(lambda: headline() is None, "the result sheet closed")
        log = run.wait_for(lambda: burn_log(run) if named in burn_log(run) else None,
                           "the burn log naming the block")
        if not last_result_line(log).startswith("Burn Result: Error(s) Occurred"):
            raise StepFailed("the burn log's last result is not the failure:\n%s" % log)
        if "Burn Result: Successful" in log:
            raise StepFailed("the burn log calls the burn successful:\n%s" % log)
        run.end_by_quit()
    expect_closed_one_track(options, folder, state)


def emulated_drive(options, folder, state, preset="cd-recorder"):
    """The command prefix and environment that show the disc of `state` at /dev/sr-emu0, in a
    recorder of `preset`."""
    description = os.path.join(folder, "drives.txt")
    with open(description, "w", encoding="utf-8") as drives:
        drives.write("drive %s\nstate %s\n" % (preset, state))
    return ([options["--with-drives"], description, "--"],
            dict(os.environ, QM_BINARY_DIR=options["--build"]))


def read_back(emulated, env, folder, root, paths, tree):
    """xorriso lists `paths` on the disc and extracts `root` equal to the fixture `tree`."""
    listing = run_tool(emulated + ["xorriso", "-indev", "mmc:/dev/sr-emu0", "-find"], env=env)
    for path in paths:
        if "'%s'" % path not in listing and path not in listing:
            raise StepFailed("%s is not on the disc:\n%s" % (path, listing))
    extracted = os.path.join(folder, "extracted")
    run_tool(emulated + ["xorriso", "-osirrox", "on", "-indev", "mmc:/dev/sr-emu0",
                         "-extract", root, extracted], env=env)
    run_tool(["chmod", "-R", "u+w", extracted])
    run_tool(["diff", "-r", tree, extracted])
    if not same_trees(tree, extracted):
        raise StepFailed("the disc's files differ from the fixture")

if __name__ == "__main__":
    sys.exit(main({"burn-data": burn_data, "burn-write-error": burn_write_error,
                   "burn-cancel-writing": burn_cancel_writing,
                   "burn-verify-unreadable": burn_verify_unreadable,
                   "burn-restricted-overwrite": burn_restricted_overwrite}))
