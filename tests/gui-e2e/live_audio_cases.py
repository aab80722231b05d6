"""End-to-end case of a live recording: from the chooser a person opens a live audio CD
project, finds the scripted microphone, records two seconds while the meters light, stops,
finds the take in the track list, burns it to the emulated CD-R and quits without saving,
as through the accessibility tree."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quillmar_e2e  # noqa: E402
from burn_cases import text_of  # noqa: E402
from project_steps import sensitive  # noqa: E402
from preferences_cases import click  # noqa: E402
from quillmar_e2e import Session, main  # noqa: E402


def seconds_of(text):
    """m:ss as seconds; -1 for any other text."""
    match = re.fullmatch(r"(\d+):(\d\d)", text.strip())
    return int(match.group(1)) * 60 + int(match.group(2)) if match else -1


def live_window(run):
    """The live audio project's window: the frame that offers Record."""
    record = run.text("Live Record")
    return run.wait_for(lambda: next((frame for frame in run.find_all("frame")
                                      if run.find("push button", record, frame)), None),
                        "the live audio project window")


def choose_cd_recorder(run, window):
    """Picks the emulated CD recorder (not the DVD one) in the destination pop-up."""
    cd = lambda name: "CD RECORDER" in name.upper() and "DVD" not in name.upper()
    combo = run.wait_for(
        lambda: next((c for c in run.find_all("combo box", root=window)
                      if cd(c.name) or any(cd(n.name) for n in run._walk(c))), None),
        "the destination pop-up")
    if cd(combo.name):
        return
    run.press(combo)
    item = run.wait_for(lambda: next((node for node in run._walk(combo)
                                      if node.getRoleName() in ("list item", "menu item")
                                      and cd(node.name)), None), "the CD recorder listed")
    # As a person does with the keys: down from the first recorder to it, then Return.
    for _ in range(item.getIndexInParent()):
        run.key("Down")
    run.key("Return")
    run.wait_for(lambda: cd(combo.name), "the CD recorder chosen")


def burn_take(run):
    """In the options sheet: underrun protection on, Burn Disc, then the result's OK. A take
    of seconds burns too quickly for the progress sheet to be seen."""
    burn_button = run.wait_for_control("push button", run.text("Burn Disc"))
    underrun = run.wait_for_control("check box", run.text("Buffer Underrun Protection"))
    checked = lambda: underrun.getState().contains(quillmar_e2e.pyatspi.STATE_CHECKED)
    if not checked():
        click(run, underrun)
    run.wait_for(checked, "buffer underrun protection on")
    run.press(burn_button)
    message = lambda: next((label for label in run.find_all("label")
                            if text_of(label).startswith(run.text("Burn Complete"))), None)
    run.wait_for(message, "the burn's result")
    print("screenshot: %s" % run.screenshot("burn-complete"))
    run.press(run.wait_for_control("push button", run.text("OK")))
    run.wait_for(lambda: message() is None, "the result sheet closed")


def live_audio(options):
    with Session(options["--app"], options["--artifacts"], "live-audio",
                 defaults={"Verify Data Switch": "NO"}) as run:
        chooser = run.wait_for_window(run.text("New Project Title"))
        run.press(run.wait_for_control("push button", run.text("Live Audio CD String"), chooser))
        window = live_window(run)
        microphone = lambda combo: "Studio Microphone" in combo.name or any(
            node.name == "Studio Microphone" for node in run._walk(combo))
        run.wait_for(lambda: any(microphone(combo)
                                 for combo in run.find_all("combo box", root=window)),
                     "the microphone in the input pop-up")
        run.wait_for_control("slider", run.text("Live Gain"), window)
        run.wait_for_control("check box", run.text("Live Monitor"), window)
        run.press(run.wait_for_control("push button", run.text("Live Record"), window))
        stop = run.wait_for_control("push button", run.text("Live Stop"), window)
        # A person records for a while and watches the meters: until the recorded time reads
        # two seconds.
        recorded = run.wait_for_control("label", run.text("Live Duration"), window)
        run.wait_for(lambda: seconds_of(text_of(recorded)) >= 2, "two seconds recorded")
        print("screenshot: %s" % run.screenshot("recording"))
        run.press(stop)
        run.wait_for_control("push button", run.text("Live Record"), window)
        shown = seconds_of(text_of(recorded))
        take = run.wait_for(lambda: next((cell for cell in run._walk(window)
                                          if text_of(cell).startswith("Track(")), None),
                            "the take in the track list")
        print("take: %s, recorded time %d s" % (text_of(take), shown))
        # Its length in the table: at least the two seconds, at most what the window showed
        # when it stopped (and the second it was in).
        run.wait_for(lambda: any(2 <= seconds_of(text_of(cell)) <= shown + 1
                                 for cell in run._walk(window)
                                 if cell.getRoleName() == "table cell"), "the take's length")
        print("screenshot: %s" % run.screenshot("recorded"))
        choose_cd_recorder(run, window)
        burn = run.wait_for_control("push button", run.text("Burn"), window)
        run.wait_for(lambda: sensitive(burn), "Burn enabled")
        run.press(burn)
        burn_take(run)
        # The recording panel is back once the result is closed.
        run.wait_for_control("push button", run.text("Live Record"), window)
        # The take is not saved: a person says Don't Save at quit.
        run.end_by_quit(dont_save=True)


if __name__ == "__main__":
    sys.exit(main({"live-audio": live_audio}))
