"""End-to-end copies of a coded audio CD in the program itself. cdrdao writes a gapless audio
CD at once, with a catalogue number and an ISRC on every track, whose tracks hold sound up to
their last sample. A person copies it in the copy window directly and through the hard disk
(the switch as a new drive entry has it), track at once and session at once, and in the
multiple copy window through the hard disk to three recorders, one of which is cancelled
alone. cdrdao read-toc of every copy shows the catalogue number and the ISRCs, and
cd-paranoia reads every track of every copy equal, block for block, to the source's."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from burn_cases import burn_disc, choose, run_tool, text_of  # noqa: E402
from copy_cases import (DescribedDrivesSession, copy_window_over_source,  # noqa: E402
                        destination_pop_up, fresh_folder, source_pop_up,
                        take_underrun_protection, temporary_images)
from multiple_copy_cases import (finished_message, multiple_copy_window,  # noqa: E402
                                 press_burn_until_discs_read, tick_blank_recorders)
from preferences_cases import click  # noqa: E402
from project_steps import sensitive, type_path_into_panel  # noqa: E402
from quillmar_e2e import StepFailed, main  # noqa: E402

import quillmar_e2e  # noqa: E402

BLOCK = 2352
FRAMES_PER_BLOCK = 588
CATALOGUE = "0123456789012"
# Small tracks of whole blocks; a tone each, so that every block holds sound.
TRACKS = ((300, 440, "DEABC2600001"), (301, 554, "DEABC2600002"), (302, 659, "DEABC2600003"))
# Emulated time runs this much faster; the drives' motions stay in order.
TIME_SCALE = "8"


def coded_disc(options, folder):
    """The state file of a CD-R cdrdao wrote the coded disc into at once, and its tracks'
    samples."""
    toc = 'CD_DA\nCATALOG "%s"\n' % CATALOGUE
    pcms = []
    for number, (blocks, tone, isrc) in enumerate(TRACKS, 1):
        wav = os.path.join(folder, "tone%d.wav" % number)
        run_tool(["sox", "-r", "44100", "-c", "2", "-n", "-b", "16", wav, "synth",
                  "%ds" % (blocks * FRAMES_PER_BLOCK), "sine", str(tone), "vol", "0.5"])
        with open(wav, "rb") as sound:
            pcms.append(sound.read()[44:])
        toc += 'TRACK AUDIO\nISRC "%s"\nFILE "%s" 0\n' % (isrc, wav)
    with open(os.path.join(folder, "coded.toc"), "w", encoding="utf-8") as sheet:
        sheet.write(toc)
    state = blank_state(options, folder, "source")
    emulated, env = emulated_drives(options, folder, "source", [state])
    run_tool(emulated + ["cdrdao", "write", "-n", "--driver", "generic-mmc:0x10", "--device",
                         "/dev/sr-emu0", os.path.join(folder, "coded.toc")], env=env)
    return state, pcms


def blank_state(options, folder, name):
    state = os.path.join(folder, name + ".state")
    run_tool([options["--imagetool"], "medium", "new", "cd-r", state])
    return state


def emulated_drives(options, folder, name, states):
    """The command prefix and environment that show the discs of `states` at /dev/sr-emu0,
    1, ..."""
    description = os.path.join(folder, name + "-drives.txt")
    with open(description, "w", encoding="utf-8") as drives:
        drives.write("".join("drive cd-recorder\nstate %s\n" % state for state in states))
    return ([options["--with-drives"], description, "--"],
            dict(os.environ, QM_BINARY_DIR=options["--build"]))


def read_disc(options, folder, name, state):
    """cdrdao read-toc's text and cd-paranoia's tracks of the disc in `state`."""
    emulated, env = emulated_drives(options, folder, name, [state])
    toc = os.path.join(folder, name + ".toc")
    run_tool(emulated + ["cdrdao", "read-toc", "--device", "/dev/sr-emu0", toc], env=env)
    with open(toc, encoding="utf-8", errors="replace") as read:
        described = read.read()
    ripped = os.path.join(folder, name + "-ripped")
    os.makedirs(ripped)
    run_tool(emulated + ["cd-paranoia", "-d", "/dev/sr-emu0", "-B", "-w"], env=env, cwd=ripped)
    tracks = []
    for number in range(1, len(TRACKS) + 1):
        path = os.path.join(ripped, "track%02d.cdda.wav" % number)
        if not os.path.exists(path):
            raise StepFailed("%s has no track %d" % (name, number))
        with open(path, "rb") as wav:
            tracks.append(wav.read()[44:])
    return described, tracks


def expect_copy(options, folder, name, state, source_tracks):
    """The copy in `state` shows the source's codes, and every track holds the source track's
    blocks, then silence only (the gap a copy written track at once leaves)."""
    described, tracks = read_disc(options, folder, name, state)
    wanted = ['CATALOG "%s"' % CATALOGUE] + ['ISRC "%s"' % isrc for _, _, isrc in TRACKS]
    for line in wanted:
        if line not in described:
            raise StepFailed("cdrdao finds no %s on the %s:\n%s" % (line, name, described))
    for number, (copied, source) in enumerate(zip(tracks, source_tracks), 1):
        for block in range(len(source) // BLOCK):
            at = block * BLOCK
            if copied[at:at + BLOCK] != source[at:at + BLOCK]:
                raise StepFailed("track %d of the %s differs from the source at its block %d"
                                 % (number, name, block))
        if copied[len(source):].strip(b"\0"):
            raise StepFailed("track %d of the %s holds more than the source's" % (number, name))
    print("%s: codes and %d tracks equal to the source's" % (name, len(tracks)))


def source_tracks(options, folder, source_state, pcms):
    """The source read back: its codes, and tracks equal to the tones, sound to the end."""
    described, tracks = read_disc(options, folder, "source", source_state)
    if 'CATALOG "%s"' % CATALOGUE not in described:
        raise StepFailed("the source lacks its catalogue number:\n%s" % described)
    for number, (track, pcm) in enumerate(zip(tracks, pcms), 1):
        if track != pcm:
            raise StepFailed("the source's track %d is not its tone" % number)
        if not track[-2 * BLOCK:].strip(b"\0"):
            raise StepFailed("the source's track %d ends silent" % number)
    return tracks


def coded_fixture(options, name, copies):
    """A fresh folder `name` with the coded source, its tracks read back and `copies` blank
    CD-Rs' state files; emulated time runs faster from here on."""
    os.environ["QM_EMULATED_TIME_SCALE"] = TIME_SCALE
    folder = fresh_folder(options, name)
    source_state, pcms = coded_disc(options, folder)
    source = source_tracks(options, folder, source_state, pcms)
    targets = [blank_state(options, folder, "copy%d" % n) for n in range(1, copies + 1)]
    return folder, source_state, source, targets


