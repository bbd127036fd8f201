#!/usr/bin/env python3
"""Writes a zip archive as other whiteboard programs lay interchange files
out, for the tests that open them.

Usage: make_package.py OUT NAME=SOURCE ...

SOURCE is one of
  @PATH           the bytes of a file
  utf8:PATH       an XML file written again as UTF-8 without a mark
  utf16:PATH      an XML file written again as UTF-16 with its mark
  png:W:H:RRGGBB  a PNG of one colour
  pnghead:W:H     a PNG whose header claims W x H, with one row of data
  zeros:N         N zero bytes, stored
  blanks:N        N blanks, deflated (written in pieces)
  text:TEXT       the text as UTF-8
Entries are deflated unless their source says otherwise; names are used as
given, "..", backslashes and a leading "/" included.
"""
import struct
import sys
import zipfile
import zlib


def png(width, height, pixels):
    """A PNG whose header says width x height, of the (filtered) pixel rows given."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels)) +
            chunk(b"IEND", b""))


def xml_as(path, encoding):
    text = open(path, "rb").read().decode("utf-8-sig")
    name = "UTF-16" if encoding == "utf-16" else "UTF-8"
    text = text.replace('encoding="UTF-8"', 'encoding="%s"' % name, 1)
    return text.encode(encoding)


def write_repeated(archive, info, byte, size):
    """An entry of one byte repeated, written in pieces of 1 MiB."""
    with archive.open(info, "w", force_zip64=size >= 1 << 31) as entry:
        piece = byte * (1 << 20)
        while size > 0:
            entry.write(piece[:min(size, len(piece))])
            size -= min(size, len(piece))


def main():
    out = sys.argv[1]
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for spec in sys.argv[2:]:
            name, source = spec.split("=", 1)
            info = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            if source.startswith("@"):
                data = open(source[1:], "rb").read()
            elif source.startswith("utf8:"):
                data = xml_as(source[5:], "utf-8")
            elif source.startswith("utf16:"):
                data = xml_as(source[6:], "utf-16")
            elif source.startswith("png:"):
                _, w, h, colour = source.split(":")
                data = png(int(w), int(h), (b"\x00" + bytes.fromhex(colour) * int(w)) * int(h))
            elif source.startswith("pnghead:"):
                _, w, h = source.split(":")
                data = png(int(w), int(h), b"\x00" * 64)
            elif source.startswith("zeros:"):
                info.compress_type = zipfile.ZIP_STORED
                write_repeated(archive, info, b"\x00", int(source[6:]))
                continue
            elif source.startswith("blanks:"):
                write_repeated(archive, info, b" ", int(source[7:]))
                continue
            elif source.startswith("text:"):
                data = source[5:].encode("utf-8")
            else:
                raise SystemExit("unknown source " + source)
            archive.writestr(info, data)


if __name__ == "__main__":
    main()
