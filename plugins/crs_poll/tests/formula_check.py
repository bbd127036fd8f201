#!/usr/bin/env python3
"""Reads exports as a spreadsheet would (".csv": UTF-8 with commas, ".txt":
UTF-16 with tabs) and exits 0 when no cell would run as a formula: none
begins with =, +, -, @, TAB or CR unless it is a plain number. Prints the
cells that would."""
import csv
import re
import sys

NUMBER = re.compile(r"^[+-]?[0-9]+(\.[0-9]+)?%?$")


def cells(path):
    text = path.endswith(".txt")
    with open(path, newline="", encoding="utf-16" if text else "utf-8") as stream:
        for row in csv.reader(stream, delimiter="\t" if text else ",", strict=True):
            yield from row


def main():
    found = 0
    for path in sys.argv[1:]:
        count = 0
        for cell in cells(path):
            count += 1
            if cell[:1] in ("=", "+", "-", "@", "\t", "\r") and not NUMBER.match(cell):
                print("%s: %r would run" % (path, cell))
                found += 1
        if count == 0:
            print("%s: no cells" % path)
            found += 1
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
