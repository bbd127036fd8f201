#!/usr/bin/env python3
"""The gallery tests' independent writer and reader of pictures and sounds.

Usage:
  gallery_media.py png FILE WIDTH HEIGHT   writes an RGB PNG of stripes
  gallery_media.py wav FILE [HERTZ]        writes a quarter second of a tone
  gallery_media.py read FILE [X Y]...      prints "WIDTH HEIGHT COLOURS" of a
                                           PNG (8-bit RGB or RGBA), COLOURS
                                           the number of distinct pixels,
                                           then each point's RRGGBBAA

Only the standard library's zlib, struct and wave are used. Exits 1 for a
file that is no PNG it reads.
"""
import math
import struct
import sys
import wave
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, width, height):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            band = (x * 4 // max(width, 1) + y * 3 // max(height, 1)) % 3
            rows += bytes((200, 40, 40) if band == 0 else (40, 160, 60) if band == 1 else (30, 60, 200))
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows)))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(data)


def write_wav(path, hertz=440):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(8000)
        frames = bytearray()
        for i in range(2000):
            frames += struct.pack("<h", int(8000 * math.sin(i * 2 * math.pi * hertz / 8000)))
        out.writeframes(bytes(frames))


def unfilter(raw, width, height, channels):
    stride = width * channels
    pixels = []
    previous = bytearray(stride)
    at = 0
    for _ in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        pixels.append(bytes(line))
        previous = line
    return pixels


def read_png(path):
    with open(path, "rb") as source:
        data = source.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    at = 8
    header = None
    idat = b""
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if header is None or header[2] != 8 or header[3] not in (2, 6) or header[6] != 0:
        return None
    width, height = header[0], header[1]
    channels = 3 if header[3] == 2 else 4
    rows = unfilter(zlib.decompress(idat), width, height, channels)
    colours = set()
    for row in rows:
        for x in range(width):
            colours.add(row[x * channels:(x + 1) * channels])

    def pixel(x, y):
        value = rows[y][x * channels:(x + 1) * channels]
        return "%02x%02x%02x%02x" % (value[0], value[1], value[2], value[3] if channels == 4 else 255)
    return width, height, len(colours), pixel


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "png":
        write_png(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    elif len(sys.argv) in (3, 4) and sys.argv[1] == "wav":
        write_wav(sys.argv[2], int(sys.argv[3]) if len(sys.argv) == 4 else 440)
    elif len(sys.argv) >= 3 and len(sys.argv) % 2 == 1 and sys.argv[1] == "read":
        found = read_png(sys.argv[2])
        if found is None:
            return 1
        width, height, colours, pixel = found
        words = ["%d %d %d" % (width, height, colours)]
        points = sys.argv[3:]
        for i in range(0, len(points), 2):
            x, y = int(points[i]), int(points[i + 1])
            words.append(pixel(x, y) if 0 <= x < width and 0 <= y < height else "outside")
        print(" ".join(words))
    else:
        print(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