def coded_source_drives(source_state, target_states):
    """The coded source and blank CD-Rs, each in its state file."""
    text = "drive cd-recorder\nproduct SOURCE RECORDER\nstate %s\n" % source_state
    for number, state in enumerate(target_states, 1):
        text += "drive cd-recorder\nproduct BLANK RECORDER %d\nstate %s\n" % (number, state)
    return text


def set_switch(run, box, on):
    checked = lambda: box.getState().contains(quillmar_e2e.pyatspi.STATE_CHECKED)
    if checked() != on:
        click(run, box)
    run.wait_for(lambda: checked() == on, "%s %s" % (box.name, "on" if on else "off"))


def choose_writing(run, session_at_once):
    """In the burn options sheet: session at once or track at once, the program's own choice
    switched off for the latter."""
    smart = run.wait_for_control("check box", run.text("Smart Burn"))
    sao = run.wait_for_control("check box", run.text("Session At Once"))
    checked = lambda box: box.getState().contains(quillmar_e2e.pyatspi.STATE_CHECKED)
    if session_at_once and checked(sao):
        return
    if checked(smart):
        set_switch(run, smart, False)
    run.wait_for(lambda: sensitive(sao), "the writing mode free to choose")
    set_switch(run, sao, session_at_once)


def copy_once(run, window, recorder, through_hard_disk, session_at_once):
    """One copy in the copy window to BLANK RECORDER `recorder`."""
    product = "BLANK RECORDER %d" % recorder
    choose(run, destination_pop_up(run, window), lambda name: product in name.upper())
    switch = run.wait_for_control("check box", run.text("Copy To Hard Disk First"), window)
    run.wait_for(lambda: sensitive(switch), "the switch offered for two drives")
    if not through_hard_disk:
        set_switch(run, switch, False)
    elif not switch.getState().contains(quillmar_e2e.pyatspi.STATE_CHECKED):
        raise StepFailed("a new drive entry copies directly")
    burn = run.wait_for_control("push button", run.text("Burn"), window)
    run.wait_for(lambda: sensitive(burn), "Burn enabled")
    run.press(burn)
    choose_writing(run, session_at_once)
    take_underrun_protection(run)
    done = burn_disc(run, watch_writing=False)
    if not done.startswith(run.text("Burn Complete")):
        raise StepFailed("the copy to %s did not complete: %r" % (product, done))
    if through_hard_disk:
        decline_temporary_image(run)


