"""End-to-end copies of a coded audio CD in the program itself. cdrdao writes a gapless audio
CD at once, with a catalogue number and an ISRC on every track, whose tracks hold sound up to
their last sample, and a mixed-mode CD whose audio track 2 has a 2-second pre-gap. A person
copies them in the copy window directly and through the hard disk (the switch as a new drive
entry has it), session at once, track at once and session at once after track at once in the
same window, and in the multiple copy window through the hard disk to three recorders, one of
which is cancelled alone. cdrdao read-toc of every copy shows the catalogue number and the
ISRCs, and cd-paranoia reads every track of every copy equal, block for block, to the
source's; a copy written at once is the source again from track 1 to the lead-out (the same
cdrdao table of contents, every block exported equal). A source whose drive cannot read one
audio block is copied in both windows: the disc is written and the result and the burn log
name the block; when that block is an INDEX 02's first, they name the index point too, and
the copy has it where the source has it. A disc whose INDEX 00 pre-gaps hold sound is refused
track at once before writing, with the reason, and keeps its pre-gaps at once; a CD Extra
wodim wrote track at once keeps every block and the data session's place. The program's own
image of a CD Extra it burnt track at once, opened by File > Open and copied on the copy
window's defaults, is the disc the program burns directly."""

import filecmp
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from burn_cases import (burn_disc, burn_log, choose, run_tool, same_trees,  # noqa: E402
                        text_of)
from copy_cases import (DescribedDrivesSession, copy_window,  # noqa: E402
                        copy_window_over_source, destination_pop_up, fresh_folder,
                        source_pop_up, take_underrun_protection, temporary_images)
from multiple_copy_cases import (finished_message, multiple_copy_window,  # noqa: E402
                                 press_burn_until_discs_read, tick_blank_recorders)
from preferences_cases import click  # noqa: E402
from project_reopen_cases import open_copy_project  # noqa: E402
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


def coded_disc(options, folder, index=None):
    """The state file of a CD-R cdrdao wrote the coded disc into at once, and its tracks'
    samples; with `index` (track, time in it) an INDEX 02 there."""
    toc = 'CD_DA\nCATALOG "%s"\n' % CATALOGUE
    pcms = []
    for number, (blocks, tone, isrc) in enumerate(TRACKS, 1):
        wav = tone_wav(folder, "tone%d.wav" % number, blocks, tone)
        with open(wav, "rb") as sound:
            pcms.append(sound.read()[44:])
        toc += 'TRACK AUDIO\nISRC "%s"\nFILE "%s" 0\n' % (isrc, wav)
        if index is not None and index[0] == number:
            toc += "INDEX %s\n" % index[1]
    return written_by_cdrdao(options, folder, "source", "coded.toc", toc), pcms


def tone_wav(folder, name, blocks, tone):
    """A WAV of `blocks` whole blocks of a sine of `tone` Hz: every block holds sound."""
    wav = os.path.join(folder, name)
    run_tool(["sox", "-r", "44100", "-c", "2", "-n", "-b", "16", wav, "synth",
              "%ds" % (blocks * FRAMES_PER_BLOCK), "sine", str(tone), "vol", "0.5"])
    return wav


def written_by_cdrdao(options, folder, name, toc_name, toc):
    """The state file `name` of a CD-R cdrdao wrote the toc file `toc_name` (text `toc`) into
    at once."""
    with open(os.path.join(folder, toc_name), "w", encoding="utf-8") as sheet:
        sheet.write(toc)
    state = blank_state(options, folder, name)
    emulated, env = emulated_drives(options, folder, name, [state])
    run_tool(emulated + ["cdrdao", "write", "-n", "--driver", "generic-mmc:0x10", "--device",
                         "/dev/sr-emu0", os.path.join(folder, toc_name)], env=env)
    return state


