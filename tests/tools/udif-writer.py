#!/usr/bin/env python3
"""Writes a UDIF disk image (compressed dmg) of a plain disk file, for the disk-image tests.

The disk is cut into chunks of --chunk-sectors sectors; --chunks names each chunk's kind in
turn (repeated as needed): raw, zero, ignore, zlib, bzip2, lzfse (the raw bytes stored under
the LZFSE type, which no decoder here expands) or badzlib (a zlib stream with its middle
bytes overwritten). Zero and ignore chunks need zero sectors in the source. --partitions
spreads the chunks over that many "blkx" entries. --crc32 writes CRC32 checksums: each
partition's decoded data, the master (over the partitions' CRC32s) and the data fork.
--zlib-extra-sectors makes every zlib chunk expand to that many zero sectors more than its
table says (a lying image).
"""

import argparse
import base64
import bz2
import struct
import sys
import zlib

SECTOR = 512
TYPES = {
    "zero": 0x00000000,
    "raw": 0x00000001,
    "ignore": 0x00000002,
    "zlib": 0x80000005,
    "bzip2": 0x80000006,
    "lzfse": 0x80000007,
    "badzlib": 0x80000005,
}
TERMINATOR = 0xFFFFFFFF


def checksum(kind, value):
    """The 136-byte UDIF checksum field: type, size in bits, 128 bytes of data."""
    bits = 32 if kind == 2 else 0
    return struct.pack(">II", kind, bits) + struct.pack(">I", value) + bytes(124)


def encode(kind, data, extra):
    if kind in ("zero", "ignore"):
        if any(data):
            sys.exit(f"udif-writer: a {kind} chunk over non-zero sectors")
        return b""
    if kind in ("raw", "lzfse"):
        return data
    if kind == "zlib":
        return zlib.compress(data + bytes(extra * SECTOR), 9)
    if kind == "bzip2":
        return bz2.compress(data, 9)
    if kind == "badzlib":
        stream = bytearray(zlib.compress(data, 9))
        middle = len(stream) // 2
        stream[middle:middle + 8] = b"\xff" * 8
        return bytes(stream)
    sys.exit(f"udif-writer: unknown chunk kind {kind}")


def mish(first, count, chunks, end_offset, crc, crc_type):
    header = struct.pack(">4sIQQQII", b"mish", 1, first, count, 0, 0x208, 0) + bytes(24)
    header += checksum(crc_type, crc) + struct.pack(">I", len(chunks) + 1)
    body = b"".join(struct.pack(">IIQQQQ", t, 0, s, n, o, l) for t, s, n, o, l in chunks)
    body += struct.pack(">IIQQQQ", TERMINATOR, 0, count, 0, end_offset, 0)
    return header + body


def plist(tables):
    entries = "".join(
        "\t\t\t<dict>\n"
        "\t\t\t\t<key>Attributes</key>\n\t\t\t\t<string>0x0050</string>\n"
        f"\t\t\t\t<key>CFName</key>\n\t\t\t\t<string>disk image (Apple_HFS : {i})</string>\n"
        f"\t\t\t\t<key>Data</key>\n\t\t\t\t<data>{base64.b64encode(t).decode()}</data>\n"
        f"\t\t\t\t<key>ID</key>\n\t\t\t\t<string>{i}</string>\n"
        f"\t\t\t\t<key>Name</key>\n\t\t\t\t<string>disk image (Apple_HFS : {i})</string>\n"
        "\t\t\t</dict>\n"
        for i, t in enumerate(tables))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
            '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
            '<plist version="1.0">\n<dict>\n\t<key>resource-fork</key>\n\t<dict>\n'
            '\t\t<key>blkx</key>\n\t\t<array>\n' + entries +
            '\t\t</array>\n\t</dict>\n</dict>\n</plist>\n').encode()


def koly(sectors, fork_length, xml_offset, xml_length, fork_crc, master_crc, fork_type,
         master_type):
    trailer = struct.pack(">4sIIIQQQQQII", b"koly", 4, 512, 1, 0, 0, fork_length, 0, 0, 1, 1)
    trailer += bytes(16) + checksum(fork_type, fork_crc)
    trailer += struct.pack(">QQ", xml_offset, xml_length) + bytes(120)
    trailer += checksum(master_type, master_crc) + struct.pack(">IQ", 1, sectors) + bytes(12)
    assert len(trailer) == 512
    return trailer


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("source")
    parser.add_argument("output")
    parser.add_argument("--chunks", default="raw")
    parser.add_argument("--chunk-sectors", type=int, default=4)
    parser.add_argument("--partitions", type=int, default=1)
    parser.add_argument("--crc32", action="store_true")
    parser.add_argument("--fork-checksum-type", type=int)
    parser.add_argument("--master-checksum-type", type=int)
    parser.add_argument("--zlib-extra-sectors", type=int, default=0)
    args = parser.parse_args()

    disk = open(args.source, "rb").read()
    if len(disk) % SECTOR:
        sys.exit("udif-writer: the source is not whole sectors")
    sectors = len(disk) // SECTOR
    kinds = args.chunks.split(",")
    regions = [(s, min(args.chunk_sectors, sectors - s))
               for s in range(0, sectors, args.chunk_sectors)]
    per_part = -(-len(regions) // args.partitions) if regions else 0

    fork = bytearray()
    tables, part_crcs = [], []
    for p in range(args.partitions):
        mine = regions[p * per_part:(p + 1) * per_part]
        first = mine[0][0] if mine else (sectors if p else 0)
        count = sum(n for _, n in mine)
        chunks = []
        for i, (start, n) in enumerate(mine):
            kind = kinds[(p * per_part + i) % len(kinds)]
            data = disk[start * SECTOR:(start + n) * SECTOR]
            stored = encode(kind, data, args.zlib_extra_sectors)
            offset = len(fork) if stored else 0
            chunks.append((TYPES[kind], start - first, n, offset, len(stored)))
            fork += stored
        crc = zlib.crc32(disk[first * SECTOR:(first + count) * SECTOR])
        part_crcs.append(crc)
        tables.append(mish(first, count, chunks, len(fork), crc, 2 if args.crc32 else 0))

    master = zlib.crc32(b"".join(struct.pack(">I", c) for c in part_crcs))
    crc_type = 2 if args.crc32 else 0
    fork_type = crc_type if args.fork_checksum_type is None else args.fork_checksum_type
    master_type = crc_type if args.master_checksum_type is None else args.master_checksum_type
    xml = plist(tables)
    with open(args.output, "wb") as out:
        out.write(fork)
        out.write(xml)
        out.write(koly(sectors, len(fork), len(fork), len(xml), zlib.crc32(fork), master,
                       fork_type, master_type))


if __name__ == "__main__":
    main()