def keep_temporary_image(run, path):
    """Save in the panel that offers to keep the temporary image: it is moved to `path` under
    a progress sheet, after which the window is free again."""
    run.wait_for_window(run.text("Save Image"))
    type_path_into_panel(run, "Save", path)
    run.wait_for(lambda: os.path.exists(path) and not run.find("label", run.text("Save Image")),
                 "the image kept")
    if os.path.getsize(path) == 0 or temporary_images(run):
        raise StepFailed("the image was not moved whole: %s" % temporary_images(run))


def decline_temporary_image(run):
    """Cancel in the panel that offers to keep the temporary image (it goes)."""
    keep = run.wait_for_window(run.text("Save Image"))
    run.press(run.wait_for_control("push button", "Cancel", keep))
    run.wait_for(lambda: not run.find_all("dialog", run.text("Save Image")), "the panel closed")


# (route, session at once) of each copy in the copy window, in order: the hard disk first as
# the switch comes, then directly.
SINGLE_COPIES = (("hard disk first", False), ("hard disk first", True),
                 ("direct", False), ("direct", True))


def copy_codes(options):
    folder, source_state, source, targets = coded_fixture(options, "copy-codes-discs", 4)
    with DescribedDrivesSession(options, "copy-codes",
                                coded_source_drives(source_state, targets)) as run:
        window = copy_window_over_source(run, "Audio Disc")
        for recorder, (route, sao) in enumerate(SINGLE_COPIES, 1):
            copy_once(run, window, recorder, route != "direct", sao)
        run.end_by_quit()
    for recorder, (route, sao) in enumerate(SINGLE_COPIES, 1):
        expect_copy(options, folder, "copy %s %s" % (route, "SAO" if sao else "TAO"),
                    targets[recorder - 1], source)


def burn_log(run):
    path = os.path.join(run.home, ".local", "state", "quillmar", "pyqlog.txt")
    try:
        with open(path, encoding="utf-8", errors="replace") as log:
            return log.read()
    except FileNotFoundError:
        return ""


def multiple_copy(run, through_hard_disk):
    """The multiple copy window from the chooser, the source chosen, the switch set and the
    three blank recorders ticked; Burn pressed until the copies start."""
    chooser = run.wait_for_window(run.text("New Project Title"))
    run.press(run.wait_for_control("push button", run.text("Multiple CD Copy String"), chooser))
    window = multiple_copy_window(run)
    choose(run, source_pop_up(run, window), lambda name: "SOURCE" in name.upper())
    set_switch(run, run.wait_for_control("check box", run.text("Copy To Hard Disk First"),
                                         window), through_hard_disk)
    tick_blank_recorders(run, window)
    burn = run.wait_for_control("push button", run.text("Burn"), window)
    run.wait_for(lambda: sensitive(burn), "Burn enabled")
    press_burn_until_discs_read(run, burn)