def mixed_disc(options, folder):
    """The state file of a CD-R cdrdao wrote at once with a data track and two audio tracks,
    the first of them behind a 2-second pre-gap."""
    tree = os.path.join(folder, "mixed-tree")
    os.makedirs(tree)
    with open(os.path.join(tree, "numbers.txt"), "w", encoding="utf-8") as numbers:
        numbers.write("".join("line %08d\n" % i for i in range(40000)))
    iso = os.path.join(folder, "mixed.iso")
    run_tool(["genisoimage", "-quiet", "-R", "-o", iso, tree])
    toc = 'CD_ROM\nTRACK MODE1\nDATAFILE "%s"\n' % iso
    for number, (blocks, tone, _) in enumerate(TRACKS[:2], 1):
        wav = os.path.join(folder, "mixed%d.wav" % number)
        run_tool(["sox", "-r", "44100", "-c", "2", "-n", "-b", "16", wav, "synth",
                  "%ds" % (blocks * FRAMES_PER_BLOCK), "sine", str(tone), "vol", "0.5"])
        toc += "TRACK AUDIO\n%sFILE \"%s\" 0\n" % ("PREGAP 00:02:00\n" if number == 1 else "",
                                                   wav)
    state = written_by_cdrdao(options, folder, "mixed", "mixed.toc", toc)
    toc = read_toc(options, folder, "mixed source", state)
    if "START 00:02:00" not in toc:
        raise StepFailed("the mixed-mode source has no pre-gap on track 2:\n%s" % toc)
    return state, toc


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
    described = read_toc(options, folder, name, state)
    emulated, env = emulated_drives(options, folder, name, [state])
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


def exported(options, folder, name, state):
    """The blocks of the disc in `state`, exported into the folder `name`."""
    out = os.path.join(folder, name + "-blocks")
    if os.path.isdir(out):
        return out  # a source's, exported for an earlier copy
    run_tool([options["--imagetool"], "medium", "export", state, out])
    return out


def expect_same_disc(options, folder, name, state, source_state, source_toc):
    """The copy in `state` is the source again: cdrdao's table of contents (track starts,
    pre-gaps, indexes, lengths, codes) and every exported block."""
    toc = read_toc(options, folder, name, state)
    if toc != source_toc:
        raise StepFailed("the %s's table of contents is not the source's:\n%s\nsource:\n%s"
                         % (name, toc, source_toc))
    if not same_trees(exported(options, folder, name, state),
                      exported(options, folder, "source", source_state)):
        raise StepFailed("the %s's blocks differ from the source's" % name)
    print("%s: the source again" % name)


def read_toc(options, folder, name, state):
    emulated, env = emulated_drives(options, folder, name, [state])
    toc = os.path.join(folder, name + ".toc")
    if os.path.exists(toc):
        os.remove(toc)  # cdrdao writes no file over another
    run_tool(emulated + ["cdrdao", "read-toc", "--device", "/dev/sr-emu0", toc], env=env)
    with open(toc, encoding="utf-8", errors="replace") as read:
        return read.read()


def expect_copy(options, folder, name, state, source_tracks, at_once=None):
    """The copy in `state` shows the source's codes, and every track holds the source track's
    blocks, then silence only (the gap a copy written track at once leaves). A copy written
    `at_once` (the source's state and table of contents) is the source again."""
    if at_once is not None:
        expect_same_disc(options, folder, name, state, *at_once)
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


def coded_fixture(options, name, copies, index=None):
    """A fresh folder `name` with the coded source (with `index`, as coded_disc), its tracks
    read back and `copies` blank CD-Rs' state files; emulated time runs faster from here on."""
    os.environ["QM_EMULATED_TIME_SCALE"] = TIME_SCALE
    folder = fresh_folder(options, name)
    source_state, pcms = coded_disc(options, folder, index)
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


def start_copy(run, window, recorder, through_hard_disk, session_at_once, source):
    """Burn Disc pressed in the copy window for a copy from the drive named `source` to BLANK
    RECORDER `recorder`."""
    product = "BLANK RECORDER %d" % recorder
    choose(run, source_pop_up(run, window), lambda name: source in name.upper())
    choose(run, destination_pop_up(run, window), lambda name: product in name.upper())
    switch = run.wait_for_control("check box", run.text("Copy To Hard Disk First"), window)
    run.wait_for(lambda: sensitive(switch), "the switch offered for two drives")
    if (through_hard_disk and recorder == 1
            and not switch.getState().contains(quillmar_e2e.pyatspi.STATE_CHECKED)):
        raise StepFailed("a new drive entry copies directly")
    set_switch(run, switch, through_hard_disk)
    burn = run.wait_for_control("push button", run.text("Burn"), window)
    run.wait_for(lambda: sensitive(burn), "Burn enabled")
    run.press(burn)
    choose_writing(run, session_at_once)
    take_underrun_protection(run)


