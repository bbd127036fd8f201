#!/usr/bin/env python3
"""Builds content packs with Python's zipfile and reads repositories back.

  content_pack_tool.py build OUT SOURCE... [--drop NAME] [--text NAME=TEXT]
                                           [--zeros NAME=COUNT] [--stored]
                                           [--reproducible]
      A zip of every file below the source folders (later folders replace
      entries of earlier ones), without the dropped entries, plus a text
      entry or an entry of COUNT zero bytes (written in pieces).
      --reproducible makes a pack to ship: the same sources give the same
      bytes (entries by name, fixed times and modes, also those of the
      entries of a lesson, itself a zip, inside the pack), and a pack without
      "0.xml", with a name holding "..", "\\" or a leading "/", or with a
      PNG picture that does not read is refused: one line naming the file,
      exit 1, and no pack.
  content_pack_tool.py rows DB SQL      each row, columns joined by "|"
  content_pack_tool.py dump DB          every row of every table, as "table: row"
  content_pack_tool.py hashes FOLDER    "path sha256" of every file and link
                                        below the folder, sorted
"""
import hashlib
import os
import sqlite3
import struct
import sys
import tempfile
import zipfile
import zlib

# The earliest time a zip entry can carry, and its MS-DOS date and time words.
FIXED_TIME = (1980, 1, 1, 0, 0, 0)
FIXED_DOS_DATE = (1 << 5) | 1
FIXED_DOS_TIME = 0


def with_fixed_times(data):
    """A zip's bytes with every entry's MS-DOS time set to FIXED_TIME, patched
    in place (nothing is compressed again); other bytes come back unchanged."""
    if not data.startswith(b"PK\x03\x04"):
        return data
    end = data.rfind(b"PK\x05\x06")
    if end < 0 or end + 22 > len(data):
        return data
    count, size, start = struct.unpack("<HII", data[end + 10:end + 20])
    if start + size > end:
        return data
    patched = bytearray(data)
    fixed = struct.pack("<HH", FIXED_DOS_TIME, FIXED_DOS_DATE)
    at = start
    for _ in range(count):
        if patched[at:at + 4] != b"PK\x01\x02":
            return data
        names, extras, comments = struct.unpack("<HHH", patched[at + 28:at + 34])
        local = struct.unpack("<I", patched[at + 42:at + 46])[0]
        if patched[local:local + 4] != b"PK\x03\x04":
            return data
        patched[at + 12:at + 16] = fixed
        patched[local + 10:local + 14] = fixed
        at += 46 + names + extras + comments
    return bytes(patched)


def png_problem(data):
    """Why the bytes do not read as a PNG picture, or None."""
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        return "is no PNG picture"
    at = 8
    chunks = []
    pixels = b""
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        check = data[at + 8 + length:at + 12 + length]
        if len(body) != length or len(check) != 4:
            return "is a cut PNG picture"
        if zlib.crc32(kind + body) & 0xFFFFFFFF != struct.unpack(">I", check)[0]:
            return "has a damaged %s chunk" % kind.decode("latin-1")
        chunks.append(kind)
        if kind == b"IDAT":
            pixels += body
        at += 12 + length
        if kind == b"IEND":
            break
    if not chunks or chunks[0] != b"IHDR" or chunks[-1] != b"IEND" or b"IDAT" not in chunks:
        return "is no whole PNG picture"
    try:
        zlib.decompress(pixels)
    except zlib.error:
        return "has pixels that do not read"
    return None


def fixed_info(name, compression):
    """An entry of a reproducible pack: the fixed time, mode 0644, made on Unix."""
    info = zipfile.ZipInfo(name, FIXED_TIME)
    info.compress_type = compression
    info.external_attr = 0o644 << 16
    info.create_system = 3
    return info


def refuse(out, message):
    sys.stderr.write("content_pack_tool.py: %s\n" % message)
    if os.path.exists(out):
        os.unlink(out)
    sys.exit(1)


