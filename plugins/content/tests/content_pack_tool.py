#!/usr/bin/env python3
"""Builds content packs with Python's zipfile and reads repositories back.

  content_pack_tool.py build OUT SOURCE... [--drop NAME] [--text NAME=TEXT]
                                           [--zeros NAME=COUNT] [--stored]
      A zip of every file below the source folders (later folders replace
      entries of earlier ones), without the dropped entries, plus a text
      entry or an entry of COUNT zero bytes (written in pieces).
  content_pack_tool.py rows DB SQL      each row, columns joined by "|"
  content_pack_tool.py dump DB          every row of every table, as "table: row"
  content_pack_tool.py hashes FOLDER    "path sha256" of every file and link
                                        below the folder, sorted
"""
import hashlib
import os
import sqlite3
import sys
import zipfile


def build(arguments):
    out = arguments[0]
    entries = {}
    order = []
    drops = set()
    extras = []
    compression = zipfile.ZIP_DEFLATED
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
        for folder, _, files in sorted(os.walk(argument)):
            for name in sorted(files):
                path = os.path.join(folder, name)
                entry = os.path.relpath(path, argument).replace(os.sep, "/")
                if entry not in entries:
                    order.append(entry)
                entries[entry] = path
        i += 1
    with zipfile.ZipFile(out, "w", compression) as archive:
        for entry in order:
            if entry not in drops:
                archive.write(entries[entry], entry)
        for kind, name, content in extras:
            if kind == "--text":
                archive.writestr(name, content)
            else:
                remaining = int(content)
                block = b"\0" * (1 << 20)
                with archive.open(name, "w", force_zip64=remaining >= (1 << 31)) as stream:
                    while remaining > 0:
                        piece = min(remaining, len(block))
                        stream.write(block[:piece])
                        remaining -= piece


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