def copy_once(run, window, recorder, through_hard_disk, session_at_once, source="SOURCE"):
    """One copy in the copy window from the drive named `source` to BLANK RECORDER
    `recorder`."""
    start_copy(run, window, recorder, through_hard_disk, session_at_once, source)
    done = burn_disc(run, watch_writing=False)
    if not done.startswith(run.text("Burn Complete")):
        raise StepFailed("the copy to BLANK RECORDER %d did not complete: %r" % (recorder, done))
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


# (route, session at once) of each copy in the copy window, in order: session at once before
# any copy track at once, then each route track at once and session at once after it.
SINGLE_COPIES = (("hard disk first", True), ("direct", True),
                 ("hard disk first", False), ("hard disk first", True),
                 ("direct", False), ("direct", True))


def copy_codes(options):
    folder, source_state, source, targets = coded_fixture(options, "copy-codes-discs",
                                                          len(SINGLE_COPIES))
    source_toc = read_toc(options, folder, "coded source", source_state)
    with DescribedDrivesSession(options, "copy-codes",
                                coded_source_drives(source_state, targets)) as run:
        window = copy_window_over_source(run, "Audio Disc")
        for recorder, (route, sao) in enumerate(SINGLE_COPIES, 1):
            copy_once(run, window, recorder, route != "direct", sao)
        run.end_by_quit()
    for recorder, (route, sao) in enumerate(SINGLE_COPIES, 1):
        expect_copy(options, folder, "copy %d %s %s" % (recorder, route, "SAO" if sao else "TAO"),
                    targets[recorder - 1], source, (source_state, source_toc) if sao else None)


# (route, session at once) of each copy of the mixed-mode disc, in order.
MIXED_COPIES = (("hard disk first", False), ("hard disk first", True), ("direct", True))


def copy_mixed_mode(options):
    """The mixed-mode disc copied through the hard disk track at once, then at once on both
    routes: those are the source again, track 2's pre-gap its index 0; the one track at once
    keeps every block of the data track."""
    os.environ["QM_EMULATED_TIME_SCALE"] = TIME_SCALE
    folder = fresh_folder(options, "copy-mixed-mode-discs")
    mixed_state, mixed_toc = mixed_disc(options, folder)
    targets = [blank_state(options, folder, "copy%d" % n)
               for n in range(1, len(MIXED_COPIES) + 1)]
    drives = "drive cd-recorder\nproduct SOURCE RECORDER\nstate %s\n" % mixed_state + "".join(
        "drive cd-recorder\nproduct BLANK RECORDER %d\nstate %s\n" % (number, state)
        for number, state in enumerate(targets, 1))
    with DescribedDrivesSession(options, "copy-mixed-mode", drives) as run:
        window = copy_window_over_source(run, "Mixed Mode Disc")
        for recorder, (route, sao) in enumerate(MIXED_COPIES, 1):
            copy_once(run, window, recorder, route != "direct", sao)
        run.end_by_quit()
    iso = os.path.join(folder, "mixed.iso")
    with open(iso, "rb") as data:
        want = data.read()
    for recorder, (route, sao) in enumerate(MIXED_COPIES, 1):
        name = "copy %d %s %s" % (recorder, route, "SAO" if sao else "TAO")
        if sao:
            expect_same_disc(options, folder, name, targets[recorder - 1], mixed_state,
                             mixed_toc)
            continue
        with open(os.path.join(exported(options, folder, name, targets[recorder - 1]),
                               "disc.iso"), "rb") as data:
            if data.read(len(want)) != want:
                raise StepFailed("the %s lost blocks of the data track" % name)
        print("%s: every block of the data track" % name)


# Tracks of the pre-gap disc: (blocks, tone); each after the first has its first second as
# its INDEX 00 pre-gap, sound in it.
PRE_GAP_TRACKS = ((400, 440), (450, 554), (500, 659))


def pre_gap_disc(options, folder):
    """The state file of a CD-R cdrdao wrote at once with pre-gaps that hold sound, and its
    table of contents, START lines included."""
    toc = "CD_DA\n"
    for number, (blocks, tone) in enumerate(PRE_GAP_TRACKS, 1):
        wav = tone_wav(folder, "gap%d.wav" % number, blocks, tone)
        toc += 'TRACK AUDIO\nFILE "%s" 0\n%s' % (wav, "START 00:01:00\n" if number > 1 else "")
    state = written_by_cdrdao(options, folder, "pre-gaps", "pre-gaps.toc", toc)
    described = read_toc(options, folder, "pre-gap source", state)
    if described.count("START 00:01:00") != 2:
        raise StepFailed("the source lacks its pre-gaps:\n%s" % described)
    return state, described


