"""Project files of every kind past what its window keeps, each opened on the command line. A
table of rows for each kind: an empty project; 3,000,000 records in each block the kind reads,
the others at the cap (the tree, the list, and both as far as the document limit allows), and
in each block it does not read; a project at the cap; one just past the largest document the
program opens; blocks damaged (stored as text or a number instead of data, a record's length
or title length of 0xFFFF, the first record or a later one); and a several-recorders project
naming 2,000,000 recorders. Besides them, data and MP3 projects of identical and of millions of
tiny records, an MP3 project of sound files to encode, and the picture window opening the MP3
project's very blocks as its peer. Each run says whether the file was refused (and why) or
opened, with what alerts (each item left out named: its first), how many items the window kept
of each block and the first and last of them (read back from a Save As), how long until the
window showed them, its peak memory against the bound over the kind's empty project, and its
longest main-thread stall; a project saved as the program saves it is reopened in a run of its
own and must open whole, and a project that opened short (damaged, or past what its window
keeps) must show the Save panel on a Save rather than write over its file.
A start after a killed run that left a million temporary files is measured alike: the time
until its window shows and until the files are gone.
Run at full size in the release build by bench/project_reader_bench.sh, which prints the rows
as a table; the files are written once into the artifacts folder."""

import base64
import collections
import dataclasses
import functools
import json
import os
import plistlib
import struct
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from burn_cases import text_of  # noqa: E402
from large_adding_cases import open_and_scroll  # noqa: E402
from large_project_cases import record  # noqa: E402
from project_steps import reopen, save_as  # noqa: E402
import quillmar_e2e  # noqa: E402
from quillmar_e2e import Session, StallOverBudget, StepFailed, main  # noqa: E402

ITEM_CAP = 1 << 20
AUDIO_TRACKS = 99
MOVIE_TRACKS = 98
# The largest document the program opens (bytes).
DOCUMENT_LIMIT = 500_000_000
# Base64 as a property list writes it: 4 characters for 3 bytes, in lines of 76.
PLIST_GROWTH = 4 / 3 * 77 / 76
# How long expected alerts are waited for once the window shows, and a Save's question.
ALERT_WAIT = 60
# The records read as a block at a time.
CHUNK_RECORDS = 57 * 1000
# The records of a block filled past the cap, of a block beside a damaged one or in a file
# past the limit, and the recorders of a several-recorders project.
PAST_RECORDS = 3_000_000
SMALL_BLOCK = 1000
RECORDERS = 2_000_000
# The memory a window may take over its kind's empty project: per item it keeps, and per byte
# of the file while it is read; and what a window's first items start (its workers, the
# libraries that read their files) and one run takes more than another.
BYTES_PER_KEPT_ITEM = 1.1 * 1024
BYTES_PER_FILE_BYTE = 1.75
FIXED_MEMORY_KIB = 64 * 1024


def files(count, identical=False, ext="", source_ext=None):
    """The records of `count` files under the disc's root: f0000000, f0000001, ... (with
    `ext`; numbered so that the outline's order by name is theirs) at /n/f0000000, ... (with
    `source_ext` when given: a file the MP3 window encodes); or all "a" at /a."""
    for index in range(count):
        title = "a" if identical else "f%07d%s" % (index, ext)
        source = title if source_ext is None else "f%07d%s" % (index, source_ext)
        yield record(title, "/" + title if identical else "/n/" + source, False, 0)


def tree(count, folder="All", **kind):
    """A tree block: the disc's root, open, holding one closed folder `folder` of `count`
    files."""
    yield record("Disc", "-", True, 0, expanded=True)
    yield record(folder, "/n", True, 0)
    for item in files(count, **kind):
        # Each file's parent is the folder, the second record.
        yield item[:16] + struct.pack(">I", 1) + item[20:]


def flat(count):
    """A tree block: the disc's root, open, holding `count` files itself; its window opens on
    all of them."""
    yield record("Disc", "-", True, 0, expanded=True)
    yield from files(count)


# The header fields a damaged record holds as 0xFFFF (their offsets), how many records before
# a block's end a later damaged record lies (near enough for a length of 0xFFFF to reach past
# the end), and what a block of the wrong type holds instead of its data: text or a number.
LENGTH_FIELD = 6
TITLE_LENGTH_FIELD = 8
LATER_FROM_END = 49
AS_TEXT = b"<string>damaged</string>"
AS_NUMBER = b"<integer>514</integer>"
# The records a block holds before its files: a tree's root and folder.
RECORDS_BEFORE_FILES = {"tree": 2, "list": 0}


def damaged(records, field, at):
    """`records`, the one at index `at` with its 16-bit header field at offset `field` set
    to 0xFFFF."""
    for index, item in enumerate(records):
        yield item if index != at else item[:field] + b"\xff\xff" + item[field + 2:]