def build(arguments):
    out = arguments[0]
    entries = {}
    order = []
    drops = set()
    extras = []
    compression = zipfile.ZIP_DEFLATED
    reproducible = False
    i = 1
    while i < len(arguments):
        argument = arguments[i]
        if argument in ("--drop", "--text", "--zeros"):
            value = arguments[i + 1]
            i += 2
            if argument == "--drop":
                drops.add(value)
            else:
                name, _, content = value.partition("=")
                extras.append((argument, name, content))
            continue
        if argument == "--stored":
            compression = zipfile.ZIP_STORED
            i += 1
            continue
        if argument == "--reproducible":
            reproducible = True
            i += 1
            continue
        for folder, _, files in sorted(os.walk(argument)):
            for name in sorted(files):
                path = os.path.join(folder, name)
                entry = os.path.relpath(path, argument).replace(os.sep, "/")
                if entry not in entries:
                    order.append(entry)
                entries[entry] = path
        i += 1
    if reproducible:
        order = sorted(entry for entry in order if entry not in drops)
        if "0.xml" not in order:
            refuse(out, "the pack has no 0.xml")
        for entry in order + [name for _, name, _ in extras]:
            if ".." in entry.split("/") or "\\" in entry or entry.startswith("/"):
                refuse(out, "the entry name %s leaves the pack's folder" % entry)
        for entry in order:
            if entry.lower().endswith(".png"):
                with open(entries[entry], "rb") as stream:
                    problem = png_problem(stream.read())
                if problem:
                    refuse(out, "%s %s" % (entries[entry], problem))
    # Written beside the target and moved over it whole.
    folder = os.path.dirname(os.path.abspath(out))
    handle, partial = tempfile.mkstemp(prefix=".pack-", dir=folder)
    os.close(handle)
    try:
        with zipfile.ZipFile(partial, "w", compression) as archive:
            for entry in order:
                if entry in drops:
                    continue
                if reproducible:
                    with open(entries[entry], "rb") as stream:
                        archive.writestr(fixed_info(entry, compression), with_fixed_times(stream.read()))
                else:
                    archive.write(entries[entry], entry)
            for kind, name, content in extras:
                if kind == "--text":
                    if reproducible:
                        archive.writestr(fixed_info(name, compression), content)
                    else:
                        archive.writestr(name, content)
                else:
                    remaining = int(content)
                    block = b"\0" * (1 << 20)
                    with archive.open(name, "w", force_zip64=remaining >= (1 << 31)) as stream:
                        while remaining > 0:
                            piece = min(remaining, len(block))
                            stream.write(block[:piece])
                            remaining -= piece
        os.chmod(partial, 0o644)
        os.replace(partial, out)
    finally:
        if os.path.exists(partial):
            os.unlink(partial)


def rows(path, sql):
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=10)
    for row in db.execute(sql):
        print("|".join("NULL" if value is None else str(value) for value in row))
    db.close()


def dump(path):
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=10)
    tables = [name for (name,) in db.execute("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")]
    for table in tables:
        for row in db.execute('SELECT * FROM "%s" ORDER BY 1' % table):
            print("%s: %s" % (table, "|".join("NULL" if value is None else str(value) for value in row)))
    db.close()


def hashes(folder):
    lines = []
    for base, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(base, name)
            relative = os.path.relpath(path, folder)
            if os.path.islink(path):
                lines.append("%s link:%s" % (relative, os.readlink(path)))
            else:
                with open(path, "rb") as stream:
                    lines.append("%s %s" % (relative, hashlib.sha256(stream.read()).hexdigest()))
    for line in sorted(lines):
        print(line)


def main():
    command = sys.argv[1]
    if command == "build":
        build(sys.argv[2:])
    elif command == "rows":
        rows(sys.argv[2], sys.argv[3])
    elif command == "dump":
        dump(sys.argv[2])
    elif command == "hashes":
        hashes(sys.argv[2])
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