def cd_extra_disc(options, folder):
    """The state file of a CD-R wodim wrote a CD Extra into track at once: the audio tracks
    behind their two-second pre-gaps, then an ISO made for where the second session starts;
    and the files of that ISO."""
    state = blank_state(options, folder, "extra")
    emulated, env = emulated_drives(options, folder, "extra", [state])
    wavs = [tone_wav(folder, "extra%d.wav" % number, blocks, tone)
            for number, (blocks, tone) in enumerate(PRE_GAP_TRACKS, 1)]
    run_tool(emulated + ["wodim", "dev=/dev/sr-emu0", "gracetime=2", "-tao", "-multi",
                         "-audio"] + wavs, env=env)
    start = run_tool(emulated + ["wodim", "dev=/dev/sr-emu0", "-msinfo"], env=env).split()[-1]
    tree = os.path.join(folder, "extra-tree")
    os.makedirs(tree)
    files = {"numbers.txt": "".join("line %08d\n" % i for i in range(30000)),
             "readme.txt": "the data session of a CD Extra\n"}
    for name, text in files.items():
        with open(os.path.join(tree, name), "w", encoding="utf-8") as out:
            out.write(text)
    iso = os.path.join(folder, "extra.iso")
    run_tool(["genisoimage", "-quiet", "-R", "-J", "-V", "EXTRA", "-C", start, "-o", iso, tree])
    run_tool(emulated + ["wodim", "dev=/dev/sr-emu0", "gracetime=2", "-tao", "-data", iso],
             env=env)
    return state, files


def same_blocks(options, folder, name, state, source_state):
    """Every exported block of the copy in `state` is the source's. (The description files
    differ where a session written at once has the pre-gap before its first track that one
    written track at once leaves out.)"""
    copied = exported(options, folder, name, state)
    source = exported(options, folder, "source", source_state)
    for blocks in ("disc.bin", "disc.iso"):
        have, want = os.path.join(copied, blocks), os.path.join(source, blocks)
        if os.path.exists(have) != os.path.exists(want) or (
                os.path.exists(want) and not filecmp.cmp(have, want, shallow=False)):
            return False
    return True


def sound_blocks(options, folder, name, state):
    """The blocks of an audio CD that hold sound, in order: what a copy track at once keeps
    whatever gaps it adds."""
    with open(os.path.join(exported(options, folder, name, state), "disc.bin"), "rb") as data:
        blocks = data.read()
    return [blocks[at:at + BLOCK] for at in range(0, len(blocks), BLOCK)
            if blocks[at:at + BLOCK].strip(b"\0")]


def track_starts(options, folder, name, state):
    """wodim's table of contents: the tracks of every session and the lead-out."""
    emulated, env = emulated_drives(options, folder, name, [state])
    return [line for line in run_tool(emulated + ["wodim", "dev=/dev/sr-emu0", "-toc"],
                                      env=env).splitlines() if line.startswith("track:")]


def extracted_files(options, folder, name, state):
    """The files of the disc's last session as xorriso extracts them through the drive (which
    ends with a complaint about the audio tracks it cannot read as data)."""
    emulated, env = emulated_drives(options, folder, name, [state])
    out = os.path.join(folder, name + "-files")
    subprocess.run(emulated + ["xorriso", "-indev", "mmc:/dev/sr-emu0", "-osirrox", "on",
                               "-extract", "/", out], env=env, capture_output=True,
                   timeout=quillmar_e2e.remaining(), check=False)
    if not os.path.isdir(out):
        return {}
    found = {}
    for file in os.listdir(out):
        with open(os.path.join(out, file), encoding="utf-8", errors="replace") as read:
            found[file] = read.read()
    return found


# (source, route, session at once) of each copy of the pre-gap disc and the CD Extra. The
# pre-gap disc asked track at once is written at once (track at once its pre-gaps would go
# silent).
PRE_GAP_COPIES = (("PREGAP", "hard disk first", True), ("PREGAP", "direct", False),
                  ("EXTRA", "direct", False), ("EXTRA", "hard disk first", True))