def tiny_count(blocks, record_bytes, margin=2_000_000):
    """How many records of `record_bytes` fit `blocks` blocks in a file just under the limit."""
    return int((DOCUMENT_LIMIT - margin) / PLIST_GROWTH / record_bytes / blocks)


def write_base64(out, records):
    """`records` as a property list's base64 data, written a chunk at a time: each chunk
    whole lines of 57 bytes, so that only the end is padded."""
    pending = []
    for item in records:
        pending.append(item)
        if len(pending) == CHUNK_RECORDS:
            block = b"".join(pending)
            whole = len(block) // 57 * 57
            out.write(base64.encodebytes(block[:whole]))
            pending = [block[whole:]]
    out.write(base64.encodebytes(b"".join(pending)))


# A stored recorder of a several-recorders project, as the program lays a list out; none of
# them is on the machine.
RECORDER = (b"\t\t<dict>\n\t\t\t<key>Model</key>\n\t\t\t<string>CD-RW %d</string>\n"
            b"\t\t\t<key>Place</key>\n\t\t\t<string>scsi-%d:0:0:0</string>\n"
            b"\t\t\t<key>Vendor</key>\n\t\t\t<string>QM</string>\n"
            b"\t\t\t<key>Version</key>\n\t\t\t<string>1.0</string>\n\t\t</dict>\n")


def write_recorders(out, count):
    out.write(b"<key>Destination Recorders</key>\n<array>\n")
    for start in range(0, count, CHUNK_RECORDS):
        out.write(b"".join(RECORDER % (index, index)
                           for index in range(start, min(start + CHUNK_RECORDS, count))))
    out.write(b"</array>\n")


def write_source_image(out, path):
    """A copy's source: an image file beside the project at `path`, so that its window asks
    for none."""
    source = os.path.splitext(path)[0] + ".iso"
    with open(source, "wb") as image:
        image.write(b"\0" * 2048 * 32)
    out.write(b"<key>Source Path</key>\n<string>%s</string>\n" % source.encode())