def multiple_copy_codes(options):
    """Through the hard disk to three recorders: every copy keeps the codes and the blocks."""
    folder, source_state, source, targets = coded_fixture(options, "multiple-copy-codes-discs",
                                                          3)
    with DescribedDrivesSession(options, "multiple-copy-codes",
                                coded_source_drives(source_state, targets)) as run:
        multiple_copy(run, True)
        done = run.wait_for(lambda: finished_message(run), "the copies' result")
        if run.text("Time Elapsed") not in text_of(done):
            raise StepFailed("the copies did not complete: %r" % text_of(done))
        run.press(run.wait_for_control("push button", run.text("OK")))
        keep_temporary_image(run, os.path.join(folder, "kept.qrz"))
        run.end_by_quit()
    for recorder in (1, 2, 3):
        expect_copy(options, folder, "multiple copy %d" % recorder, targets[recorder - 1],
                    source)


# Blocks a second the source drive of the cancel case reads: slow enough (in drive time) for
# a person to cancel one recorder while the copies wait for the source.
SLOW_SOURCE = 15


def multiple_copy_cancel(options):
    """Directly to three recorders from a slow source drive, the third cancelled alone while
    the copies run: the others complete with the codes, and the result and the burn log name
    the cancelled recorder."""
    folder, source_state, source, targets = coded_fixture(options, "multiple-copy-cancel-discs",
                                                          3)
    drives = coded_source_drives(source_state, targets).replace(
        "state %s\n" % source_state, "state %s\nread-speed %d\n" % (source_state, SLOW_SOURCE),
        1)
    with DescribedDrivesSession(options, "multiple-copy-cancel", drives) as run:
        multiple_copy(run, False)
        cancel_third_recorder(run)
        done = run.wait_for(lambda: finished_message(run), "the copies' result")
        cancelled = run.text("Recorder Cancelled").replace("%@", "")
        named = lambda: next((label for label in run.find_all("label")
                              if "BLANK RECORDER 3" in text_of(label).upper()
                              and cancelled in text_of(label)), None)
        run.wait_for(named, "the result naming the cancelled recorder")
        print("screenshot: %s" % run.screenshot("multiple-copy-one-cancelled"))
        if run.text("Time Elapsed") not in text_of(done):
            raise StepFailed("the others' copies did not complete: %r" % text_of(done))
        run.press(run.wait_for_control("push button", run.text("OK")))
        log = run.wait_for(lambda: burn_log(run) if "Burn Result" in burn_log(run) else None,
                           "the burn log")
        lines = re.findall(r"Device \d+: [^\n]*\n", log)
        if len(lines) != 1 or not lines[0].endswith(": Cancelled\n"):
            raise StepFailed("the log does not name the cancelled recorder alone:\n%s" % log)
        run.end_by_quit()
    for recorder in (1, 2):
        expect_copy(options, folder, "multiple copy %d" % recorder, targets[recorder - 1],
                    source)


def cancel_third_recorder(run):
    """Presses the Cancel button of BLANK RECORDER 3's entry in the progress sheet, named by
    its drive once the sheet shows it."""
    prefix = run.text("Cancel") + " "
    button = run.wait_for(
        lambda: next((b for b in run.find_all("push button")
                      if b.name.startswith(prefix) and "BLANK RECORDER 3" in b.name.upper()),
                     None),
        "the third recorder's Cancel button")
    run.press(button)


if __name__ == "__main__":
    sys.exit(main({"copy-codes": copy_codes, "multiple-copy-codes": multiple_copy_codes,
                   "multiple-copy-cancel": multiple_copy_cancel}))