def copy_pre_gaps_and_cd_extra(options):
    """A disc whose pre-gaps hold sound and a CD Extra written track at once, copied in one
    copy window: each is the source again (cdrdao's table of contents with its START lines,
    every block), the pre-gap disc asked track at once written at once, the CD Extra's data
    session where the source has it, its files read by xorriso."""
    os.environ["QM_EMULATED_TIME_SCALE"] = TIME_SCALE
    folder = fresh_folder(options, "copy-pre-gaps-discs")
    extra, files = cd_extra_disc(options, folder)
    sources = {"PREGAP": pre_gap_disc(options, folder)[0], "EXTRA": extra}
    targets = [blank_state(options, folder, "copy%d" % n)
               for n in range(1, len(PRE_GAP_COPIES) + 1)]
    drives = "".join("drive cd-recorder\nproduct SOURCE %s RECORDER\nstate %s\n" % item
                     for item in sources.items()) + "".join(
        "drive cd-recorder\nproduct BLANK RECORDER %d\nstate %s\n" % (number, state)
        for number, state in enumerate(targets, 1))
    kinds = {"PREGAP": "Audio Disc", "EXTRA": "CD Extra Disc"}
    with DescribedDrivesSession(options, "copy-pre-gaps", drives) as run:
        window = copy_window_over_source(run, "Audio Disc")
        for recorder, (source, route, sao) in enumerate(PRE_GAP_COPIES, 1):
            choose(run, source_pop_up(run, window), lambda name: "SOURCE " + source in name.upper())
            run.wait_for(lambda: next((label for label in run.find_all("label", root=window)
                                       if text_of(label).startswith(run.text(kinds[source]))),
                                      None), "the %s source shown" % source)
            copy_once(run, window, recorder, route != "direct", sao, "SOURCE " + source)
        run.end_by_quit()
    for recorder, (source, route, sao) in enumerate(PRE_GAP_COPIES, 1):
        name = "copy %d of %s %s %s" % (recorder, source, route, "SAO" if sao else "TAO")
        state, source_state = targets[recorder - 1], sources[source]
        source_folder = os.path.join(folder, source)
        os.makedirs(source_folder, exist_ok=True)
        if read_toc(options, folder, name, state) != read_toc(options, folder, source,
                                                              source_state):
            raise StepFailed("the %s's table of contents is not the source's" % name)
        if not same_blocks(options, source_folder, name, state, source_state):
            raise StepFailed("the %s's blocks differ from the source's" % name)
        if sound_blocks(options, source_folder, name, state) != sound_blocks(
                options, source_folder, "source", source_state):
            raise StepFailed("the %s lost sound blocks" % name)
        if source == "EXTRA":
            if track_starts(options, folder, name, state) != track_starts(
                    options, folder, "extra source", source_state):
                raise StepFailed("the %s's sessions lie elsewhere" % name)
            if extracted_files(options, folder, name, state) != files:
                raise StepFailed("the %s's data session does not give its files" % name)
        print("%s: the source's blocks and places" % name)


def copy_own_image_document(options):
    """A CD Extra (two audio tracks, then a CD-ROM XA data session) burnt track at once into the
    program's own image and directly onto a CD-R; the image opened by File > Open and copied on
    the copy window's defaults to a blank CD-R: cdrdao's table of contents and every exported
    block (the data session's first track without a pre-gap among them) are the direct
    burn's."""
    os.environ["QM_EMULATED_TIME_SCALE"] = TIME_SCALE
    folder = fresh_folder(options, "copy-own-image-document")
    files = os.path.join(folder, "files")
    os.makedirs(files)
    with open(os.path.join(files, "numbers.txt"), "w", encoding="ascii") as numbers:
        numbers.write("7" * 300000)
    project = (["burn", "--pause", "2", "--audio"]
               + [tone_wav(folder, "tone%d.wav" % n, blocks, tone)
                  for n, (blocks, tone, _) in enumerate(TRACKS[:2], 1)]
               + ["--format", "514", "--xa", files, "--cd-extra", "--date", "1700000000"])
    image = os.path.join(folder, "extra.qrz")
    run_tool([options["--imagetool"]] + project + ["--to", "image:" + image])
    direct = blank_state(options, folder, "direct")
    emulated, env = emulated_drives(options, folder, "direct", [direct])
    run_tool(emulated + [options["--imagetool"]] + project + ["--to", "emulated:0"], env=env)
    target = blank_state(options, folder, "copy")
    drives = "drive cd-recorder\nproduct BLANK RECORDER 1\nstate %s\n" % target
    with DescribedDrivesSession(options, "copy-own-image-document", drives) as run:
        open_copy_project(run, image)
        window = copy_window(run)
        choose(run, destination_pop_up(run, window),
               lambda name: "BLANK RECORDER 1" in name.upper())
        burn = run.wait_for_control("push button", run.text("Burn"), window)
        run.wait_for(lambda: sensitive(burn), "Burn enabled")
        run.press(burn)
        take_underrun_protection(run)
        done = burn_disc(run, watch_writing=False)
        if not done.startswith(run.text("Burn Complete")):
            raise StepFailed("the copy of the image did not complete: %r" % done)
        print("screenshot: %s" % run.screenshot("copy-own-image-document"))
        run.end_by_quit()
    expect_same_disc(options, folder, "copy", target, direct,
                     read_toc(options, folder, "direct", direct))


