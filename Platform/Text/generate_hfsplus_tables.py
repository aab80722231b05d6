#!/usr/bin/env python3
"""Generates HfsPlusTables.cpp: the HFS Plus case-folding table and decomposition data.

The HFS Plus volume format (technical note TN1150) freezes both at old Unicode versions:
  * case folding, used to order catalog keys: the lower-case mapping of Unicode 2.1 for the
    upper-case letters (Lu, Lt) and letter numbers (Nl) that have no canonical decomposition
    (HFS Plus names are stored decomposed, so their base letters are folded instead); format
    characters fold to 0 and are ignored; U+0000 folds to 0xFFFF so that it sorts last.
    The table is laid out as 256 entries indexed by the high byte (offset of a 256-entry
    sub-table, 0 for none) followed by the sub-tables, in high-byte order.
  * decomposition: the canonical decomposition of Unicode 3.2, except for the characters of
    U+2000-U+2FFF, U+F900-U+FAFF and U+2F800-U+2FAFF, which stay as they are. Hangul
    syllables are decomposed by the algorithm of the standard, in code.

Unicode 15 data stand in for the old versions: a code point takes part only when it (and its
mapping) had been assigned by the frozen version (DerivedAge.txt). Where the note's table
departs from what the old data would give, the rule is written out below (FROZEN_*).

Usage: generate_hfsplus_tables.py [UCD folder] > HfsPlusTables.cpp
The UCD folder defaults to /usr/share/unicode (Debian package unicode-data).
"""

import os
import sys

CASE_VERSION = (2, 1)
DECOMPOSITION_VERSION = (3, 2)

# Letters whose lower-case mapping the note's table does not apply: U+01A6 and the Cyrillic
# letters from U+04D0 on, which the published table leaves unfolded.
FROZEN_UNFOLDED = {0x01A6} | set(range(0x04D0, 0x0500))
# Format characters that were not format characters in Unicode 2.1 (a dash, a space and an
# enclosing mark then).
FROZEN_NOT_IGNORABLE = {0x00AD, 0x06DD, 0x200B}
# Georgian capitals folded to the letters of the same name: their later mapping to Nuskhuri
# (Unicode 4.1) came after the note.
GEORGIAN_CAPITALS = range(0x10A0, 0x10C6)

UNDECOMPOSED = [(0x2000, 0x2FFF), (0xF900, 0xFAFF), (0x2F800, 0x2FAFF)]


