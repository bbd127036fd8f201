#!/usr/bin/env python3
"""Writes a zip fixture for the component manager's tests.

Usage: zip_fixture.py OUT ITEM...
  NAME=TEXT          a deflated entry holding the text
  --random NAME N    N deterministic pseudo-random bytes
  --link NAME TARGET a symbolic-link entry
  --count N          N tiny entries f0 .. f(N-1)
  --zeros NAME N     N zero bytes, streamed (zip64 when large)
  --corrupt NAME TEXT  a stored entry whose data no longer matches its CRC
"""
import random
import stat
import sys
import zipfile


def main():
    out = sys.argv[1]
    items = sys.argv[2:]
    corrupt = []
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as archive:
        while items:
            item = items.pop(0)
            if item == "--random":
                name, count = items.pop(0), int(items.pop(0))
                data = random.Random(count).randbytes(count)
                archive.writestr(zipfile.ZipInfo(name), data, zipfile.ZIP_STORED)
            elif item == "--link":
                name, target = items.pop(0), items.pop(0)
                info = zipfile.ZipInfo(name)
                info.create_system = 3
                info.external_attr = (stat.S_IFLNK | 0o777) << 16
                archive.writestr(info, target)
            elif item == "--count":
                for index in range(int(items.pop(0))):
                    archive.writestr("f%d" % index, "x")
            elif item == "--zeros":
                name, count = items.pop(0), int(items.pop(0))
                block = bytes(1 << 20)
                # Opened by name, the entry takes the archive's fast level.
                with archive.open(name, "w", force_zip64=count >= 1 << 31) as entry:
                    left = count
                    while left > 0:
                        entry.write(block[: min(len(block), left)])
                        left -= min(len(block), left)
            elif item == "--corrupt":
                name, text = items.pop(0), items.pop(0)
                archive.writestr(zipfile.ZipInfo(name), text, zipfile.ZIP_STORED)
                corrupt.append(text.encode())
            else:
                name, _, text = item.partition("=")
                archive.writestr(zipfile.ZipInfo(name), text, zipfile.ZIP_DEFLATED)
    if corrupt:
        with open(out, "r+b") as raw:
            data = bytearray(raw.read())
            for text in corrupt:
                at = data.find(text)
                data[at] ^= 0xFF
            raw.seek(0)
            raw.write(data)


if __name__ == "__main__":
    main()
