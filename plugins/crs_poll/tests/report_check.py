#!/usr/bin/env python3
"""Checks a report: every page (the main page and those in its folder) is
UTF-16 with a mark, html5lib parses it in strict mode without an error,
holds no script element, and every link that html.parser finds leads to an
existing page. Exits 0 when all holds."""
import html.parser
import os
import sys

import html5lib


class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.hrefs = []

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name == "href":
                self.hrefs.append(value)


def check(path, problems):
    with open(path, "rb") as stream:
        data = stream.read()
    if not data.startswith(b"\xff\xfe"):
        problems.append("%s: no UTF-16LE mark" % path)
        return
    text = data.decode("utf-16")
    try:
        tree = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(text)
    except html5lib.html5parser.ParseError as error:
        problems.append("%s: %s" % (path, error))
        return
    if tree.findall(".//script"):
        problems.append("%s: a script element" % path)
    links = Links()
    links.feed(text)
    for href in links.hrefs:
        target = os.path.normpath(os.path.join(os.path.dirname(path), href))
        if not os.path.isfile(target):
            problems.append("%s: link %s leads nowhere" % (path, href))


def main():
    main_page = sys.argv[1]
    pages = [main_page]
    folder = os.path.splitext(main_page)[0]
    if os.path.isdir(folder):
        pages += [os.path.join(folder, name) for name in sorted(os.listdir(folder))]
    problems = []
    for page in pages:
        check(page, problems)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