def parse_ages(ucd):
    ages = {}
    with open(os.path.join(ucd, "DerivedAge.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            cps, age = [s.strip() for s in line.split(";")]
            major, minor = (int(x) for x in age.split("."))
            first, _, last = cps.partition("..")
            for cp in range(int(first, 16), int(last or first, 16) + 1):
                ages[cp] = (major, minor)
    return ages


def parse_unicode_data(ucd):
    chars = {}
    with open(os.path.join(ucd, "UnicodeData.txt"), encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            cp = int(fields[0], 16)
            decomposition = fields[5]
            canonical = []
            if decomposition and not decomposition.startswith("<"):
                canonical = [int(x, 16) for x in decomposition.split()]
            chars[cp] = {
                "name": fields[1],
                "category": fields[2],
                "ccc": int(fields[3]),
                "decomposition": canonical,
                "lower": int(fields[13], 16) if fields[13] else None,
            }
    return chars


def assigned_by(ages, cp, version):
    return cp in ages and ages[cp] <= version


def lower_case_of(cp, chars, ages):
    c = chars[cp]
    if cp in GEORGIAN_CAPITALS:
        name = c["name"].replace("CAPITAL ", "")
        return next(k for k, v in chars.items() if v["name"] == name)
    if c["category"] not in ("Lu", "Lt", "Nl") or c["lower"] is None:
        return None
    if c["decomposition"] or cp in FROZEN_UNFOLDED:
        return None
    if not assigned_by(ages, c["lower"], CASE_VERSION):
        return None
    return c["lower"]


def fold_map(chars, ages):
    fold = {0x0000: 0xFFFF}
    for cp, c in chars.items():
        if cp > 0xFFFF or not assigned_by(ages, cp, CASE_VERSION):
            continue
        if c["category"] == "Cf" and cp not in FROZEN_NOT_IGNORABLE:
            fold[cp] = 0
            continue
        lower = lower_case_of(cp, chars, ages)
        if lower is not None:
            fold[cp] = lower
    return fold


def lower_case_table(fold):
    pages = sorted({cp >> 8 for cp in fold})
    index = [0] * 256
    table = []
    for n, page in enumerate(pages, start=1):
        index[page] = n * 256
        table += [fold.get((page << 8) | low, (page << 8) | low) for low in range(256)]
    return index + table


def full_decomposition(cp, chars):
    parts = chars[cp]["decomposition"] if cp in chars else []
    if not parts:
        return [cp]
    out = []
    for p in parts:
        out += full_decomposition(p, chars)
    return out


def decompositions(chars, ages):
    result = {}
    for cp, c in chars.items():
        if not c["decomposition"] or not assigned_by(ages, cp, DECOMPOSITION_VERSION):
            continue
        if any(lo <= cp <= hi for lo, hi in UNDECOMPOSED):
            continue
        result[cp] = full_decomposition(cp, chars)
    return result


def utf16(cps):
    units = []
    for cp in cps:
        if cp > 0xFFFF:
            cp -= 0x10000
            units += [0xD800 | (cp >> 10), 0xDC00 | (cp & 0x3FF)]
        else:
            units.append(cp)
    return units


def hex_rows(values, width, per_row):
    fmt = "0x%0" + str(width) + "X"
    rows = []
    for i in range(0, len(values), per_row):
        rows.append("    " + ", ".join(fmt % v for v in values[i:i + per_row]) + ",")
    return "\n".join(rows)


def main():
    ucd = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
    ages = parse_ages(ucd)
    chars = parse_unicode_data(ucd)

    table = lower_case_table(fold_map(chars, ages))
    decomposed = decompositions(chars, ages)
    pool, entries = [], []
    for cp in sorted(decomposed):
        units = utf16(decomposed[cp])
        entries.append((cp, len(pool), len(units)))
        pool += units
    classes = sorted((cp, c["ccc"]) for cp, c in chars.items()
                     if c["ccc"] and assigned_by(ages, cp, DECOMPOSITION_VERSION))

    out = sys.stdout
    out.write("// Generated by generate_hfsplus_tables.py from the Unicode Character Database.\n")
    out.write("// Do not edit; run the script again instead.\n\n")
    out.write('#include "Platform/Text/HfsPlusTables.h"\n\n')
    out.write("namespace platform::text::hfsplus {\n\n// clang-format off\n")
    out.write("const uint16_t kLowerCaseTable[%d] = {\n%s\n};\n\n" % (len(table), hex_rows(table, 4, 8)))
    out.write("const char16_t kDecompositionUnits[%d] = {\n%s\n};\n\n" % (len(pool), hex_rows(pool, 4, 8)))
    out.write("const Decomposition kDecompositions[%d] = {\n" % len(entries))
    for cp, offset, count in entries:
        out.write("    {0x%05X, %d, %d},\n" % (cp, offset, count))
    out.write("};\n\n")
    out.write("const CombiningClass kCombiningClasses[%d] = {\n" % len(classes))
    for cp, ccc in classes:
        out.write("    {0x%05X, %d},\n" % (cp, ccc))
    out.write("};\n// clang-format on\n\n")
    out.write("const size_t kLowerCaseTableSize = %d;\n" % len(table))
    out.write("const size_t kDecompositionCount = %d;\n" % len(entries))
    out.write("const size_t kCombiningClassCount = %d;\n\n" % len(classes))
    out.write("}  // namespace platform::text::hfsplus\n")


if __name__ == "__main__":
    main()
