#!/usr/bin/env python3
"""Reads a printed self-paced test page back as a browser would.

check_self_paced_page.py PAGE --class NAME [--question TEXT]... [--letters TF]...
                         [--images N] [--absent-tag TAG]...
Exits 0 when every check holds, else prints what failed and exits 1.
"""
import argparse
import hashlib
import html.parser
import os
import re
import struct
import sys

import html5lib

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


class Collector(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags = []
        self.text = []
        self.images = []
        # The letters of each answer list: the bold text opening each item.
        self.lists = []
        self.in_list = False
        self.in_letter = False

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        attrs = dict(attrs)
        if tag == "img":
            self.images.append(attrs)
        if tag == "ol":
            self.lists.append("")
            self.in_list = True
        self.in_letter = self.in_list and tag == "b"

    def handle_data(self, data):
        self.text.append(data)
        if self.in_letter:
            self.lists[-1] += data.strip().rstrip(".")
            self.in_letter = False

    def handle_endtag(self, tag):
        if tag == "ol":
            self.in_list = False
        if tag == "b":
            self.in_letter = False


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("page")
    parser.add_argument("--class", dest="class_name", required=True)
    parser.add_argument("--question", action="append", default=[])
    parser.add_argument("--letters", action="append", default=[])
    parser.add_argument("--images", type=int, default=0)
    parser.add_argument("--absent-tag", action="append", default=[])
    args = parser.parse_args()

    raw = open(args.page, "rb").read()
    mark = b"\xff\xfe" if sys.byteorder == "little" else b"\xfe\xff"
    check(raw[:2] == mark, "the page starts with %r, not the mark %r" % (raw[:2], mark))
    check(len(raw) % 2 == 0, "odd number of bytes")
    text = raw.decode("utf-16")
    check("$$" not in text, "a $$ reached the page")

    collector = Collector()
    collector.feed(text)
    collector.close()
    joined = "".join(collector.text)
    check(args.class_name in joined, "class name %r not in the text" % args.class_name)
    for question in args.question:
        check(question in joined, "question %r not in the text" % question)
    for tag in args.absent_tag:
        check(tag not in collector.tags, "a question text made the element %r" % tag)
    check(collector.lists == args.letters, "answer letters %r, expected %r" % (collector.lists, args.letters))

    # html5lib reads the bytes itself (the mark chooses the encoding).
    strict = html5lib.HTMLParser(strict=False, namespaceHTMLElements=False)
    document = strict.parse(raw)
    # The fixed page-break element is the one error a printed page may have.
    errors = [e for e in strict.errors if e[1] != "non-void-element-with-trailing-solidus"]
    check(not errors, "html5lib errors: %r" % errors[:5])
    tree_text = "".join(document.itertext())
    check(args.class_name in tree_text, "html5lib: class name missing")
    for question in args.question:
        check(question in tree_text, "html5lib: question %r missing" % question)

    folder = os.path.dirname(os.path.abspath(args.page))
    check(len(collector.images) == args.images, "%d pictures, expected %d" % (len(collector.images), args.images))
    sources = [image.get("src", "") for image in collector.images]
    check(len(set(sources)) == len(sources), "a picture is referenced twice: %r" % sources)
    sums = set()
    for image in collector.images:
        source = image.get("src", "")
        match = re.fullmatch(r"\./(image_\d+\.png)", source)
        check(match is not None, "picture path %r" % source)
        if not match:
            continue
        path = os.path.join(folder, match.group(1))
        size = png_size(path) if os.path.exists(path) else None
        check(size is not None, "%s is no PNG file" % path)
        if size is None:
            continue
        check((str(size[0]), str(size[1])) == (image.get("width"), image.get("height")),
              "%s is %dx%d, the page says %sx%s" % (source, size[0], size[1], image.get("width"), image.get("height")))
        sums.add(hashlib.md5(open(path, "rb").read()).hexdigest())
    check(len(sums) == args.images, "%d distinct picture files, expected %d" % (len(sums), args.images))
    if args.images:
        breaks = text.count('<p style="page-break-after: always"/>')
        check(breaks == (args.images - 2) // 2 if args.images >= 4 else breaks == 0, "%d page breaks" % breaks)

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
