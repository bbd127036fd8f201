#!/usr/bin/env python3
"""An independent reader of the gallery's index file "gallery.dat".

Usage: gallery_dat.py FILE

Prints "locale L", "count N", then one line per record in the form the
store's test peer lists its items:
item<TAB>type<TAB>signature<TAB>name<TAB>descriptor<TAB>folders<TAB>keywords
(sets joined by "|"). Exits 1 when the file does not read to its end.

Layout: little-endian 32-bit numbers, UTF-32 characters. A header string is
a count of characters plus one, then the characters and a 0; a record
string is a count, then that many characters; a set is a count of record
strings. A record: type, 16 signature bytes, category, name, descriptor,
preview and content file names, attributes, folders, keywords.
"""
import struct
import sys


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, size):
        if self.at + size > len(self.data):
            raise ValueError("short file at byte %d" % self.at)
        chunk = self.data[self.at:self.at + size]
        self.at += size
        return chunk

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def i32(self):
        return struct.unpack("<i", self.take(4))[0]

    def text(self, count):
        return self.take(4 * count).decode("utf-32-le")

    def header(self):
        count = self.u32()
        characters = self.text(count)
        if count == 0 or characters[-1] != "\0":
            raise ValueError("header string without its terminator")
        return characters[:-1]

    def string(self):
        return self.text(self.u32())

    def strings(self):
        return [self.string() for _ in range(self.u32())]


def main():
    reader = Reader(open(sys.argv[1], "rb").read())
    try:
        print("locale %s" % reader.header())
        count = reader.u32()
        print("count %d" % count)
        for _ in range(count):
            kind = reader.i32()
            signature = reader.take(16).hex()
            reader.i32()  # category
            name = reader.string()
            descriptor = reader.string()
            reader.string()  # preview
            reader.string()  # content
            reader.u32()  # attributes
            folders = reader.strings()
            keywords = reader.strings()
            # A folder's name is the last component of its path.
            if kind == 0 and folders:
                name = folders[0].rsplit("\\", 1)[-1]
            print("\t".join(["item", str(kind), signature, name, descriptor, "|".join(folders), "|".join(keywords)]))
        if reader.at != len(reader.data):
            raise ValueError("%d bytes after the last record" % (len(reader.data) - reader.at))
    except ValueError as error:
        print("error %s" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
