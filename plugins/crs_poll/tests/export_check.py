#!/usr/bin/env python3
"""Reads a CSV export (UTF-8, commas) and a text export (UTF-16 with its
mark, tabs) with the csv module; exits 0 when both give the same rows."""
import csv
import sys


def rows(path, encoding, delimiter):
    with open(path, newline="", encoding=encoding) as stream:
        return list(csv.reader(stream, delimiter=delimiter, strict=True))


def main():
    comma = rows(sys.argv[1], "utf-8", ",")
    tab = rows(sys.argv[2], "utf-16", "\t")
    if comma != tab:
        print("rows differ:\n%r\n%r" % (comma, tab))
        return 1
    if not comma:
        print("no rows")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