def write_project(path, tree_block=None, list_block=None, padding=0, recorders=0,
                  source_image=False, data_format=False):
    """A project file streamed out as the program writes one; a block given as bytes is the
    value of another type stored instead of its data (AS_TEXT, AS_NUMBER). `padding` bytes of
    a key no kind reads make a file past the document limit; `recorders` names that many
    destination recorders; with `source_image`, a copy's source is an image beside it; with
    `data_format`, the data disc's format is stored."""
    if os.path.exists(path):
        return
    partial = path + ".partial"
    with open(partial, "wb") as out:
        out.write(b'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n'
                  b"<key>Signature</key><string>VYR PYQ 9988</string>\n")
        if data_format:
            out.write(b"<key>Data File Format</key><integer>514</integer>\n")
        if source_image:
            write_source_image(out, path)
        for key, block in (("FSTree Map", tree_block), ("FSList Map", list_block)):
            if isinstance(block, bytes):
                out.write(b"<key>%s</key>%s\n" % (key.encode(), block))
            elif block is not None:
                out.write(b"<key>%s</key>\n<data>\n" % key.encode())
                write_base64(out, block)
                out.write(b"</data>\n")
        if recorders:
            write_recorders(out, recorders)
        if padding:
            out.write(b"<key>Padding</key>\n<data>\n")
            write_base64(out, (b"\0" * 57 * 1000 for _ in range(padding // 77_000 + 1)))
            out.write(b"</data>\n")
        out.write(b"</dict>\n</plist>\n")
    os.rename(partial, path)


# Tiny records: "f" and 7 digits, at "/n/" and the title; 59 bytes of header.
TINY_RECORD = 59 + 8 + 11
IDENTICAL_RECORD = 59 + 1 + 2
# The files a tree keeps at the cap: its folder is an item too.
CAP_FILES = ITEM_CAP - 1


# A block that kept no file, as saved_files finds it: not there.
NOTHING = (0, None, None)


def kept(count, ext=""):
    """What a block keeps of its files: how many, the first and the last."""
    return (count, "f%07d%s" % (0, ext), "f%07d%s" % (count - 1, ext)) if count else NOTHING


# An expected alert: the keys of its title and of its message (None: any) and words its text
# holds besides.
Told = collections.namedtuple("Told", "title message words", defaults=(None, ()))
TREE_TOLD = Told("Name Clash Title", "Items Left Out Message")
TRACKS_TOLD = Told("Too Many Tracks Title", "Too Many Tracks")
MOVIES_TOLD = Told("Too Many Tracks Title", "Too Many Video Tracks")
REFUSED = Told(None, words=("larger than 500 MB",))
DAMAGE_TOLD = {"tree": Told("Project Damaged Title", "Project Tree Damaged"),
               "list": Told("Project Damaged Title", "Project List Damaged")}
# Blocks in a file of a kind that does not read them: another kind of project's.
OTHER_KIND_TOLD = Told("Project Damaged Title", "Project Of Another Kind")


@dataclasses.dataclass(frozen=True)
class Case:
    """A project file (its blocks made when called) and what its window makes of it."""
    ext: str
    blocks: object
    opens: bool = True  # False: refused with its reason
    # What a Save As holds of the tree's and the list's files (see kept(); None: not looked
    # at, NOTHING: none), and the alerts expected, one alert each (see Told).
    tree_kept: tuple = None
    list_kept: tuple = None
    alerts: tuple = ()
    # Saved as the program saves it, then reopened in a run of its own: whole.
    reopened: bool = False
    # Opens short (damaged, or past what its window keeps): a Save shows the Save panel
    # rather than write over the file.
    short: bool = False
    padding: int = 0
    recorders: int = 0
    source_image: bool = False
    # Holds the data disc's format, as the kinds of a data disc write it.
    format: bool = False
    # A folder row the case then opens, as a person does: its title and files.
    opened_folder: tuple = None


# What a kind's window keeps of a block it reads past the cap, how it tells the rest, and the
# files it reads before it leaves the rest out (None: those it keeps).
Block = collections.namedtuple("Block", "keeps told reads", defaults=(None,))
# A kind: its extension and that of its items, its tree and list (None: not read), whether
# its list's entries stand for the tree's files (none past them: the blocks are read together,
# what they leave out and a damage told in one alert), and whether it copies from a source (an
# image beside the project, see write_source_image).
# The kinds of a data disc also keep its format, which their files hold.
Kind = collections.namedtuple("Kind", "ext item_ext tree list list_of_tree source_image format",
                              defaults=(False, False, False))
TREE = Block(CAP_FILES, TREE_TOLD)
TRACKS = Block(AUDIO_TRACKS, TRACKS_TOLD)
MOVIES = Block(MOVIE_TRACKS, MOVIES_TOLD)

# The kinds in the order the chooser offers them.
KINDS = {
    "data": Kind(".qmdata", "", TREE, None, format=True),
    "audio": Kind(".qmaudio", "", None, TRACKS),
    "mixed": Kind(".qmmixed", "", TREE, TRACKS, format=True),
    "extra": Kind(".qmextra", "", TREE, TRACKS, format=True),
    # The play list's entries are read as far as the cap's items; past the tree's files they
    # stand for nothing.
    "mp3": Kind(".qmmp3", ".mp3", TREE, Block(CAP_FILES, TREE_TOLD, ITEM_CAP),
                list_of_tree=True),
    "picture": Kind(".qmpicture", ".jpg", TREE, None, format=True),
    "vcd": Kind(".qmvcd", ".mpg", None, MOVIES),
    "svcd": Kind(".qmsvcd", ".mpg", None, MOVIES),
    "copy": Kind(".cdcp", "", None, None, source_image=True),
    "multicopy": Kind(".qmmulticopy", "", None, None, source_image=True),
    "live": Kind(".qmlive", "", None, TRACKS),
}


def blocks_of(kind, counts, damage=None, **records):
    """The blocks of `counts` files each ({"tree": n, "list": m}; their records as files()
    makes them with `records`), made when called; each block named in `damage` stored as the
    bytes given there (see write_project), or with the record at index `at` of a (field, at)
    given there damaged."""
    def make():
        made = {"tree": tree(counts["tree"], ext=kind.item_ext, **records)
                if "tree" in counts else None,
                "list": files(counts["list"], ext=kind.item_ext, **records)
                if "list" in counts else None}
        for block, how in (damage or {}).items():
            made[block] = how if isinstance(how, bytes) else damaged(made[block], *how)
        return made["tree"], made["list"]
    return make


def kept_fields(kind, files_kept):
    """A case's fields of what the window keeps of each block ({block: files})."""
    if kind.list_of_tree and "list" in files_kept:
        files_kept["list"] = min(files_kept["list"], files_kept.get("tree", 0))
    return {block + "_kept": kept(count, kind.item_ext) for block, count in files_kept.items()}


def told_as(kind, telling):
    """The alerts of `telling` ({block: Told}): one for the blocks read together."""
    told = list(telling.values())
    if kind.list_of_tree and told:
        return (told[0]._replace(words=tuple(word for each in told for word in each.words)),)
    return tuple(told)


def project_of(kind, counts, **records):
    """The case's fields of a project whose blocks the kind reads hold `counts` files (see
    blocks_of): the blocks, what its window keeps of each, the alerts that tell the rest, each
    block's first file left out named, and whether it opened short."""
    keeping = {"tree": kind.tree, "list": kind.list}
    reads = {block: keeping[block].reads or keeping[block].keeps for block in counts}
    past = {block: keeping[block].told._replace(words=("f%07d" % reads[block],))
            for block, count in counts.items() if count > reads[block]}
    return dict(blocks=blocks_of(kind, counts, **records), alerts=told_as(kind, past),
                short=bool(past), **kept_fields(kind, {
                    block: min(count, keeping[block].keeps) for block, count in counts.items()}))


def damaged_project(kind, counts, damage):
    """The case's fields of a project of `counts` files (see blocks_of) whose blocks named in
    `damage` are damaged: what was read before the damage is kept, the damage is told (the
    tree's first, where it is damaged too) and a Save must show the Save panel."""
    def files_before(block):
        how = damage.get(block)
        if how is None:
            return counts[block]
        return 0 if isinstance(how, bytes) else max(0, how[1] - RECORDS_BEFORE_FILES[block])
    told = {block: DAMAGE_TOLD[block] for block in ("tree", "list") if block in damage}
    return dict(blocks=blocks_of(kind, counts, damage), alerts=told_as(kind, told), short=True,
                **kept_fields(kind, {block: files_before(block) for block in counts}))


def kind_cases(name, kind):
    """The table's rows of one kind, its empty project first: the other rows' memory is
    bounded over it."""
    read = [block for block, how in (("tree", kind.tree), ("list", kind.list)) if how]
    unread = [block for block in ("tree", "list") if block not in read]
    small = {block: min(SMALL_BLOCK, getattr(kind, block).keeps) for block in read}
    at_cap = {block: getattr(kind, block).keeps for block in read}
    case = functools.partial(Case, kind.ext, source_image=kind.source_image, format=kind.format)
    cases = {"empty": case(blocks_of(kind, {}), reopened=True)}
    for filled in [[block] for block in read] + ([read] if len(read) > 1 else []):
        count = PAST_RECORDS if len(filled) == 1 else min(PAST_RECORDS, tiny_count(
            len(filled), TINY_RECORD + 2 * len(kind.item_ext)))
        counts = dict(at_cap, **{block: count for block in filled})
        label = filled[0] if len(filled) == 1 else "both"
        cases["past-" + label] = case(**project_of(kind, counts))
    # Blocks the kind never reads, beside its own or alone, are another kind's: passed over
    # unread, told, and the file is not saved over unasked.
    other_kind = dict(alerts=(OTHER_KIND_TOLD,), short=True)
    if unread:
        count = PAST_RECORDS if read else tiny_count(2, TINY_RECORD)
        own = project_of(kind, small)
        cases["past-unread" if read else "past-both"] = case(**dict(
            own, blocks=blocks_of(kind, dict(small, **{block: count for block in unread})),
            alerts=own["alerts"] + other_kind["alerts"], short=True))
    if read:
        cases["at-cap"] = case(reopened=True, **project_of(kind, at_cap))
    damages = {"type": {block: AS_TEXT for block in read or unread},
               "number": {block: AS_NUMBER for block in read or unread}}
    if read:
        def later(block):
            return small[block] + RECORDS_BEFORE_FILES[block] - LATER_FROM_END
        damages.update({"length": {read[0]: (LENGTH_FIELD, 0)},
                        "title": {read[-1]: (TITLE_LENGTH_FIELD, 0)},
                        "later-length": {read[-1]: (LENGTH_FIELD, later(read[-1]))},
                        "later-title": {read[0]: (TITLE_LENGTH_FIELD, later(read[0]))}})
    for label, damage in damages.items():
        cases["damaged-" + label] = case(**damaged_project(kind, small, damage)) if read else \
            case(blocks_of(kind, {}, damage), **other_kind)
    cases["past-limit"] = case(blocks_of(kind, small), opens=False, alerts=(REFUSED,),
                               padding=DOCUMENT_LIMIT)
    return {"%s-%s" % (name, row): case for row, case in cases.items()}


CASES = {name: case for kind_name, kind in KINDS.items()
         for name, case in kind_cases(kind_name, kind).items()}
CASES.update({
    # The first 256 recorders are kept; how many more were left unread is told.
    "multicopy-recorders": Case(".qmmulticopy", blocks_of(KINDS["multicopy"], {}),
                                recorders=RECORDERS, source_image=True,
                                alerts=(Told("Recorders Left Out Title",
                                             words=("256", str(RECORDERS - 256))),)),
    "data-at-cap-open": Case(".qmdata", lambda: (tree(CAP_FILES, folder="Files"), None),
                             tree_kept=kept(CAP_FILES), opened_folder=("Files", CAP_FILES),
                             format=True),
    "data-at-cap-flat": Case(".qmdata", lambda: (flat(CAP_FILES), None),
                             tree_kept=kept(CAP_FILES), format=True),
    # One file kept, the others clashing with its name.
    "data-identical": Case(".qmdata", lambda: (tree(tiny_count(1, IDENTICAL_RECORD),
                                                    identical=True), None),
                           tree_kept=(1, "a", "a"), alerts=(Told("Name Clash Title"),),
                           short=True, format=True),
    "data-tiny": Case(".qmdata", format=True, **project_of(
        KINDS["data"], {"tree": tiny_count(1, TINY_RECORD)})),
    "mp3-20000": Case(".qmmp3", lambda: (tree(20_000, ext=".mp3"), files(20_000, ext=".mp3")),
                      tree_kept=kept(20_000, ".mp3")),
    # Sound files to encode, as a saved project of them holds them: titled as their MP3s.
    "mp3-encoded-past-cap": Case(".qmmp3", **project_of(
        KINDS["mp3"], {"tree": PAST_RECORDS, "list": CAP_FILES}, source_ext=".wav")),
})
# The peer of the MP3 window: the picture window opens the very same blocks.
CASES["picture-tree-past-cap"] = dataclasses.replace(CASES["mp3-past-tree"], ext=".qmpicture",
                                                     list_kept=None)
# The earlier names of rows of the table.
ALIASES = {"data-past-cap": "data-past-tree", "audio-past-tracks": "audio-past-list",
           "audio-at-tracks": "audio-at-cap", "copy-tiny": "copy-past-both",
           "mp3-tiny": "mp3-past-both", "mp3-tree-past-cap": "mp3-past-tree",
           "mp3-list-past-cap": "mp3-past-list"}
# A saved project's run of its own is its case's name and this.
REOPENED = "-reopened"


def saved_files(path):
    """Of each block of the project at `path`: how many files it holds, the first and the
    last of them by name."""
    with open(path, "rb") as source:
        project = plistlib.load(source)
    found = {}
    for key in ("FSTree Map", "FSList Map"):
        block, titles, at = project.get(key, b""), [], 0
        while at + 59 <= len(block):
            length, title, path_length, folder = struct.unpack(">HHHH", block[at + 6:at + 14])
            if not folder:
                titles.append(block[at + 59:at + 59 + title].decode())
            at += length
        if titles:
            found[key] = (len(titles), min(titles), max(titles))
    return found


def project_file(options, case):
    folder = os.path.join(options["--artifacts"], "reader-files")
    os.makedirs(folder, exist_ok=True)
    spec = CASES[case]
    path = os.path.join(folder, case + spec.ext)
    started = time.monotonic()
    tree_block, list_block = spec.blocks()
    write_project(path, tree_block, list_block, spec.padding, spec.recorders, spec.source_image,
                  spec.format)
    print("file: %s, %.1f MB (made in %.0f s)" % (path, os.path.getsize(path) / 1e6,
                                                 time.monotonic() - started))
    return path


def shallow(node, roles, depth=0):
    """The nodes of `roles` under `node`, never walking into a table: a table of a million
    rows has as many children, which the accessibility bus would take minutes to list."""
    if node is None or depth > 40:
        return
    role = node.getRoleName()
    if role in roles:
        yield node
    if role in ("table", "tree table", "tree"):
        return
    for index in range(node.childCount):
        yield from shallow(node.getChildAtIndex(index), roles, depth + 1)


def shallow_find(run, role, name=None, root=None):
    roles = role if isinstance(role, tuple) else (role,)
    return next((node for node in shallow(root or run.application, roles)
                 if name is None or node.name == name), None)


def words_of(node):
    """What `node` says: its name, description and labels, each once."""
    parts = [node.name, node.description] + [text_of(label) or ""
                                             for label in shallow(node, ("label",))]
    return re.sub(r"\s+", " ", " ".join(dict.fromkeys(parts))).strip()


def alert_now(run):
    alert = shallow_find(run, "alert")
    return None if alert is None else (alert, words_of(alert))


def gone(node):
    """Whether `node` no longer shows (or no longer is)."""
    try:
        state = node.getState()
        return (state.contains(quillmar_e2e.pyatspi.STATE_DEFUNCT) or
                not state.contains(quillmar_e2e.pyatspi.STATE_SHOWING))
    except Exception:
        return True


def close_alert(run, alert):
    """Presses the alert's OK (or its only button)."""
    run.press(run.wait_for(lambda: shallow_find(run, "push button", run.text("OK"), alert) or
                           shallow_find(run, "push button", root=alert), "the alert's button"))
    run.wait_for(lambda: gone(alert) or shallow_find(run, "alert") is None, "the alert gone")


def texts_of(run, told):
    """The texts an alert of `told` (see Told) holds, its keys resolved: a message's parts
    around what it names."""
    keys = [part for key in (told.title, told.message) if key
            for part in run.text(key).split("%@") if part]
    return keys + list(told.words)


def unmet(wanted, texts):
    """The expected alerts (each the texts it holds, see texts_of) that none of `texts`
    meets, each text meeting one; those that ask for more first, so that an alert asking for
    less takes what is left."""
    left, missing = list(texts), []
    for parts in sorted(wanted, key=len, reverse=True):
        match = next((text for text in left if all(part in text for part in parts)), None)
        if match is None:
            missing.append(" + ".join(parts) or "any alert")
        else:
            left.remove(match)
    return missing


def tell(run, wanted, seen):
    """Closes the alerts shown, until each of `wanted` (see unmet) met one or
    ALERT_WAIT passed; with nothing wanted, those shown now. Their texts go into
    seen["told"], the time the last came into seen["seconds"]; the expectations no alert
    met."""
    texts, deadline = [], time.monotonic() + ALERT_WAIT
    while True:
        answer = alert_now(run)
        if answer is not None:
            alert, text = answer
            seen["seconds"] = time.monotonic() - run.started
            texts.append(text)
            print("alert: %s\nscreenshot: %s" % (text, run.screenshot("alert-%d" % len(texts))))
            close_alert(run, alert)
        missing = unmet(wanted, texts)
        if (not missing and answer is None) or time.monotonic() > deadline:
            break
        if answer is None:
            time.sleep(0.5)
    seen["told"] = " / ".join(texts) or "none"
    return missing


def file_state(path):
    status = os.stat(path)
    return status.st_ino, status.st_size, status.st_mtime_ns


def save_panel_now(run):
    """The Save panel, if one shows: a dialog that offers Save."""
    return next((panel for panel in shallow(run.application, ("dialog", "file chooser"))
                 if shallow_find(run, "push button", "Save", panel) is not None), None)


def written_over(path, before):
    """Whether the project at `path` changed since `before` (see file_state); a file written
    over is removed, so that the next run writes it anew."""
    if file_state(path) == before:
        return False
    os.remove(path)
    return True


def save_shows_panel(run, path):
    """File > Save of a project that opened short must show the Save panel rather than write
    over `path`; the panel is cancelled and the file must be as it was. What the Save showed,
    and the fault, if any."""
    before = file_state(path)
    run.choose_menu_item(run.text("File Menu"), run.text("Save Menu Item"))
    deadline = time.monotonic() + ALERT_WAIT
    while time.monotonic() < deadline:
        if written_over(path, before):
            # A sheet telling of the write, if any, goes before the quit.
            tell(run, [], {})
            return "wrote over the file", "a Save wrote over the file without the Save panel"
        panel = save_panel_now(run)
        if panel is not None:
            print("screenshot: %s" % run.screenshot("save-panel"))
            run.press(run.wait_for(lambda: shallow_find(run, "push button", "Cancel", panel),
                                   "the Save panel's Cancel"))
            run.wait_for(lambda: gone(panel), "the Save panel gone")
            if written_over(path, before):
                return "the Save panel", "the file was written over while the Save panel showed"
            return "the Save panel", None
        answer = alert_now(run)
        if answer is not None:
            close_alert(run, answer[0])
            return "asked: " + answer[1], "a Save asked rather than show the Save panel"
        time.sleep(0.5)
    return "nothing shown, nothing written", "a Save showed no Save panel"


def quit_answering(run):
    """Quits through the File menu (after a panel no window may have the keyboard),
    answering Don't Save where asked; the program must exit with 0."""
    run.choose_menu_item(run.text("File Menu"), run.text("Quit Menu Item"))

    def ended():
        if run.process.poll() is not None:
            return True
        button = shallow_find(run, "push button", "Don't Save")
        if button is not None:
            run.press(button)
        return run.process.poll() is not None

    run.wait_for(ended, "the program to quit")
    if run.process.returncode != 0:
        raise StepFailed("the program quit with status %d" % run.process.returncode)


def peak_kib(timing):
    with open(timing, encoding="utf-8") as report:
        return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", report.read())[1])


def timing_file(options, name):
    return os.path.join(options["--artifacts"], name + ".time")


def memory_bound(options, name, size, items):
    """The most memory (KiB) the window of `name` may take: its kind's empty project's peak
    and FIXED_MEMORY_KIB, then per item it kept and per byte of its file; None before that
    project was measured."""
    baseline = timing_file(options, name.split("-")[0] + "-empty")
    if not os.path.exists(baseline) or not os.path.getsize(baseline):
        return None
    return peak_kib(baseline) + FIXED_MEMORY_KIB + (BYTES_PER_KEPT_ITEM * items +
                                 BYTES_PER_FILE_BYTE * size) / 1024


def row(options, name, size, seen, session, result):
    """Prints the run's row; what its memory passed of the bound, if it did."""
    timing = timing_file(options, name)
    peak = peak_kib(timing) if os.path.exists(timing) and os.path.getsize(timing) else None
    items = sum(count for count, _, _ in seen["kept"].values())
    bound = memory_bound(options, name, size, items)
    over = None
    if peak is not None and bound is not None and peak > bound:
        over = "the peak memory %d MB passed the bound %d MB" % (peak // 1024, bound // 1024)
    told = seen["told"] if len(seen["told"]) <= 300 else seen["told"][:300] + "..."
    print("row: %s | %.1f MB | %s%s | %s | %.1f s | %s | %s | %s | %s | %s" % (
        name, size / 1e6, told,
        "; Save: " + seen["save"] if seen.get("save") else "",
        "; ".join("%s: %d, %s..%s" % ((key.split()[0],) + files)
                  for key, files in seen["kept"].items()) or "-",
        seen["seconds"], "%d MB" % (peak // 1024) if peak is not None else "?",
        "%.0f B" % (peak * 1024 / items) if peak and items else "-",
        ("%d MB, %s" % (bound // 1024, "over" if over else "within")) if bound else
        "no baseline", longest_stall(session),
        result if result != "passed" or over is None else "failed: " + over))
    return over


def longest_stall(session):
    stalls = [Session.stall_figures(report)[0] for report in session.stall_reports.values()]
    return "%.1f ms" % max(stalls) if stalls else "?"


def open_project(options):
    """Opens the case's file (or, in a reopened run, the saved project it is given) from the
    command line under /usr/bin/time and reports what it showed; fails where the window kept
    other items or told other than expected. A project saved as the program saves it is then
    reopened in a run of its own, which must keep all of it and tell nothing."""
    name = options["--case"]
    case = ALIASES.get(name, name[:-len(REOPENED)] if name.endswith(REOPENED) else name)
    expected = json.loads(options["--expected"]) if "--expected" in options else None
    path = options["--project"] if expected is not None else project_file(options, case)
    seen = {"told": "-", "kept": {}, "seconds": 0.0}
    # As opened: a Save may write over it.
    size = os.path.getsize(path)
    session = Session("/usr/bin/time", options["--artifacts"], name,
                      ["-v", "-o", timing_file(options, name), options["--app"], path])
    result, stalled = "passed", None
    try:
        with session as run:
            see(run, CASES[case], path, seen, expected)
    except StallOverBudget as failure:
        # All else held: the saved project is reopened all the same.
        result, stalled = "failed: %s" % failure, failure
    except BaseException as failure:
        result = "failed: %s" % (failure or type(failure).__name__)
        # The stalls past the budget, which only a case that passed prints.
        for report in session.stall_reports.values():
            if Session.stall_figures(report)[0] > Session.stall_figures(report)[1]:
                print(Session.named_frames(report))
        raise
    finally:
        # Printed whatever the case found, its stalls too.
        over = row(options, name, size, seen, session, result)
    if CASES[case].reopened and expected is None:
        reopen(__file__, options, case + REOPENED, "", seen["saved"], seen["kept"])
    if stalled or over:
        raise stalled or StepFailed(over)


def window_now(run, title):
    """The window whose title names the project `title`, if one shows."""
    return next((frame for frame in shallow(run.application, ("frame",))
                 if title in frame.name), None)


def project_window(run, title):
    return run.wait_for(lambda: window_now(run, title), "the window of " + title)


def within_alert_wait(probe):
    """What `probe` answers within ALERT_WAIT; None if nothing."""
    deadline = time.monotonic() + ALERT_WAIT
    while True:
        try:
            found = probe()
        except Exception:  # the tree changes under us; ask again
            found = None
        if found is not None or time.monotonic() > deadline:
            return found
        time.sleep(0.5)


def see(run, spec, path, seen, expected):
    """What the window of `path` kept and told, into `seen`: the alerts closed, the Save panel
    of a project that opened short cancelled, the project saved under a new name and read
    back; then quits.
    A reopened project (`expected`: what its first run saved) must keep that and tell
    nothing."""
    problems = []
    wanted = [texts_of(run, told) for told in spec.alerts]
    title = os.path.splitext(os.path.basename(path))[0]
    run.wait_for(lambda: window_now(run, title) or alert_now(run),
                 "the project's window or an alert")
    # From the program's start to what it kept on show; to the last alert it owed, if later.
    seen["seconds"] = time.monotonic() - run.started
    missing = tell(run, wanted if expected is None else [], seen)
    if missing:
        problems.append("alerts missing: %s (told: %s)" % (", ".join(missing), seen["told"]))
    if expected is not None and seen["told"] != "none":
        problems.append("the reopened project told: %s" % seen["told"])
    if spec.opens and within_alert_wait(lambda: window_now(run, title)) is None:
        problems.append("no window: the file was refused")
    elif spec.opens:
        opened(run, spec, path, seen, expected, problems)
    quit_answering(run)
    if problems:
        raise StepFailed("; ".join(problems))


def opened(run, spec, path, seen, expected, problems):
    """What an opened project's window does: the Save panel of a project that opened short
    cancelled, a folder opened and the project saved under a new name, what it kept read back,
    into `seen`; what differs from the expected into `problems`."""
    title = os.path.splitext(os.path.basename(path))[0]
    if spec.short and expected is None:
        seen["save"], fault = save_shows_panel(run, path)
        if fault:
            problems.append(fault)
    if spec.opened_folder:
        folder, count = spec.opened_folder
        with run.measured_step("the folder %s of %d files opened" % (folder, count)):
            open_and_scroll(run, project_window(run, title), folder, count,
                            "f%07d" % (count - 1))
    if spec.tree_kept or spec.list_kept or spec.reopened or spec.short:
        saved = os.path.join(run.artifacts, "%s-kept%s" % (title, spec.ext))
        if os.path.exists(saved):
            os.remove(saved)
        save_as(run, saved)
        project_window(run, title + "-kept")
        seen["kept"], seen["saved"] = saved_files(saved), saved
        wants = ({key: tuple(files) for key, files in expected.items()} if expected is not None
                 else {key: files for key, files in (("FSTree Map", spec.tree_kept),
                                                     ("FSList Map", spec.list_kept)) if files})
        for key, files in wants.items():
            if seen["kept"].get(key, NOTHING) != files:
                problems.append("the %s kept %s, not %s" % (key, seen["kept"].get(key), files))
        if expected is not None and set(seen["kept"]) != set(wants):
            problems.append("the reopened project kept %s, not %s" % (seen["kept"], wants))


# The temporary folder a run keeps in the user's cache, and the files a killed run left there:
# a million outputs reserved for an MP3 project's files, and folders of converted tracks.
TEMP_FOLDER = os.path.join("cache", "quillmar", "VYRPYQ_TEMPDIR_1456AHG")
LEFTOVER_CASES = {"start-after-kill": (ITEM_CAP, 1000)}


def leave_temporary_files(folder, files, folders):
    """What a killed run leaves: its lock, `files` empty files and `folders` folders of one."""
    os.makedirs(folder, mode=0o700)
    open(os.path.join(folder, ".quillmar-lock"), "w").close()
    for index in range(files):
        os.close(os.open(os.path.join(folder, "pyqt%d" % index), os.O_CREAT | os.O_WRONLY,
                         0o666))
    for index in range(folders):
        os.mkdir(os.path.join(folder, "pyqt%d" % (files + index)), 0o700)
        open(os.path.join(folder, "pyqt%d" % (files + index), "Track.aif"), "w").close()


def holds_files(folder):
    """Whether `folder` holds anything but its lock (looked at no further than that)."""
    try:
        with os.scandir(folder) as entries:
            return any(entry.name != ".quillmar-lock" for entry in entries)
    except OSError:
        return False


def leftovers_of(home):
    """The temporary folders (kept or set aside) in the cache under `home` that hold files:
    the program's own folder, made anew once a window asks for one, holds none of them."""
    cache = os.path.dirname(os.path.join(home, TEMP_FOLDER))
    name = os.path.basename(TEMP_FOLDER)
    return [entry for entry in os.listdir(cache)
            if entry.startswith(name) and holds_files(os.path.join(cache, entry))] \
        if os.path.isdir(cache) else []


def start_after_kill(options):
    """Starts the program over the temporary files a killed run left: the chooser must show
    while they are removed, and they must go; the row gives the time until each, in the
    table's columns."""
    case = options["--case"]
    files, folders = LEFTOVER_CASES[case]
    timing = timing_file(options, case)
    seen = {"shown": 0.0, "removed": None}
    run = Session("/usr/bin/time", options["--artifacts"], case, ["-v", "-o", timing,
                                                                   options["--app"]])
    folder = os.path.join(run.home, TEMP_FOLDER)
    started = time.monotonic()
    leave_temporary_files(folder, files, folders)
    print("left: %d files and %d folders in %s (made in %.0f s)" % (
        files, folders, folder, time.monotonic() - started))
    result = "passed"
    try:
        with run:
            run.wait_for_window(run.text("New Project Title"))
            seen["shown"] = time.monotonic() - run.started
            run.wait_for(lambda: not leftovers_of(run.home), "the killed run's files removed")
            seen["removed"] = time.monotonic() - run.started
            run.end_by_quit()
    except BaseException as failure:
        result = "failed: %s" % (failure or type(failure).__name__)
        raise
    finally:
        if os.path.exists(timing) and os.path.getsize(timing):
            print("row: %s | %d files left | none | removed %s after the start | %.1f s | "
                  "%d MB | - | - | %s | %s" % (
                      case, files + folders,
                      "%.1f s" % seen["removed"] if seen["removed"] else "-",
                      seen["shown"], peak_kib(timing) // 1024, longest_stall(run), result))


if __name__ == "__main__":
    sys.exit(main(dict({name: open_project
                        for name in list(CASES) + list(ALIASES) +
                        [case + REOPENED for case, spec in CASES.items() if spec.reopened]},
                       **{case: start_after_kill for case in LEFTOVER_CASES})))