# A bin/cue pair: the catalogue number, an ISRC on every track and a first PREGAP of three
# seconds, one more than a disc's own two.
CUE_FIRST_PRE_GAP = "00:03:00"


def coded_sheet(folder):
    """The coded bin/cue pair of the TRACKS' tones; the sheet's path and the tracks' samples."""
    pcms = []
    for number, (blocks, tone, _) in enumerate(TRACKS, 1):
        with open(tone_wav(folder, "cue%d.wav" % number, blocks, tone), "rb") as sound:
            pcms.append(sound.read()[44:])
    with open(os.path.join(folder, "coded.bin"), "wb") as data:
        data.write(b"".join(pcms))
    sheet = 'CATALOG %s\nFILE "coded.bin" BINARY\n' % CATALOGUE
    start = 0
    for number, (blocks, _, isrc) in enumerate(TRACKS, 1):
        sheet += "  TRACK %02d AUDIO\n    ISRC %s\n" % (number, isrc)
        if number == 1:
            sheet += "    PREGAP %s\n" % CUE_FIRST_PRE_GAP
        sheet += "    INDEX 01 %02d:%02d:%02d\n" % (start // 4500, start // 75 % 60, start % 75)
        start += blocks
    cue = os.path.join(folder, "coded.cue")
    with open(cue, "w", encoding="ascii") as written:
        written.write(sheet)
    return cue, pcms


def copy_cue_codes(options):
    """The coded bin/cue pair opened by File > Open and copied on the copy window's defaults,
    then with session at once switched off: cdrdao finds the catalogue number, every ISRC and
    the first track's longer pre-gap on both copies, whose sound blocks are the sheet's."""
    os.environ["QM_EMULATED_TIME_SCALE"] = TIME_SCALE
    folder = fresh_folder(options, "copy-cue-codes")
    cue, pcms = coded_sheet(folder)
    targets = [blank_state(options, folder, "copy%d" % n) for n in (1, 2)]
    drives = "".join("drive cd-recorder\nproduct BLANK RECORDER %d\nstate %s\n" % (n, state)
                     for n, state in enumerate(targets, 1))
    with DescribedDrivesSession(options, "copy-cue-codes", drives) as run:
        open_copy_project(run, cue)
        window = copy_window(run)
        for recorder, session_at_once in ((1, None), (2, False)):
            choose(run, destination_pop_up(run, window),
                   lambda name, r=recorder: "BLANK RECORDER %d" % r in name.upper())
            burn = run.wait_for_control("push button", run.text("Burn"), window)
            run.wait_for(lambda: sensitive(burn), "Burn enabled")
            run.press(burn)
            if session_at_once is not None:
                choose_writing(run, session_at_once)
            take_underrun_protection(run)
            done = burn_disc(run, watch_writing=False)
            if not done.startswith(run.text("Burn Complete")):
                raise StepFailed("the copy to BLANK RECORDER %d did not complete: %r"
                                 % (recorder, done))
        print("screenshot: %s" % run.screenshot("copy-cue-codes"))
        run.end_by_quit()
    pcm = b"".join(pcms)
    wanted = [pcm[at:at + BLOCK] for at in range(0, len(pcm), BLOCK)]
    for recorder, state in enumerate(targets, 1):
        name = "copy %d" % recorder
        toc = read_toc(options, folder, name, state)
        for line in ['CATALOG "%s"' % CATALOGUE] + ['ISRC "%s"' % isrc for _, _, isrc in TRACKS]:
            if line not in toc:
                raise StepFailed("cdrdao finds no %s on the %s:\n%s" % (line, name, toc))
        # cdrdao reads the disc's own two seconds as the lead-in's; the third is track 1's.
        if "START 00:01:00" not in toc.split("TRACK AUDIO")[1]:
            raise StepFailed("the %s lost the first track's pre-gap:\n%s" % (name, toc))
        # (cd-paranoia reads a first pre-gap past two seconds as a hidden track of its own.)
        if sound_blocks(options, folder, name, state) != wanted:
            raise StepFailed("the %s's sound blocks are not the sheet's" % name)
        print("%s: the sheet's codes, first pre-gap and sound" % name)


def multiple_copy(run, through_hard_disk, recorders=3):
    """The multiple copy window from the chooser, the source chosen, the switch set and the
    `recorders` blank recorders ticked; Burn pressed until the copies start."""
    chooser = run.wait_for_window(run.text("New Project Title"))
    run.press(run.wait_for_control("push button", run.text("Multiple CD Copy String"), chooser))
    window = multiple_copy_window(run)
    choose(run, source_pop_up(run, window), lambda name: "SOURCE" in name.upper())
    set_switch(run, run.wait_for_control("check box", run.text("Copy To Hard Disk First"),
                                         window), through_hard_disk)
    tick_blank_recorders(run, window, recorders)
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
    expect_image_catalogue(os.path.join(folder, "kept.qrz"))
    source_toc = read_toc(options, folder, "coded source", source_state)
    for recorder in (1, 2, 3):
        expect_copy(options, folder, "multiple copy %d" % recorder, targets[recorder - 1],
                    source, (source_state, source_toc))


def expect_image_catalogue(path):
    """The own image at `path` keeps the disc's catalogue number for a later copy: 13 digits,
    NUL-padded, at offset 14 of its header."""
    with open(path, "rb") as image:
        image.seek(14)
        field = image.read(14)
    if field != CATALOGUE.encode("ascii") + b"\0":
        raise StepFailed("the kept image holds no catalogue number: %r" % field)
    print("kept image: catalogue number %s" % CATALOGUE)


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
    source_toc = read_toc(options, folder, "coded source", source_state)
    for recorder in (1, 2):
        expect_copy(options, folder, "multiple copy %d" % recorder, targets[recorder - 1],
                    source, (source_state, source_toc))


# A block inside track 3 of the coded source that its drive cannot read.
UNREADABLE = 700


def unreadable_fixture(options, name, block=UNREADABLE, index=None):
    """The coded source (with `index`, as coded_disc) in a drive that cannot read `block`, and
    a blank CD-R: the folder, the drives' description and the blank disc's state file."""
    folder, source_state, _, targets = coded_fixture(options, name, 1, index)
    drives = coded_source_drives(source_state, targets).replace(
        "state %s\n" % source_state, "state %s\nread-error %d\n" % (source_state, block), 1)
    return folder, drives, targets[0]


UNREAD_NAMED = "%d (track 3)" % UNREADABLE
# An INDEX 02 two seconds into track 2, and its first block, which the drive of the index case
# cannot read: where the point begins cannot be told exactly from the blocks around it.
INDEXED = (2, "00:02:00")
INDEX_UNREADABLE = TRACKS[0][0] + 150


def expect_written(options, folder, target):
    described = read_toc(options, folder, "unreadable copy", target)
    if described.count("TRACK AUDIO") != len(TRACKS):
        raise StepFailed("the copy was not written:\n%s" % described)


def copy_unreadable(options):
    """The coded source whose drive cannot read one audio block, copied directly in the copy
    window: the disc is written, and the result sheet and the burn log name the block copied
    as silence."""
    folder, drives, target = unreadable_fixture(options, "copy-unreadable-discs")
    with DescribedDrivesSession(options, "copy-unreadable", drives) as run:
        copy_directly(run)
        expect_unreadable_result(run, "copy-unreadable-result", UNREAD_NAMED)
        run.end_by_quit()
    expect_written(options, folder, target)


def copy_unreadable_index(options):
    """The coded source with an INDEX 02 in track 2 whose first block its drive cannot read,
    copied directly in the copy window: the result names the block and the index point as
    unsure, the burn log the point; cdrdao finds the point on the copy where the source has
    it (the earliest block it can begin at)."""
    folder, drives, target = unreadable_fixture(options, "copy-unreadable-index-discs",
                                                INDEX_UNREADABLE, INDEXED)
    with DescribedDrivesSession(options, "copy-unreadable-index", drives) as run:
        copy_directly(run)
        unsure = run.text("Source Index Unsure").replace("%@", "2", 2)
        expect_unreadable_result(run, "copy-unreadable-index-result",
                                 "%d (track 2)" % INDEX_UNREADABLE, unsure, "Index 2 of track 2 ")
        run.end_by_quit()
    expect_written(options, folder, target)
    described = read_toc(options, folder, "unreadable copy", target)
    if "INDEX %s" % INDEXED[1] not in described:
        raise StepFailed("the copy lacks INDEX 02 at %s:\n%s" % (INDEXED[1], described))


def copy_directly(run):
    """Burn Disc pressed in a new copy window over the source drive, copying directly to the
    blank recorder."""
    window = copy_window_over_source(run, "Audio Disc")
    choose(run, destination_pop_up(run, window), lambda name: "BLANK" in name.upper())
    set_switch(run, run.wait_for_control("check box", run.text("Copy To Hard Disk First"),
                                         window), False)
    burn = run.wait_for_control("push button", run.text("Burn"), window)
    run.wait_for(lambda: sensitive(burn), "Burn enabled")
    run.press(burn)
    take_underrun_protection(run)
    run.press(run.wait_for_control("push button", run.text("Burn Disc")))


def multiple_copy_unreadable(options):
    """The same source copied through the hard disk in the multiple copy window: the disc is
    written, and the result sheet and the recorder's line in the burn log name the block."""
    folder, drives, target = unreadable_fixture(options, "multiple-copy-unreadable-discs")
    with DescribedDrivesSession(options, "multiple-copy-unreadable", drives) as run:
        multiple_copy(run, True, 1)
        expect_unreadable_result(run, "multiple-copy-unreadable-result", UNREAD_NAMED)
        decline_temporary_image(run)
        if not re.search(r"Device \d+: [^\n]*%s" % re.escape(UNREAD_NAMED), burn_log(run)):
            raise StepFailed("the log names no recorder's unread block:\n%s" % burn_log(run))
        run.end_by_quit()
    expect_written(options, folder, target)


def expect_unreadable_result(run, shot, named, shown=None, logged=None):
    """The result sheet of a completed copy names the unread block in place of "No Errors"
    (and says `shown`), and, after OK, so does the burn log (which says `logged`)."""
    title = run.text("Source Blocks Unreadable Title")
    run.wait_for(lambda: next((label for label in run.find_all("label")
                               if text_of(label) == title), None), "the result's warning")
    texts = [text_of(label) for label in run.find_all("label")]
    print("screenshot: %s" % run.screenshot(shot))
    if not any(text.startswith(run.text("Burn Complete")) for text in texts):
        raise StepFailed("the copy did not complete: %r" % texts)
    if not any(named in text for text in texts) or run.text("No Errors") in texts:
        raise StepFailed("the result does not name the unread block: %r" % texts)
    if shown is not None and not any(shown in text for text in texts):
        raise StepFailed("the result does not say %r: %r" % (shown, texts))
    run.press(run.wait_for_control("push button", run.text("OK")))
    run.wait_for(lambda: not [label for label in run.find_all("label")
                              if text_of(label) == title], "the result sheet closed")
    log = run.wait_for(lambda: burn_log(run) if "Burn Result" in burn_log(run) else None,
                       "the burn log")
    if title not in log or named not in log:
        raise StepFailed("the burn log does not name the unread block:\n%s" % log)
    if logged is not None and logged not in log:
        raise StepFailed("the burn log does not say %r:\n%s" % (logged, log))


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
                   "multiple-copy-cancel": multiple_copy_cancel,
                   "copy-mixed-mode": copy_mixed_mode,
                   "copy-pre-gaps-and-cd-extra": copy_pre_gaps_and_cd_extra,
                   "copy-own-image-document": copy_own_image_document,
                   "copy-cue-codes": copy_cue_codes,
                   "copy-unreadable": copy_unreadable,
                   "copy-unreadable-index": copy_unreadable_index,
                   "multiple-copy-unreadable": multiple_copy_unreadable}))
