#!/usr/bin/env python3
"""Reads a written content.xml as an independent, namespace-aware reader.

Usage: check_content.py FILE TEXT_ID EXPECTED_TEXT ENTRY...
Checks the root, the page set with two pages, the group of three members
before the extension records, that every xlink:href names one of ENTRY (or
a page of the file), and that the text element TEXT_ID reads as
EXPECTED_TEXT under SVG's default white-space rule. Exits 1 on the first
difference, naming it.
"""
import re
import sys
import xml.etree.ElementTree as ET

IWB = "{http://www.imsglobal.org/xsd/iwb_v1p0}"
SVG = "{http://www.w3.org/2000/svg}"
XLINK = "{http://www.w3.org/1999/xlink}"


def fail(message):
    print("check_content: " + message)
    sys.exit(1)


def svg_text(element):
    # xml:space="default": line ends go, tabs become blanks, the ends are
    # trimmed and runs of blanks become one.
    text = "".join(element.itertext()).replace("\r", "").replace("\n", "").replace("\t", " ")
    return re.sub(" +", " ", text.strip())


def main():
    if len(sys.argv) < 4:
        fail("usage: FILE TEXT_ID EXPECTED_TEXT ENTRY...")
    path, text_id, expected_text = sys.argv[1:4]
    entries = set(sys.argv[4:])
    root = ET.parse(path).getroot()
    if root.tag != IWB + "iwb":
        fail("root is " + root.tag)
    children = list(root)
    if not children or children[0].tag != SVG + "svg":
        fail("first child is not svg:svg")
    pagesets = list(children[0])
    if len(pagesets) != 1 or pagesets[0].tag != SVG + "pageset":
        fail("svg:svg does not hold one svg:pageset")
    pages = list(pagesets[0])
    if len(pages) != 2 or any(page.tag != SVG + "page" for page in pages):
        fail("the page set does not hold two svg:page")
    if len(children) < 2 or children[1].tag != IWB + "group":
        fail("no iwb:group after svg:svg")
    members = list(children[1])
    if len(members) != 3 or any(member.tag != IWB + "element" for member in members):
        fail("the group does not hold three iwb:element")
    kinds = [child.tag for child in children[2:]]
    for kind in ("element", "link", "tspan"):
        if IWB + kind not in kinds:
            fail("no iwb:" + kind + " record")
    page_ids = {page.get("id") for page in pages}
    for element in root.iter():
        href = element.get(XLINK + "href")
        if href is None:
            continue
        if href.startswith("#"):
            if href[1:] not in page_ids:
                fail("page link to no page: " + href)
        elif href.replace("\\", "/") not in entries:
            fail("unexpected entry: " + href)
    texts = [e for e in root.iter() if e.get("id") == text_id]
    if len(texts) != 1:
        fail("no single element with id " + text_id)
    if svg_text(texts[0]) != expected_text:
        fail("text reads %r" % svg_text(texts[0]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
